// The download tools: time and size texts, the tag lookup, task-memory copies,
// the address check, and TUrl splitting addresses by hand and through the
// platform's URL cracker.
#include "EmbeddedWB/Source/IEDownloadTools.h"

#include "platform/com/Com.h"
#include "platform/winapi/Modules.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace IEDownloadTools;

namespace {

// Restores the process-wide format settings a test changed.
struct SettingsGuard {
  TFormatSettings saved = FormatSettings;
  ~SettingsGuard() { FormatSettings = saved; }
};

String RecordText(LPCWSTR pointer, DWORD length) {
  return pointer ? String::fromUtf16(pointer, length) : String();
}

struct ReportedError {
  TObject* sender = nullptr;
  Integer code = -1;
  String text;
  int count = 0;
};

void Listen(TUrl& url, ReportedError& error) {
  url.OnError = [&error](TObject* Sender, Integer ErrorCode, const String& ErrorText) {
    error.sender = Sender;
    error.code = ErrorCode;
    error.text = ErrorText;
    ++error.count;
  };
}

}  // namespace

// ---------------------------------------------------------------- time, size, lookup

TEST(DownloadTools, MillisecondsToTextLeavesOutZeroHoursThenZeroMinutes) {
  const struct {
    Cardinal ms;
    const char* text;
  } cases[] = {
      {0, "00s :000ms"},
      {1, "00s :001ms"},
      {999, "00s :999ms"},
      {1000, "01s :000ms"},
      {59999, "59s :999ms"},
      {60000, "01m :00s :000ms"},
      {61005, "01m :01s :005ms"},
      {3599999, "59m :59s :999ms"},
      {3600000, "01h :00m :00s :000ms"},
      {3600001, "01h :00m :00s :001ms"},
      {86399999, "23h :59m :59s :999ms"},
      // Whole days are dropped: one day reads as nothing at all.
      {86400000, "00s :000ms"},
      {86460000, "01m :00s :000ms"},
      {90000000, "01h :00m :00s :000ms"},
      {0xFFFFFFFFu, "17h :02m :47s :295ms"},
  };
  for (const auto& c : cases) EXPECT_EQ(MillisecondsToText(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(DownloadTools, SecondsToTimeWrapsEachFieldAtSixty) {
  EXPECT_EQ(SecondsToTime(0), QStringLiteral("00:00:00"));
  EXPECT_EQ(SecondsToTime(59), QStringLiteral("00:00:59"));
  EXPECT_EQ(SecondsToTime(61), QStringLiteral("00:01:01"));
  EXPECT_EQ(SecondsToTime(3661), QStringLiteral("01:01:01"));
  EXPECT_EQ(SecondsToTime(86399), QStringLiteral("23:59:59"));
  EXPECT_EQ(SecondsToTime(61 * 3600), QStringLiteral("01:00:00"));
}

TEST(DownloadTools, FormatSizeStepsFromBytesToMegabytes) {
  SettingsGuard guard;
  FormatSettings.DecimalSeparator = QLatin1Char('.');
  FormatSettings.ThousandSeparator = QLatin1Char(',');
  EXPECT_EQ(FormatSize(0), String());
  EXPECT_EQ(FormatSize(-5), String());
  EXPECT_EQ(FormatSize(std::numeric_limits<double>::quiet_NaN()), String());
  EXPECT_EQ(FormatSize(1), QStringLiteral("1.00 b"));
  EXPECT_EQ(FormatSize(1023), QStringLiteral("1,023.00 b"));
  EXPECT_EQ(FormatSize(1024), QStringLiteral("1.00 Kb"));
  EXPECT_EQ(FormatSize(1536), QStringLiteral("1.50 Kb"));
  // Just under a megabyte rounds up in kilobytes.
  EXPECT_EQ(FormatSize(1048575), QStringLiteral("1,024.00 Kb"));
  EXPECT_EQ(FormatSize(1048576), QStringLiteral("1.00 Mb"));
  // There is no gigabyte step.
  EXPECT_EQ(FormatSize(5.0 * 1024 * 1024 * 1024), QStringLiteral("5,120.00 Mb"));

  FormatSettings.DecimalSeparator = QLatin1Char(',');
  FormatSettings.ThousandSeparator = QLatin1Char('.');
  EXPECT_EQ(FormatSize(1023), QStringLiteral("1.023,00 b"));
  EXPECT_EQ(FormatSize(1024), QStringLiteral("1,00 Kb"));
  EXPECT_EQ(FormatSize(5.0 * 1024 * 1024 * 1024), QStringLiteral("5.120,00 Mb"));
}

TEST(DownloadTools, IndexOfTextFindsTheFirstMatchWithoutCase) {
  const QStringList tags = {QStringLiteral("FRAMESET"), QStringLiteral("FRAME"), QStringLiteral("A"),
                            QStringLiteral("!"),        QStringLiteral("frame"), QStringLiteral("BR")};
  EXPECT_EQ(IndexOfText(QStringLiteral("frameset"), tags), 0);
  EXPECT_EQ(IndexOfText(QStringLiteral("Frame"), tags), 1);
  EXPECT_EQ(IndexOfText(QStringLiteral("!"), tags), 3);
  EXPECT_EQ(IndexOfText(QStringLiteral("br"), tags), 5);
  EXPECT_EQ(IndexOfText(QStringLiteral("FRAMES"), tags), -1);
  EXPECT_EQ(IndexOfText(QString(), tags), -1);
  EXPECT_EQ(IndexOfText(QStringLiteral("A"), {}), -1);
}

TEST(DownloadTools, StrToCoTaskMemCopiesIntoTaskMemory) {
  const long before = CoTaskMemLiveBlocks();
  WideChar* copy = StrToCoTaskMem(QStringLiteral("us\u00e9r:p"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(CoTaskMemLiveBlocks(), before + 1);
  EXPECT_EQ(String::fromUtf16(copy), QStringLiteral("us\u00e9r:p"));
  EXPECT_EQ(copy[6], 0);
  WideChar* empty = StrToCoTaskMem(String());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  EXPECT_EQ(CoTaskMemLiveBlocks(), before + 2);
  CoTaskMemFree(copy);
  CoTaskMemFree(empty);
  EXPECT_EQ(CoTaskMemLiveBlocks(), before);
}

TEST(DownloadTools, UrlIsValidAsksTheUrlMonikerLibrary) {
  EXPECT_TRUE(UrlIsValid(QStringLiteral("http://127.0.0.1/page.html")));
  EXPECT_TRUE(UrlIsValid(QStringLiteral("about:blank")));
  EXPECT_FALSE(UrlIsValid(QStringLiteral("no address")));
  EXPECT_FALSE(UrlIsValid(String()));
}

// ---------------------------------------------------------------- TUrl by hand

TEST(UrlByHand, AFullAddressFallsIntoItsParts) {
  TUrl url;
  url.CrackUrl(QStringLiteral("http://ann:secret@www.example.com:8080/dir/sub/page.html?q=1&r=a/b#top"));
  EXPECT_EQ(url.Protocol, QStringLiteral("http"));
  EXPECT_EQ(url.UserName, QStringLiteral("ann"));
  EXPECT_EQ(url.Password, QStringLiteral("secret"));
  EXPECT_EQ(url.HostName, QStringLiteral("www.example.com"));
  EXPECT_EQ(url.Port, 8080);
  EXPECT_EQ(url.UrlPath, QStringLiteral("/dir/sub/"));
  EXPECT_EQ(url.Document, QStringLiteral("page.html"));
  EXPECT_EQ(url.Parameters, QStringLiteral("?q=1&r=a/b"));
  EXPECT_EQ(url.Bookmark, QStringLiteral("top"));
  EXPECT_EQ(url.ExtraInfo, QStringLiteral("page.html?q=1&r=a/b#top"));
  // A query keeps the address as it was.
  EXPECT_EQ(url.Url,
            QStringLiteral("http://ann:secret@www.example.com:8080/dir/sub/page.html?q=1&r=a/b#top"));
}

TEST(UrlByHand, UserInformation) {
  TUrl url;
  url.CrackUrl(QStringLiteral("ftp://anonymous@files.example.org/pub/readme.txt"));
  EXPECT_EQ(url.UserName, QStringLiteral("anonymous"));
  EXPECT_EQ(url.Password, String());
  EXPECT_EQ(url.HostName, QStringLiteral("files.example.org"));
  // A password without a user name is dropped.
  url.CrackUrl(QStringLiteral("http://:pw@example.com/a.html"));
  EXPECT_EQ(url.UserName, String());
  EXPECT_EQ(url.Password, String());
  EXPECT_EQ(url.HostName, QStringLiteral("example.com"));
  url.CrackUrl(QStringLiteral("http://example.com/a.html"));
  EXPECT_EQ(url.UserName, String());
  EXPECT_EQ(url.Password, String());
}

TEST(UrlByHand, BracketedHostsAndPorts) {
  TUrl url;
  url.CrackUrl(QStringLiteral("http://[::1]:8080/index.html"));
  EXPECT_EQ(url.HostName, QStringLiteral("::1"));
  EXPECT_EQ(url.Port, 8080);
  EXPECT_EQ(url.UrlPath, QStringLiteral("/"));
  EXPECT_EQ(url.Document, QStringLiteral("index.html"));
  url.CrackUrl(QStringLiteral("http://user:pw@[fe80::1]/a/b.html"));
  EXPECT_EQ(url.UserName, QStringLiteral("user"));
  EXPECT_EQ(url.HostName, QStringLiteral("fe80::1"));
  EXPECT_EQ(url.Port, 80);
  // A port that is no number gives the default; one the record cannot hold
  // stays out of it.
  url.CrackUrl(QStringLiteral("http://example.com:abc/x.html"));
  EXPECT_EQ(url.HostName, QStringLiteral("example.com"));
  EXPECT_EQ(url.Port, 80);
  url.CrackUrl(QStringLiteral("http://example.com:99999/x.html"));
  EXPECT_EQ(url.Port, 99999);
  EXPECT_EQ(url.Components().nPort, 0);
}

TEST(UrlByHand, QueriesByQuestionMarkOrEqualsSign) {
  TUrl url;
  url.CrackUrl(QStringLiteral("http://example.com/cgi-bin/search.cgi?q=a&page=2"));
  EXPECT_EQ(url.UrlPath, QStringLiteral("/cgi-bin/"));
  EXPECT_EQ(url.Document, QStringLiteral("search.cgi"));
  EXPECT_EQ(url.Parameters, QStringLiteral("?q=a&page=2"));
  url.CrackUrl(QStringLiteral("http://example.com/dir/item=42"));
  EXPECT_EQ(url.UrlPath, QStringLiteral("/dir/"));
  EXPECT_EQ(url.Document, QStringLiteral("item"));
  EXPECT_EQ(url.Parameters, QStringLiteral("=42"));
  EXPECT_EQ(url.Url, QStringLiteral("http://example.com/dir/item=42"));  // no folder slash in the parameters
  url.CrackUrl(QStringLiteral("http://example.com/?x=1"));
  EXPECT_EQ(url.UrlPath, QStringLiteral("/"));
  EXPECT_EQ(url.Document, String());
  EXPECT_EQ(url.Parameters, QStringLiteral("?x=1"));
}

TEST(UrlByHand, Bookmarks) {
  TUrl url;
  url.CrackUrl(QStringLiteral("http://example.com/docs/guide.html#install"));
  EXPECT_EQ(url.Document, QStringLiteral("guide.html"));
  EXPECT_EQ(url.Bookmark, QStringLiteral("install"));
  EXPECT_EQ(url.Parameters, String());
  EXPECT_EQ(url.ExtraInfo, QStringLiteral("guide.html#install"));
  url.CrackUrl(QStringLiteral("http://example.com/docs/guide.html?v=2#install"));
  EXPECT_EQ(url.Parameters, QStringLiteral("?v=2"));
  EXPECT_EQ(url.Bookmark, QStringLiteral("install"));
  // Slashes in a bookmark are no folders.
  url.CrackUrl(QStringLiteral("http://example.com/app/index.html#/inbox/3"));
  EXPECT_EQ(url.UrlPath, QStringLiteral("/app/"));
  EXPECT_EQ(url.Document, QStringLiteral("index.html"));
  EXPECT_EQ(url.Bookmark, QStringLiteral("/inbox/3"));
}

TEST(UrlByHand, BackslashesCountAsSlashes) {
  TUrl url;
  url.CrackUrl(QStringLiteral("http:\\\\example.com\\dir\\file.txt"));
  EXPECT_EQ(url.Protocol, QStringLiteral("http"));
  EXPECT_EQ(url.HostName, QStringLiteral("example.com"));
  EXPECT_EQ(url.UrlPath, QStringLiteral("/dir/"));
  EXPECT_EQ(url.Document, QStringLiteral("file.txt"));
  url.CrackUrl(QStringLiteral("http://example.com\\dir\\folder"));
  EXPECT_EQ(url.UrlPath, QStringLiteral("/dir/folder/"));
  EXPECT_EQ(url.Document, String());
}

TEST(UrlByHand, HostOnlyAndFolders) {
  TUrl url;
  // No "/" after the host: everything left is the host's.
  url.CrackUrl(QStringLiteral("http://example.com"));
  EXPECT_EQ(url.HostName, QStringLiteral("example.com"));
  EXPECT_EQ(url.Port, 80);
  EXPECT_EQ(url.UrlPath, QStringLiteral("/"));
  EXPECT_EQ(url.Document, String());
  url.CrackUrl(QStringLiteral("https://example.com:8443"));
  EXPECT_EQ(url.HostName, QStringLiteral("example.com"));
  EXPECT_EQ(url.Port, 8443);
  // A host without a dot gets the folder slash.
  url.CrackUrl(QStringLiteral("http://localhost"));
  EXPECT_EQ(url.Url, QStringLiteral("http://localhost/"));
  EXPECT_EQ(url.HostName, QStringLiteral("localhost"));
  url.CrackUrl(QStringLiteral("http://example.com/a/folder"));
  EXPECT_EQ(url.Url, QStringLiteral("http://example.com/a/folder/"));
  EXPECT_EQ(url.UrlPath, QStringLiteral("/a/folder/"));
  EXPECT_EQ(url.Document, String());
}

TEST(UrlByHand, AddressesWithoutScheme) {
  TUrl url;
  url.CrackUrl(QStringLiteral("dir/sub/page.html?x=1#end"));
  EXPECT_EQ(url.Protocol, String());
  EXPECT_EQ(url.HostName, String());
  EXPECT_EQ(url.UrlPath, QStringLiteral("dir/sub/"));
  EXPECT_EQ(url.Document, QStringLiteral("page.html"));
  EXPECT_EQ(url.Parameters, QStringLiteral("?x=1"));
  EXPECT_EQ(url.Bookmark, QStringLiteral("end"));
  url.CrackUrl(QStringLiteral("page.html"));
  EXPECT_EQ(url.UrlPath, String());
  EXPECT_EQ(url.Document, QStringLiteral("page.html"));
}

TEST(UrlByHand, TheRecordPointsAtTheParts) {
  TUrl url;
  url.CrackUrl(QStringLiteral("http://ann:pw@example.com:8080/dir/page.html?q=1"));
  const URL_COMPONENTS& c = url.Components();
  EXPECT_EQ(c.dwStructSize, URL_COMPONENTS_SIZE32);
  EXPECT_EQ(RecordText(c.lpszScheme, c.dwSchemeLength), url.Protocol);
  EXPECT_EQ(RecordText(c.lpszHostName, c.dwHostNameLength), url.HostName);
  EXPECT_EQ(RecordText(c.lpszUserName, c.dwUserNameLength), url.UserName);
  EXPECT_EQ(RecordText(c.lpszPassword, c.dwPasswordLength), url.Password);
  EXPECT_EQ(RecordText(c.lpszUrlPath, c.dwUrlPathLength), QStringLiteral("/dir/"));
  EXPECT_EQ(RecordText(c.lpszExtraInfo, c.dwExtraInfoLength), QStringLiteral("page.html?q=1"));
  EXPECT_EQ(c.nPort, 8080);
  url.CrackUrl(QStringLiteral("http://example.com/"));
  EXPECT_EQ(c.lpszUserName, nullptr);
  EXPECT_EQ(c.dwUserNameLength, 0u);
  EXPECT_EQ(c.lpszExtraInfo, nullptr);
  EXPECT_EQ(c.nPort, 80);

  url.Clear();
  EXPECT_EQ(url.HostName, String());
  EXPECT_EQ(url.Url, String());
  EXPECT_EQ(url.Port, 80);
  EXPECT_EQ(c.lpszScheme, nullptr);
  EXPECT_EQ(c.lpszHostName, nullptr);
  EXPECT_EQ(c.lpszUrlPath, nullptr);
  EXPECT_EQ(c.dwStructSize, URL_COMPONENTS_SIZE32);
}

TEST(UrlByHand, CreationKeepsTheAddress) {
  EXPECT_EQ(TUrl(QStringLiteral("http://example.com/")).Url, QStringLiteral("http://example.com/"));
  TUrl empty;
  EXPECT_EQ(empty.Url, String());
  EXPECT_EQ(empty.Port, 80);
}

// ---------------------------------------------------------------- TUrl through the platform

TEST(UrlByApi, PartsComeFromThePlatform) {
  TUrl url;
  const String address = QStringLiteral("http://ann:secret@www.example.com:8080/dir/page.html?q=1#top");
  EXPECT_EQ(url.CrackUrlByApi(address, 0), address);
  EXPECT_EQ(url.Protocol, QStringLiteral("http"));
  EXPECT_EQ(url.UserName, QStringLiteral("ann"));
  EXPECT_EQ(url.Password, QStringLiteral("secret"));
  EXPECT_EQ(url.HostName, QStringLiteral("www.example.com"));
  EXPECT_EQ(url.Port, 8080);
  EXPECT_EQ(url.UrlPath, QStringLiteral("/dir/page.html"));
  EXPECT_EQ(url.ExtraInfo, QStringLiteral("?q=1#top"));
  EXPECT_EQ(url.Document, String());
  // The record outlives the call's buffers: it points at the parts.
  const URL_COMPONENTS& c = url.Components();
  EXPECT_EQ(c.dwStructSize, URL_COMPONENTS_SIZE32);
  EXPECT_EQ(RecordText(c.lpszHostName, c.dwHostNameLength), url.HostName);
  EXPECT_EQ(RecordText(c.lpszExtraInfo, c.dwExtraInfoLength), url.ExtraInfo);
}

TEST(UrlByApi, ShapesOfAddresses) {
  TUrl url;
  ASSERT_FALSE(url.CrackUrlByApi(QStringLiteral("http://[::1]:8080/index.html"), 0).isEmpty());
  EXPECT_EQ(url.HostName, QStringLiteral("::1"));
  EXPECT_EQ(url.Port, 8080);
  ASSERT_FALSE(url.CrackUrlByApi(QStringLiteral("http://example.com/dir/item=42"), 0).isEmpty());
  EXPECT_EQ(url.UrlPath, QStringLiteral("/dir/item=42"));
  EXPECT_EQ(url.ExtraInfo, String());
  ASSERT_FALSE(url.CrackUrlByApi(QStringLiteral("http://example.com/guide.html#install"), 0).isEmpty());
  EXPECT_EQ(url.ExtraInfo, QStringLiteral("#install"));
  ASSERT_FALSE(url.CrackUrlByApi(QStringLiteral("https://example.com"), 0).isEmpty());
  EXPECT_EQ(url.HostName, QStringLiteral("example.com"));
  EXPECT_EQ(url.Port, 443);
  EXPECT_EQ(url.UrlPath, String());
  // Escapes are decoded on request; the folder slash goes to Url only.
  ASSERT_FALSE(url.CrackUrlByApi(QStringLiteral("http://localhost/my%20files"), ICU_ESCAPE).isEmpty());
  EXPECT_EQ(url.UrlPath, QStringLiteral("/my files"));
  EXPECT_EQ(url.Url, QStringLiteral("http://localhost/my%20files/"));
}

TEST(UrlByApi, FailuresReachOnErrorAndTheDebuggerOutput) {
  TUrl url;
  ReportedError error;
  Listen(url, error);
  url.CrackUrl(QStringLiteral("http://example.com/before.html"));
  testsupport::DebugOutputCapture debugOutput;
  // The platform's cracker takes no backslashes after the scheme.
  EXPECT_EQ(url.CrackUrlByApi(QStringLiteral("http:\\\\example.com\\file.txt"), 0), String());
  EXPECT_EQ(error.count, 1);
  EXPECT_EQ(error.sender, &url);
  EXPECT_EQ(error.code, Integer(ERROR_INTERNET_INVALID_URL));
  EXPECT_EQ(error.text, SysErrorMessage(ERROR_INTERNET_INVALID_URL));
  EXPECT_FALSE(error.text.isEmpty());
  EXPECT_EQ(debugOutput.lines(), QStringList{error.text});
  // Nothing of the earlier address is left.
  EXPECT_EQ(url.HostName, String());
  EXPECT_EQ(url.Document, String());
  EXPECT_EQ(url.Url, String());
  EXPECT_EQ(url.Port, 80);
  EXPECT_EQ(url.Components().lpszHostName, nullptr);

  EXPECT_EQ(url.CrackUrlByApi(QStringLiteral("www.example.com"), 0), String());
  EXPECT_EQ(error.code, Integer(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
  // A host longer than its buffer of 256 characters.
  EXPECT_EQ(
      url.CrackUrlByApi(QStringLiteral("http://") + String(300, QLatin1Char('h')) + QStringLiteral("/"), 0),
      String());
  EXPECT_EQ(error.code, Integer(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(error.count, 3);

  // Without a listener the failure is only the empty answer.
  url.OnError = nullptr;
  EXPECT_EQ(url.CrackUrlByApi(String(), 0), String());
}
