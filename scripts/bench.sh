#!/usr/bin/env bash
# Runs every benchmark once on this machine and prints one table: the
# benchmark, its figure and baseline (medians, with their spreads), the ratio
# and whether the target holds, with the machine's load at the start.
#
#   scripts/bench.sh            builds the benchmarks into build/ when needed
#   scripts/bench.sh --no-build runs what build/benchmarks holds
#
# Read the figures from a quiet machine (a load under 1); every benchmark
# measures against its baseline in the same run, taking turns.
set -uo pipefail
cd "$(dirname "$0")/.."
dir=${NOCTIVANE_BUILD_DIR:-build}
benches=(StartupBench NavigateBench ParseBench HighlightBench ShellListsBench DownloadBench)

load=$(cut -d' ' -f1-3 /proc/loadavg)
cores=$(nproc)

if [ "${1:-}" != "--no-build" ]; then
  # The configuration of the README's commands, with the tests the dev
  # preset builds left as they are in an existing build.
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    bash scripts/install-deps.sh >/dev/null || exit 1
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOCTIVANE_BUILD_TESTS=OFF >/dev/null || exit 1
  fi
  echo "building the benchmarks into $dir/ ..." >&2
  cmake --build "$dir" -j "$cores" --target "${benches[@]}" >"$dir/bench-build.log" 2>&1 ||
    { echo "the build failed; see $dir/bench-build.log" >&2; exit 1; }
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The benchmarks run on the offscreen platform; the engine's sandbox cannot
# start for the root user.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

failed=()
for b in "${benches[@]}"; do
  echo "running $b ..." >&2
  if ! timeout 300 "$dir/benchmarks/$b" >"$out/$b.txt" 2>"$out/$b.err"; then
    failed+=("$b")
  fi
done

# Each benchmark prints its figures as lines "RESULT<TAB>name<TAB>figure
# <TAB>baseline<TAB>ratio"; for the two that print only their own report the
# lines are read from it.
results=$(for b in "${benches[@]}"; do grep '^RESULT' "$out/$b.txt" 2>/dev/null; done | cut -f2-)
if ! grep -q '^RESULT' "$out/ParseBench.txt" 2>/dev/null; then
  a=$(sed -n 's/^(a) TIEParser.Parse median: \([0-9.]*\) ms.*/\1/p' "$out/ParseBench.txt" 2>/dev/null)
  b=$(sed -n 's/^(b) gumbo parse + destroy median: \([0-9.]*\) ms.*/\1/p' "$out/ParseBench.txt" 2>/dev/null)
  r=$(sed -n 's/^b\/a: \([0-9.]*\).*/\1/p' "$out/ParseBench.txt" 2>/dev/null)
  [ -n "$r" ] && results+=$'\n'"ParseBench b/a, the default page"$'\t'"$a ms"$'\t'"$b ms (gumbo)"$'\t'"$r"
fi
if ! grep -q '^RESULT' "$out/DownloadBench.txt" 2>/dev/null; then
  line=$(grep '^median curl' "$out/DownloadBench.txt" 2>/dev/null)
  curl=$(sed -n 's/^median curl \([0-9.]*\) s.*/\1/p' <<<"$line")
  comp=$(sed -n 's/.*component \([0-9.]*\) s.*/\1/p' <<<"$line")
  r=$(sed -n 's/^ratio a\/b: \([0-9.]*\).*/\1/p' "$out/DownloadBench.txt" 2>/dev/null)
  mem=$(sed -n 's/^component peak memory growth: \([0-9.]*\) MB.*/\1/p' "$out/DownloadBench.txt" 2>/dev/null)
  [ -n "$r" ] && results+=$'\n'"DownloadBench 200 MB, curl / component"$'\t'"$comp s"$'\t'"$curl s (curl)"$'\t'"$r"
  [ -n "$mem" ] && results+=$'\n'"DownloadBench memory growth (MB)"$'\t'"$mem MB"$'\t'"-"$'\t'"$mem"
fi

# The targets, by the start of a figure's name: a comparison and a bound.
target() {
  case "$1" in
    "StartupBench"*) echo "<= 1.10" ;;
    "NavigateBench file://"*"overhead"*) echo "< 3" ;;
    "NavigateBench"*"overhead"*) echo "" ;;
    "NavigateBench"*" all") echo "<= 1.05" ;;
    "NavigateBench"*" small") echo "<= 1.10" ;;
    "ParseBench"*) echo ">= 0.6" ;;
    "HighlightBench"*) echo "<= 8" ;;
    "ShellListsBench (a)"*) echo "<= 5" ;;
    "ShellListsBench (b)"*) echo "<= 12" ;;
    "DownloadBench memory"*) echo "< 64" ;;
    "DownloadBench"*) echo ">= 0.9" ;;
    *) echo "" ;;
  esac
}

echo
echo "load average at the start: $load ($cores cores); read the figures from a quiet machine (load under 1)"
printf '%-58s %-30s %-30s %8s %8s  %s\n' benchmark figure baseline ratio target holds
printf '%.0s-' {1..140}
echo
while IFS=$'\t' read -r name figure baseline ratio; do
  [ -z "$name" ] && continue
  t=$(target "$name")
  holds=-
  if [ -n "$t" ]; then
    holds=$(awk -v r="$ratio" -v t="$t" 'BEGIN {
      split(t, p, " "); op = p[1]; b = p[2] + 0; r += 0;
      ok = (op == "<=" && r <= b) || (op == "<" && r < b) || (op == ">=" && r >= b) || (op == ">" && r > b);
      print ok ? "yes" : "NO" }')
  fi
  printf '%-58s %-30s %-30s %8s %8s  %s\n' "$name" "$figure" "$baseline" "$ratio" "$t" "$holds"
done <<<"$results"
for b in "${failed[@]}"; do
  echo "$b failed; its output:"
  tail -5 "$out/$b.txt" "$out/$b.err"
done
[ ${#failed[@]} -eq 0 ]
