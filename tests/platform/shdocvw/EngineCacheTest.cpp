// The engine's HTTP cache as the URL cache shows it: pages loaded by the real
// engine from a loopback server, listed with what the server sent, deleted
// and cleared so that the next load asks the server again.
#include "platform/rtl/Folders.h"
#include "platform/shdocvw/WebBrowser.h"
#include "platform/wininet/UrlCache.h"
#include "tests/platform/shdocvw/BrowserTestHost.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QWebEngineProfile>

#include <map>

using namespace browsertest;

namespace {

struct Listed {
  QString localFile, headers;
  qint64 size = 0;
  qint64 expire = 0, lastModified = 0;
};

// Every plain address the cache lists.
std::map<QString, Listed> plainEntries() {
  std::map<QString, Listed> found;
  std::vector<char> buffer(1 << 16);
  auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  const char16_t plain[] = u"";
  DWORD size = DWORD(buffer.size());
  HANDLE find = FindFirstUrlCacheEntryW(plain, info, &size);
  if (!find) return found;
  do {
    Listed l;
    l.localFile = QString::fromUtf16(info->lpszLocalFileName);
    l.headers = QString::fromUtf16(info->lpHeaderInfo);
    l.size = qint64(info->dwSizeLow) | (qint64(info->dwSizeHigh) << 32);
    l.expire = MSecsSinceEpochFromFileTime(info->ExpireTime);
    l.lastModified = MSecsSinceEpochFromFileTime(info->LastModifiedTime);
    found[QString::fromUtf16(info->lpszSourceUrlName)] = l;
    size = DWORD(buffer.size());
  } while (FindNextUrlCacheEntryW(find, info, &size));
  FindCloseUrlCache(find);
  return found;
}

bool lookUp(const QString& url, Listed& l) {
  std::vector<char> buffer(1 << 16);
  auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  DWORD size = DWORD(buffer.size());
  const std::u16string address = url.toStdU16String();
  if (!GetUrlCacheEntryInfoW(address.c_str(), info, &size)) return false;
  l.localFile = QString::fromUtf16(info->lpszLocalFileName);
  l.headers = QString::fromUtf16(info->lpHeaderInfo);
  l.size = qint64(info->dwSizeLow);
  return true;
}

bool remove(const QString& url) {
  const std::u16string address = url.toStdU16String();
  return DeleteUrlCacheEntryW(address.c_str());
}

QString engineCacheFolder() {
  return BrowserEngineProfile()->cachePath() + QStringLiteral("/Cache/Cache_Data");
}

QStringList entryFiles() {
  return QDir(engineCacheFolder())
      .entryList({QStringLiteral("*_0"), QStringLiteral("*_1"), QStringLiteral("*_s")}, QDir::Files);
}

// A page with a style sheet, a script and an image, each kept for an hour.
class Site : public testsupport::LoopbackServer {
 public:
  Site() {
    page("/page",
         "<html><head><link rel=stylesheet href=/s.css><script src=/a.js></script></head>"
         "<body><img src=/i.png>page</body></html>");
    resource("/s.css", "text/css", "body { color: #123456 }", {{"ETag", "\"css-1\""}});
    resource("/a.js", "text/javascript", "var loaded = 1;", {{"X-Served-By", "loopback"}});
    // A body the server does not compress: the listed size is exactly it.
    resource("/i.png", "image/png", std::string(2000, '\x89'),
             {{"Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"}});
    get("/favicon.ico",
        [](const testsupport::HttpRequest&, testsupport::HttpResponse& r) { r.status = 404; });
    start();
  }
  void resource(const std::string& path, const std::string& type, const std::string& body,
                std::vector<std::pair<std::string, std::string>> headers) {
    get(path, [type, body, headers](const testsupport::HttpRequest&, testsupport::HttpResponse& r) {
      r.contentType = type;
      r.body = body;
      r.headers = headers;
      r.headers.emplace_back("Cache-Control", "max-age=3600");
    });
  }
};

class EngineCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeUrlCache();
    // What earlier tests left in the engine's cache goes first.
    for (const auto& [url, l] : plainEntries()) remove(url);
    browser = MakeCom<WebBrowserObject>();
  }
  void TearDown() override {
    if (browser) browser->Close(OLECLOSE_NOSAVE);
  }
  bool load(const QString& url) {
    OleVariant address(url);
    if (browser->Navigate2(&address, nullptr, nullptr, nullptr, nullptr) != S_OK) return false;
    return testsupport::waitFor(
        [&] {
          READYSTATE state;
          VARIANT_BOOL busy;
          browser->get_ReadyState(&state);
          browser->get_Busy(&busy);
          return state == READYSTATE_COMPLETE && busy == VARIANT_FALSE;
        },
        10000);
  }
  // Loads the page and waits until the engine has written its entries (the
  // page, its three resources and the icon it asks for).
  void loadSite() {
    ASSERT_TRUE(load(site.url("/page")));
    ASSERT_TRUE(testsupport::waitFor([&] {
      const auto listed = plainEntries();
      for (const char* path : {"/page", "/s.css", "/a.js", "/i.png", "/favicon.ico"})
        if (!listed.count(site.url(QString::fromLatin1(path)))) return false;
      return true;
    })) << entryFiles().join(QLatin1Char(' ')).toStdString();
  }

  Site site;
  ComPtr<WebBrowserObject> browser;
};

}  // namespace

TEST_F(EngineCacheTest, EveryResourceIsListedWithWhatTheServerSent) {
  loadSite();
  const auto listed = plainEntries();
  const Listed& css = listed.at(site.url("/s.css"));
  EXPECT_TRUE(css.headers.startsWith(QStringLiteral("HTTP/1.1 200 OK\r\n"))) << css.headers.toStdString();
  EXPECT_TRUE(css.headers.contains(QStringLiteral("ETag: \"css-1\"\r\n"))) << css.headers.toStdString();
  EXPECT_TRUE(listed.at(site.url("/a.js")).headers.contains(QStringLiteral("X-Served-By: loopback\r\n")));
  const Listed& image = listed.at(site.url("/i.png"));
  EXPECT_EQ(image.size, 2000);
  EXPECT_EQ(image.lastModified, QDateTime(QDate(2015, 10, 21), QTime(7, 28), Qt::UTC).toMSecsSinceEpoch());
  // An hour from the response.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  EXPECT_GT(image.expire, now + 3500 * 1000);
  EXPECT_LT(image.expire, now + 3700 * 1000);
  // The page says no date of its own.
  EXPECT_EQ(listed.at(site.url("/page")).lastModified, MSecsSinceEpochFromFileTime(FILETIME{}));

  // A lookup writes the body as the page sees it, whatever the coding on the wire.
  Listed copy;
  ASSERT_TRUE(lookUp(site.url("/s.css"), copy));
  EXPECT_TRUE(copy.localFile.startsWith(ProfileDir() + QStringLiteral("/Temp/")))
      << copy.localFile.toStdString();
  EXPECT_TRUE(copy.localFile.endsWith(QStringLiteral(".css")));
  EXPECT_EQ(testsupport::readFile(copy.localFile), QByteArray("body { color: #123456 }"));
  ASSERT_TRUE(lookUp(site.url("/page"), copy));
  EXPECT_TRUE(copy.localFile.endsWith(QStringLiteral(".htm")));
  EXPECT_TRUE(testsupport::readFile(copy.localFile).endsWith("<img src=/i.png>page</body></html>"));
}

TEST_F(EngineCacheTest, ADeletedEntryIsGoneAndTheNextLoadAsksTheServer) {
  loadSite();
  const QString image = site.url("/i.png");
  // Kept: a load of the image itself does not reach the server.
  ASSERT_TRUE(load(image));
  ASSERT_EQ(site.requestCount("/i.png"), 1);

  const QStringList before = entryFiles();
  ASSERT_TRUE(remove(image));
  EXPECT_FALSE(plainEntries().count(image));
  EXPECT_EQ(entryFiles().size(), before.size() - 1);
  Listed gone;
  EXPECT_FALSE(lookUp(image, gone));
  EXPECT_FALSE(remove(image));

  ASSERT_TRUE(load(image));
  EXPECT_EQ(site.requestCount("/i.png"), 2);
  // The style sheet is still kept.
  ASSERT_TRUE(load(site.url("/s.css")));
  EXPECT_EQ(site.requestCount("/s.css"), 1);
}

TEST_F(EngineCacheTest, DeletingEverythingEmptiesTheEnginesCache) {
  loadSite();
  for (const auto& [url, l] : plainEntries()) EXPECT_TRUE(remove(url)) << url.toStdString();
  EXPECT_TRUE(plainEntries().empty());
  EXPECT_TRUE(entryFiles().isEmpty()) << entryFiles().join(QLatin1Char(' ')).toStdString();

  const int pages = site.requestCount("/page");
  ASSERT_TRUE(load(site.url("/page")));
  EXPECT_TRUE(testsupport::waitFor([&] { return site.requestCount("/i.png") == 2; }));
  EXPECT_EQ(site.requestCount("/page"), pages + 1);
  EXPECT_EQ(site.requestCount("/s.css"), 2);
  EXPECT_EQ(site.requestCount("/a.js"), 2);
}
