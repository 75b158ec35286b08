// Page parser benchmark, in one process on one page of about 1 MB:
//   (a) TIEParser.Parse of the page's file:// address, with OnElement and
//       every tag event assigned and counted;
//   (b) gumbo_parse plus gumbo_destroy_output on the same bytes (the
//       baseline);
// each repeated (5 times by default), alternately, and the ratio b / a of
// the medians, with each side's spread and the range of the ratios of the
// pairs. Then (c) 2 MB of nested divs against (d) the same divs side by side,
// both through TIEParser.Parse with every event assigned, alternately: c / d
// near 1 shows that nesting costs no more than its size; with the process's
// peak memory. It also times the parse tab's report of the page with the
// default filters (no baseline), unless told --no-report (for profiling the
// parse); --no-nested leaves out (c) and (d).
//
//   ParseBench [page.html] [runs] [--no-report] [--no-nested]
//
// Without a page it takes the Bash reference manual of the bash-doc package.
#include "EmbeddedWB/Source/IEParser.h"
#include "app/FullScreen.h"
#include "app/Menu.h"
#include "app/Startup.h"

#include <gumbo.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using IEParser::TElementInfo;
using IEParser::TIEParser;

namespace {

const char kDefaultPage[] = "/usr/share/doc/bash/bashref.html";

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// "median (min-max)" of a series of times.
void PrintSeries(const char* label, const std::vector<double>& v) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  std::printf("%s median: %.1f ms (min %.1f, max %.1f, spread %.0f%%)\n", label, Median(v), *lo, *hi,
              100 * (*hi - *lo) / Median(v));
}

// Counts every event of the walk.
void CountEverything(TIEParser& p, long& elements, long& tags) {
  p.OnElement = [&](TObject*, TElementInfo&) { ++elements; };
  p.OnFrameSet = [&](auto&&...) { ++tags; };
  p.OnFrame = [&](auto&&...) { ++tags; };
  p.OnNoFrame = [&](auto&&...) { ++tags; };
  p.OnAnchor = [&](auto&&...) { ++tags; };
  p.OnComment = [&](auto&&...) { ++tags; };
  p.OnImage = [&](auto&&...) { ++tags; };
  p.OnBody = [&](auto&&...) { ++tags; };
  p.OnBase = [&](auto&&...) { ++tags; };
  p.OnBaseFont = [&](auto&&...) { ++tags; };
  p.OnFont = [&](auto&&...) { ++tags; };
  p.OnMeta = [&](auto&&...) { ++tags; };
  p.OnMarquee = [&](auto&&...) { ++tags; };
  p.OnForm = [&](auto&&...) { ++tags; };
  p.OnScript = [&](auto&&...) { ++tags; };
  p.OnDiv = [&](auto&&...) { ++tags; };
  p.OnHR = [&](auto&&...) { ++tags; };
  p.OnBR = [&](auto&&...) { ++tags; };
}

// One TIEParser.Parse of `url` with every event assigned, in milliseconds.
double TimeParse(const QString& url, long& elements) {
  TIEParser parser(nullptr);
  long tags = 0;
  elements = 0;
  CountEverything(parser, elements, tags);
  QElapsedTimer t;
  t.start();
  parser.Parse(url);
  return double(t.nsecsElapsed()) / 1e6;
}

// The parse tab's report of the page with the default filters: the median
// time of a start press (the next press clears the report).
double ReportMedian(const QString& url, int runs) {
  Application->Initialize();
  Application->CreateForm(Menu::MyMenuForm);
  Application->CreateForm(FullScreen::FullScreenForm);
  FullScreen::TFullScreenForm* f = FullScreen::FullScreenForm;
  f->PC001BtnMouseUp(f->PC001Btn, mbLeft, {}, 0, 0);
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    f->URLEdit->SetText(url);
    QElapsedTimer t;
    t.start();
    f->P001BtnMouseUp(f->P001Btn, mbLeft, {}, 0, 0);
    times.push_back(double(t.nsecsElapsed()) / 1e6);
    f->P001BtnMouseUp(f->P001Btn, mbLeft, {}, 0, 0);
  }
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // A profile and a program folder of this run: the user's own stay as they are.
  QTemporaryDir work;
  if (!work.isValid()) return 2;
  QDir().mkpath(work.path() + QStringLiteral("/profile"));
  QDir().mkpath(work.path() + QStringLiteral("/program"));
  QFile::link(QStringLiteral(NOCTIVANE_PROGRAM_DIR "/Skins"), work.path() + QStringLiteral("/program/Skins"));
  qputenv("NOCTIVANE_PROFILE", (work.path() + QStringLiteral("/profile")).toUtf8());
  qputenv("NOCTIVANE_PROGRAM_DIR", (work.path() + QStringLiteral("/program")).toUtf8());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QStringList args;
  bool report = true, nested = true;
  for (int i = 1; i < argc; ++i) {
    if (qstrcmp(argv[i], "--no-report") == 0)
      report = false;
    else if (qstrcmp(argv[i], "--no-nested") == 0)
      nested = false;
    else
      args << QString::fromLocal8Bit(argv[i]);
  }
  const QString path = args.size() > 0 ? args[0] : QString::fromLatin1(kDefaultPage);
  const int runs = std::max(5, args.size() > 1 ? args[1].toInt() : 5);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "ParseBench: cannot read %s\n", qPrintable(path));
    return 1;
  }
  const QByteArray bytes = file.readAll();
  const QString url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();

  InitializeProgramUnits();
  std::vector<double> parse, gumbo, ratios;
  long elements = 0, tags = 0;
  for (int run = 0; run < runs; ++run) {
    {
      TIEParser parser(nullptr);
      elements = tags = 0;
      CountEverything(parser, elements, tags);
      QElapsedTimer t;
      t.start();
      parser.Parse(url);
      parse.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    QElapsedTimer t;
    t.start();
    GumboOutput* out =
        gumbo_parse_with_options(&kGumboDefaultOptions, bytes.constData(), size_t(bytes.size()));
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    gumbo.push_back(double(t.nsecsElapsed()) / 1e6);
    ratios.push_back(gumbo.back() / parse.back());
  }

  const double a = Median(parse), b = Median(gumbo);
  std::printf("page: %s (%lld bytes), %d runs each\n", qPrintable(path), static_cast<long long>(bytes.size()),
              runs);
  std::printf("elements: %ld, tag events: %ld\n", elements, tags);
  PrintSeries("(a) TIEParser.Parse", parse);
  PrintSeries("(b) gumbo parse + destroy", gumbo);
  const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("b/a: %.2f (pairs %.2f-%.2f; target at least 0.6)\n", b / a, *lo, *hi);
  if (nested) {
    const int divs = 2 * 1024 * 1024 / 5;
    const QString deepPath = work.path() + QStringLiteral("/nested.html");
    const QString flatPath = work.path() + QStringLiteral("/flat.html");
    QFile deep(deepPath), flat(flatPath);
    if (!deep.open(QIODevice::WriteOnly) || !flat.open(QIODevice::WriteOnly)) return 1;
    deep.write(QByteArray("<div>").repeated(divs) + "bottom");
    flat.write(QByteArray("<div></div>").repeated(divs) + "bottom");
    deep.close();
    flat.close();
    std::vector<double> deepTimes, flatTimes;
    long deepElements = 0, flatElements = 0;
    for (int run = 0; run < 3; ++run) {
      deepTimes.push_back(TimeParse(QUrl::fromLocalFile(deepPath).toString(), deepElements));
      flatTimes.push_back(TimeParse(QUrl::fromLocalFile(flatPath).toString(), flatElements));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("2 MB of divs: %ld elements nested, %ld side by side, 3 runs each\n", deepElements,
                flatElements);
    PrintSeries("(c) nested, TIEParser.Parse", deepTimes);
    PrintSeries("(d) side by side, TIEParser.Parse", flatTimes);
    std::printf("c/d: %.2f (nesting costs what its size costs near 1; target for c: under 2000 ms)\n",
                Median(deepTimes) / Median(flatTimes));
    std::printf("peak resident size of the process: %ld MB\n", usage.ru_maxrss / 1024);
  }
  if (report)
    std::printf("parse tab report with the default filters, median: %.1f ms\n", ReportMedian(url, runs));

  FinalizeProgramUnits();
  return 0;
}
