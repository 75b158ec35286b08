// Favorites and history list benchmark, in one run and a temporary profile:
//   (a) a favorites list view on an offscreen form over a Favorites folder of
//       5,000 shortcuts, until its first screen of rows is hinted, fetched
//       and painted, against listing the same names with QDir (sorted,
//       folders first, no case);
//   (b) a history list view over 10,000 visits (2,000 addresses, 200 sites,
//       the last 21 days), entering every period and every site in turn,
//       against reading the same page rows with one SQLite query per level
//       on the store's file.
// Each side runs several times, taking turns; it prints the medians, their
// spreads, both ratios and the slowest level in milliseconds.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeView>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "EmbeddedWB/Source/FavoritesListView.h"
#include "EmbeddedWB/Source/HistoryListView.h"
#include "benchmarks/BenchSupport.h"
#include "platform/classlib/Forms.h"
#include "platform/rtl/Folders.h"
#include "platform/shell/UrlHistory.h"

namespace {

constexpr int kRuns = 5;

void paint(TCustomListView* list) { static_cast<QTreeView*>(list->Widget())->viewport()->repaint(); }

// The favorites list view on a shown form, from its making to its first
// screen of rows painted.
double favoritesView(int& rows) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 600);
  form.Show();
  QElapsedTimer timer;
  timer.start();
  auto* list = new FavoritesListView::TFavoritesListView(&form);
  list->SetBounds(0, 0, 300, 600);
  list->SetParent(&form);
  list->Loaded();
  paint(list);
  const double ms = timer.nsecsElapsed() / 1e6;
  rows = list->Items()->Count();
  return ms;
}

double favoritesListing(const QString& dir, qsizetype& names) {
  QElapsedTimer timer;
  timer.start();
  QStringList found;
  for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                       QDir::DirsFirst | QDir::Name | QDir::IgnoreCase))
    found << info.completeBaseName();
  names = found.size();
  return timer.nsecsElapsed() / 1e6;
}

double favoritesRatio() {
  const QString dir = SpecialFolderPath(CSIDL_FAVORITES);
  QDir().mkpath(dir);
  for (int i = 0; i < 5000; ++i) {
    QFile f(dir + QStringLiteral("/Shortcut %1.url").arg(i, 4, 10, QLatin1Char('0')));
    if (f.open(QIODevice::WriteOnly)) f.write("[InternetShortcut]\r\nURL=http://127.0.0.1/\r\n");
  }
  std::vector<double> view, listing;
  int rows = 0;
  qsizetype names = 0;
  for (int run = 0; run < kRuns; ++run) {
    if (run % 2 == 0) {
      view.push_back(favoritesView(rows));
      listing.push_back(favoritesListing(dir, names));
    } else {
      listing.push_back(favoritesListing(dir, names));
      view.push_back(favoritesView(rows));
    }
  }
  const double ratio = bench::Median(view) / std::max(bench::Median(listing), 0.01);
  std::printf(
      "(a) favorites: list view %.1f ms (spread %.0f%%, %d rows), QDir %.1f ms (spread %.0f%%, %lld names), "
      "ratio %.1f\n",
      bench::Median(view), bench::SpreadPercent(view), rows, bench::Median(listing),
      bench::SpreadPercent(listing), static_cast<long long>(names), ratio);
  bench::PrintResult("ShellListsBench (a) favorites vs QDir listing", view, listing, ratio);
  return ratio;
}

void fillHistory() {
  UrlHistoryStore().Clear();
  sqlite3* db = nullptr;
  sqlite3_open(UrlHistoryFileName().toUtf8().constData(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* url = nullptr;
  sqlite3_stmt* visit = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO urls(id, url, site, title, visit_count, last_visit) VALUES(?,?,?,?,5,?)",
                     -1, &url, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO visits(url_id, visit_time) VALUES(?,?)", -1, &visit, nullptr);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const qint64 span = 21LL * 24 * 3600 * 1000;
  for (int a = 0; a < 2000; ++a) {
    const QByteArray site = QStringLiteral("site%1.example").arg(a % 200).toUtf8();
    const QByteArray address = "http://" + site + "/page" + QByteArray::number(a);
    const QByteArray title = "Page " + QByteArray::number(a);
    qint64 last = 0;
    for (int v = 0; v < 5; ++v) {
      const qint64 t = now - (qint64(a) * 7919 + v * 104729) * 1000 % span;
      last = std::max(last, t);
      sqlite3_bind_int(visit, 1, a + 1);
      sqlite3_bind_int64(visit, 2, t);
      sqlite3_step(visit);
      sqlite3_reset(visit);
    }
    sqlite3_bind_int(url, 1, a + 1);
    sqlite3_bind_text(url, 2, address.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(url, 3, site.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(url, 4, title.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(url, 5, last);
    sqlite3_step(url);
    sqlite3_reset(url);
  }
  sqlite3_finalize(url);
  sqlite3_finalize(visit);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// The pages of every site of every period, each level read with one query.
double queryLevels(const std::vector<std::pair<QDateTime, QDateTime>>& periods, int& rows) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(UrlHistoryFileName().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  QElapsedTimer timer;
  timer.start();
  rows = 0;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT u.site, u.url, u.title FROM urls u JOIN visits v ON v.url_id = u.id "
                     "WHERE v.visit_time >= ?1 AND v.visit_time < ?2 GROUP BY u.id ORDER BY u.site, u.title",
                     -1, &st, nullptr);
  for (const auto& [from, to] : periods) {
    sqlite3_bind_int64(st, 1, from.toMSecsSinceEpoch());
    sqlite3_bind_int64(st, 2, to.toMSecsSinceEpoch());
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return timer.nsecsElapsed() / 1e6;
}

struct HistoryWalk {
  double ms = 0, entering = 0, slowest = 0;
  int periods = 0, pages = 0;
};

// A history list view on a shown form entering every period and every site
// in turn and going back up from each.
HistoryWalk historyView() {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 600);
  form.Show();
  HistoryWalk walk;
  QElapsedTimer timer, level;
  timer.start();
  auto timed = [&](auto&& step) {
    level.restart();
    step();
    const double ms = level.nsecsElapsed() / 1e6;
    walk.slowest = std::max(walk.slowest, ms);
    walk.entering += ms;
  };
  auto* list = new HistoryListView::THistoryListView(&form);
  list->SetBounds(0, 0, 300, 600);
  list->SetParent(&form);
  timed([&] {
    list->Loaded();
    paint(list);
  });
  walk.periods = list->Items()->Count();
  for (int p = 0; p < walk.periods; ++p) {
    list->SetItemIndex(p);
    timed([&] {
      list->DblClick();
      paint(list);
    });
    const int sites = list->Items()->Count();
    for (int s = 0; s < sites; ++s) {
      list->SetItemIndex(s);
      timed([&] {
        list->DblClick();
        paint(list);
      });
      walk.pages += list->Items()->Count();
      list->Perform(WM_KEYDOWN, VK_BACK, 0);
    }
    list->Perform(WM_KEYDOWN, VK_BACK, 0);
  }
  walk.ms = timer.nsecsElapsed() / 1e6;
  return walk;
}

double historyRatio() {
  fillHistory();
  std::vector<std::pair<QDateTime, QDateTime>> ranges;
  for (THistoryPeriod p : {hpToday, hpThisWeek, hpLastWeek, hpTwoWeeksAgo, hpThreeWeeksAgo})
    ranges.push_back(HistoryPeriodRange(p));
  std::vector<double> view, entering, sql;
  HistoryWalk walk;
  int rows = 0;
  for (int run = 0; run < kRuns; ++run) {
    if (run % 2 == 0) {
      walk = historyView();
      sql.push_back(queryLevels(ranges, rows));
    } else {
      sql.push_back(queryLevels(ranges, rows));
      walk = historyView();
    }
    view.push_back(walk.ms);
    entering.push_back(walk.entering);
  }
  const double sqlMs = std::max(bench::Median(sql), 0.01);
  const double ratio = bench::Median(view) / sqlMs;
  std::printf(
      "(b) history: list view %.1f ms (spread %.0f%%, %d periods, %d page rows; %.1f ms of it entering "
      "levels, "
      "the rest going back up), SQLite %.1f ms (spread %.0f%%, %d rows), ratio %.1f (entering only %.1f), "
      "slowest level %.1f ms\n",
      bench::Median(view), bench::SpreadPercent(view), walk.periods, walk.pages, bench::Median(entering),
      bench::Median(sql), bench::SpreadPercent(sql), rows, ratio, bench::Median(entering) / sqlMs,
      walk.slowest);
  bench::PrintResult("ShellListsBench (b) history vs one SQLite query per level", view, sql, ratio);
  return ratio;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir profile;
  qputenv("NOCTIVANE_PROFILE", profile.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  KeepHomeInsideProfile();
  QApplication app(argc, argv);
  InitializeForms();
  InitializeComCtrls();
  InitializeShell();
  FavoritesListView::initialize();
  HistoryListView::initialize();
  // BENCH_HISTORY_ONLY leaves (a) out (for profiling the history part).
  const double a = qEnvironmentVariableIsSet("BENCH_HISTORY_ONLY") ? 0 : favoritesRatio();
  const double b = historyRatio();
  std::printf("ratios: (a) %.1f (target at most 5), (b) %.1f (target at most 12)\n", a, b);
  FavoritesListView::finalize();
  HistoryListView::finalize();
  FinalizeForms();
  return 0;
}
