#!/usr/bin/env bash
# Builds the fuzz harnesses with clang into build-fuzz/ and runs each on its
# seed corpus in tests/fuzz/corpus/<name>/.
#
#   scripts/fuzz.sh --ci             every harness for a short, bounded time
#   scripts/fuzz.sh [SECONDS [NAME...]]
#                                    every (or each named) harness for SECONDS
#                                    (default 300); new inputs go to
#                                    build-fuzz/corpus/<name>/, crashes to
#                                    build-fuzz/crashes/<name>/
#
# The harnesses are the fuzz_<name> programs that tests/fuzz/CMakeLists.txt
# builds: a new harness needs no change here.
#
# FUZZ_PARALLEL  harnesses run at once (default: half the processors with
#                --ci, else 1)
# FUZZ_JOBS      processes per harness (default 1)
# FUZZ_CI_SECONDS  time per harness with --ci (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."

ci=0
seconds=300
if [ "${1:-}" = "--ci" ]; then
  ci=1
  seconds=${FUZZ_CI_SECONDS:-30}
  shift
elif [ $# -gt 0 ]; then
  seconds=$1
  shift
fi
requested=("$@")

# clang and its libFuzzer runtime come with the project's packages.
if ! command -v clang++ >/dev/null; then bash scripts/install-deps.sh; fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# -O1 with line tables only: quick to build, still fast to run, and the
# sanitizers' reports name files and lines.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DNOCTIVANE_BUILD_FUZZ=ON -DNOCTIVANE_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
root=$PWD
cpus=$(nproc)
if [ ${#requested[@]} -gt 0 ]; then
  targets=()
  for name in "${requested[@]}"; do targets+=("fuzz_$name"); done
  cmake --build build-fuzz --target "${targets[@]}" -j "$cpus"
  harnesses=("${requested[@]}")
else
  cmake --build build-fuzz --target noctivane_fuzz -j "$cpus"
  harnesses=()
  for bin in "$root"/build-fuzz/fuzz/fuzz_*; do
    [ -x "$bin" ] && harnesses+=("${bin##*/fuzz_}")
  done
fi
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "fuzz: no harness was built"
  exit 1
fi

if [ "$ci" = 1 ]; then parallel=${FUZZ_PARALLEL:-$(((cpus + 1) / 2))}; else parallel=${FUZZ_PARALLEL:-1}; fi
[ "$parallel" -ge 1 ] || parallel=1
fuzz_jobs=${FUZZ_JOBS:-1}

export QT_QPA_PLATFORM=offscreen
# Leaks are not what these runs look for, and Qt keeps a few on purpose.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Runs one harness; its output goes to build-fuzz/fuzz_<name>.log, its
# result to build-fuzz/fuzz_<name>.result.
run_one() {
  local name=$1
  local bin=$root/build-fuzz/fuzz/fuzz_$name
  local seeds=$root/tests/fuzz/corpus/$name
  local crashes=$root/build-fuzz/crashes/$name
  local log=$root/build-fuzz/fuzz_$name.log
  local result=$root/build-fuzz/fuzz_$name.result
  local work dirs jobs=()
  mkdir -p "$crashes" "$seeds"
  if [ "$ci" = 1 ]; then
    # A scratch copy: what the run finds is not kept.
    work=$(mktemp -d)
    cp -r "$seeds/." "$work/"
    dirs=("$work")
  else
    work=$root/build-fuzz/corpus/$name
    mkdir -p "$work"
    dirs=("$work" "$seeds")
  fi
  if [ "$fuzz_jobs" -gt 1 ]; then jobs=(-jobs="$fuzz_jobs" -workers="$fuzz_jobs"); fi
  # From a folder of its own, where libFuzzer leaves the logs of its jobs.
  mkdir -p "$root/build-fuzz/run/$name"
  if (cd "$root/build-fuzz/run/$name" && nice "$bin" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 "${jobs[@]}" -artifact_prefix="$crashes/" \
        "${dirs[@]}") >"$log" 2>&1; then
    echo ok >"$result"
  else
    echo failed >"$result"
  fi
  if [ "$ci" = 1 ]; then rm -rf "$work"; fi
}

echo "fuzz: ${#harnesses[@]} harnesses, ${seconds}s each, $parallel at a time"
running=0
for name in "${harnesses[@]}"; do
  if [ ! -x "$root/build-fuzz/fuzz/fuzz_$name" ]; then
    echo "fuzz: no harness fuzz_$name"
    exit 1
  fi
  rm -f "$root/build-fuzz/fuzz_$name.result"
  echo "== fuzz_$name"
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=()
for name in "${harnesses[@]}"; do
  log=$root/build-fuzz/fuzz_$name.log
  if [ "$(cat "$root/build-fuzz/fuzz_$name.result" 2>/dev/null)" = ok ]; then
    echo "fuzz_$name: $(grep -E "stat::number_of_executed_units" "$log" | tail -1 || true)"
  else
    failed+=("$name")
    echo "== fuzz_$name failed:"
    tail -n 60 "$log"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${#failed[@]} of ${#harnesses[@]} harnesses failed: ${failed[*]} (inputs in build-fuzz/crashes/)"
  exit 1
fi
echo "fuzz: all ${#harnesses[@]} harnesses ran clean"
