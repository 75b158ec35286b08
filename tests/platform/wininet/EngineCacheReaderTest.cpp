// The reader of the engine's cache entry files and the folder as a store of
// the URL cache: an entry the engine wrote, entries built in its format,
// damaged and foreign files, the content codings of the copies, and how the
// store joins the cache's own listing.
#include <gtest/gtest.h>

#include "platform/wininet/EngineCache.h"
#include "platform/wininet/UrlCache.h"
#include "tests/support/TestSupport.h"

#include <zlib.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cstring>

namespace {

template <class T>
void put(QByteArray& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void putEnd(QByteArray& out, quint32 flags, qint32 size) {
  put(out, quint64(0xf4fa6f45970d41d8ULL));
  put(out, flags);
  put(out, quint32(0));  // checksum
  put(out, size);
  put(out, quint32(0));
}

// An entry file as the engine writes it.
QByteArray entryFile(const QByteArray& key, const QByteArray& body, const QByteArray& rawHeaders,
                     quint32 version = 5, qint64 responseMicros = 13300000000000000LL) {
  QByteArray file;
  put(file, quint64(0xfcfb6d1ba7725c30ULL));
  put(file, version);
  put(file, quint32(key.size()));
  put(file, quint32(0x1234));
  put(file, quint32(0));
  file += key + body;
  putEnd(file, 1, qint32(body.size()));
  QByteArray payload;
  put(payload, quint32(3 | (1u << 18)));
  put(payload, qint64(responseMicros - 1000));
  put(payload, responseMicros);
  put(payload, qint32(rawHeaders.size()));
  payload += rawHeaders;
  while (payload.size() % 4) payload += '\0';
  QByteArray response;
  put(response, quint32(payload.size()));
  response += payload;
  file += response;
  file += QCryptographicHash::hash(key, QCryptographicHash::Sha256);
  putEnd(file, 3, qint32(response.size()));
  return file;
}

QByteArray headersOf(std::initializer_list<const char*> lines) {
  QByteArray raw;
  for (const char* line : lines) raw += QByteArray(line) + '\0';
  return raw + '\0';
}

// The name the engine gives the file of `key`.
QString nameOfKey(const QByteArray& key) {
  const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
  quint64 hash = 0;
  std::memcpy(&hash, digest.constData(), sizeof hash);
  return QStringLiteral("%1_0").arg(hash, 16, 16, QLatin1Char('0'));
}

QByteArray gzipped(const QByteArray& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.truncate(qsizetype(z.total_out));
  deflateEnd(&z);
  return out;
}

// "body{color:red}" as the engine received it in brotli.
const QByteArray kBrotliCss = QByteArray::fromHex("0b078062 6f64797b 636f6c6f 723a7265 647d03");

}  // namespace

TEST(EngineCacheReader, ReadsAnEntryTheEngineWrote) {
  EngineCacheEntry e;
  const QByteArray file =
      testsupport::readFile(QStringLiteral(NOCTIVANE_SOURCE_DIR "/tests/fuzz/corpus/enginecache/stylesheet"));
  ASSERT_EQ(ReadEngineCacheEntry(file, e), EngineEntryRead::Ok);
  EXPECT_EQ(e.url, QStringLiteral("http://127.0.0.1:34285/s.css"));
  EXPECT_EQ(e.bodySize, 19);
  EXPECT_EQ(file.mid(e.bodyOffset, e.bodySize), kBrotliCss);
  EXPECT_EQ(EngineHeaderValue(e.rawHeaders, "etag"), QStringLiteral("\"abc\""));
  EXPECT_EQ(EngineHeaderValue(e.rawHeaders, "Content-Encoding"), QStringLiteral("br"));
  EXPECT_TRUE(EngineHeaderValue(e.rawHeaders, "Set-Cookie").isNull());
  const String text = EngineHeaderText(e.rawHeaders);
  EXPECT_TRUE(text.startsWith(QStringLiteral("HTTP/1.1 200 OK\r\nCache-Control: max-age=3600\r\n")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("Last-Modified: Wed, 21 Oct 2015 07:28:00 GMT\r\n")));
  // 2026, as a FILETIME value.
  EXPECT_GT(e.responseTime, 134000000000000000LL);
  EXPECT_LT(e.responseTime, 135000000000000000LL);
  EXPECT_GE(e.responseTime, e.requestTime);

  QByteArray css;
  ASSERT_TRUE(DecodeContentCoding(file.mid(e.bodyOffset, e.bodySize), QStringLiteral("br"), css));
  EXPECT_EQ(css, QByteArray("body{color:red}"));
}

TEST(EngineCacheReader, FindsTheAddressInEveryFormOfKey) {
  const QByteArray headers = headersOf({"HTTP/1.1 200 OK"});
  const std::pair<QByteArray, QString> keys[] = {
      {"1/0/https://a.example/x.css?v=1", "https://a.example/x.css?v=1"},
      {"1/0/_dk_https://a.example https://b.example https://c.example/y.js", "https://c.example/y.js"},
      {"http://plain.example/", "http://plain.example/"},
      {"12/345/http://d.example/12/3", "http://d.example/12/3"},
  };
  for (const auto& [key, url] : keys) {
    EngineCacheEntry e;
    ASSERT_EQ(ReadEngineCacheEntry(entryFile(key, "body", headers), e), EngineEntryRead::Ok)
        << key.constData();
    EXPECT_EQ(e.url, url);
    EXPECT_EQ(e.bodySize, 4);
    EXPECT_EQ(e.responseTime, 133000000000000000LL);
  }
  // A key that names no address is no entry of ours to show.
  EngineCacheEntry e;
  EXPECT_EQ(ReadEngineCacheEntry(entryFile("1/0/no address here", "b", headers), e),
            EngineEntryRead::Damaged);
}

TEST(EngineCacheReader, ForeignDamagedAndTruncatedFilesReadAsNothing) {
  const QByteArray good = entryFile("1/0/http://h.example/a.png", QByteArray(300, 'P'),
                                    headersOf({"HTTP/1.1 200 OK", "Content-Type: image/png"}));
  EngineCacheEntry e;
  ASSERT_EQ(ReadEngineCacheEntry(good, e), EngineEntryRead::Ok);

  QByteArray magic = good;
  magic[0] = magic[0] ^ 0x40;
  EXPECT_EQ(ReadEngineCacheEntry(magic, e), EngineEntryRead::NotAnEntry);
  EXPECT_EQ(ReadEngineCacheEntry(entryFile("1/0/http://h.example/", "b", "", 6), e),
            EngineEntryRead::UnknownVersion);
  EXPECT_EQ(ReadEngineCacheEntry(QByteArray(), e), EngineEntryRead::NotAnEntry);

  // Cut anywhere, or with a byte more: never read as an entry.
  for (qsizetype n = 0; n < good.size(); ++n)
    EXPECT_NE(ReadEngineCacheEntry(good.left(n), e), EngineEntryRead::Ok) << n;
  EXPECT_NE(ReadEngineCacheEntry(good + 'x', e), EngineEntryRead::Ok);

  // Sizes that point outside the file.
  QByteArray key = good;
  const quint32 huge = 0x7FFFFFF0;
  std::memcpy(key.data() + 12, &huge, 4);
  EXPECT_EQ(ReadEngineCacheEntry(key, e), EngineEntryRead::Damaged);
  QByteArray response = good;
  const qint32 tooLong = qint32(good.size());
  std::memcpy(response.data() + good.size() - 8, &tooLong, 4);
  EXPECT_EQ(ReadEngineCacheEntry(response, e), EngineEntryRead::Damaged);
  const qint32 negative = -5;
  std::memcpy(response.data() + good.size() - 8, &negative, 4);
  EXPECT_EQ(ReadEngineCacheEntry(response, e), EngineEntryRead::Damaged);

  // A response pickled in another version: the entry, without headers.
  QByteArray older = good;
  // The flags follow the pickle's size; the response (72 bytes here) ends
  // before the key's hash and the last end record.
  const qsizetype at = good.size() - 24 - 32 - 72 + 4;
  ASSERT_EQ(quint8(older[at]), 3);
  older[at] = 2;
  ASSERT_EQ(ReadEngineCacheEntry(older, e), EngineEntryRead::Ok);
  EXPECT_TRUE(e.rawHeaders.isEmpty());
  EXPECT_EQ(e.responseTime, 0);
}

TEST(EngineCacheReader, ContentCodingsAreUndoneOrRefused) {
  const QByteArray text = QByteArray("<p>text</p>").repeated(50);
  QByteArray out;
  EXPECT_TRUE(DecodeContentCoding(gzipped(text), QStringLiteral("gzip"), out));
  EXPECT_EQ(out, text);
  EXPECT_TRUE(DecodeContentCoding(qCompress(text).mid(4), QStringLiteral("Deflate"), out));
  EXPECT_EQ(out, text);
  EXPECT_TRUE(DecodeContentCoding(text, QString(), out));
  EXPECT_EQ(out, text);
  EXPECT_FALSE(DecodeContentCoding(text, QStringLiteral("gzip"), out));
  EXPECT_FALSE(DecodeContentCoding(gzipped(text).chopped(6), QStringLiteral("gzip"), out));
  EXPECT_FALSE(DecodeContentCoding(kBrotliCss.chopped(3), QStringLiteral("br"), out));
  EXPECT_FALSE(DecodeContentCoding(text, QStringLiteral("zstd"), out));
}

TEST(EngineCacheReader, IndexGivesTheLastUseOfEachEntry) {
  QByteArray index;
  put(index, quint32(0));  // size, set below
  put(index, quint32(0));  // checksum
  put(index, quint64(0x656e74657220796fULL));
  put(index, quint32(9));
  put(index, quint64(2));
  put(index, quint64(4096));
  put(index, quint32(1));
  for (quint64 hash : {0x1111ULL, 0x2222ULL}) {
    put(index, hash);
    put(index, quint32(1700000000 + quint32(hash)));
    put(index, quint32(4));
  }
  put(index, qint64(0));
  const quint32 payload = quint32(index.size() - 8);
  std::memcpy(index.data(), &payload, 4);
  const auto lastUse = ReadEngineCacheIndex(index);
  ASSERT_EQ(lastUse.size(), 2u);
  EXPECT_EQ(lastUse.at(0x2222), FileTimeValue(QDateTime::fromSecsSinceEpoch(1700000000 + 0x2222)));
  // The engine's empty index, and nonsense.
  EXPECT_TRUE(ReadEngineCacheIndex(testsupport::readFile(QStringLiteral(
                                       NOCTIVANE_SOURCE_DIR "/tests/fuzz/corpus/enginecache/index")))
                  .empty());
  EXPECT_TRUE(ReadEngineCacheIndex(index.left(30)).empty());
  QByteArray many = index;
  const quint64 count = 1ULL << 40;
  std::memcpy(many.data() + 20, &count, 8);
  EXPECT_TRUE(ReadEngineCacheIndex(many).empty());
}

namespace {

class EngineCacheFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::profileDir() + QStringLiteral("/enginecache-test");
    QDir(root).removeRecursively();
    folder = root + QStringLiteral("/Cache_Data");
    copies = root + QStringLiteral("/copies");
    QDir().mkpath(folder);
  }
  void TearDown() override {
    RegisterUrlCacheContentSource(nullptr);
    QDir(root).removeRecursively();
  }
  QString write(const QByteArray& key, const QByteArray& file) {
    const QString path = folder + QLatin1Char('/') + nameOfKey(key);
    testsupport::writeFile(path, file);
    return path;
  }

  QString root, folder, copies;
};

}  // namespace

TEST_F(EngineCacheFolder, ListsWhatItCanReadAndCopiesBodiesDecoded) {
  const QByteArray page =
      QByteArray("<html><body>").append(QByteArray("word ").repeated(100)).append("</body></html>");
  write("1/0/http://h.example/page",
        entryFile("1/0/http://h.example/page", gzipped(page),
                  headersOf({"HTTP/1.1 200 OK", "Content-Type: text/html; charset=utf-8",
                             "Content-Encoding: gzip", "Expires: Thu, 01 Jan 2037 00:00:00 GMT"})));
  write("1/0/http://h.example/data.bin",
        entryFile("1/0/http://h.example/data.bin", "\x01\x02", headersOf({"HTTP/1.1 200 OK"})));
  // Neither of these is listed; the folder's other files are none of its entries.
  write("1/0/http://h.example/cut", entryFile("1/0/http://h.example/cut", "x", "").chopped(5));
  write("1/0/http://h.example/new", entryFile("1/0/http://h.example/new", "x", "", 7));
  testsupport::writeFile(folder + QStringLiteral("/index"), "not an entry");
  testsupport::writeFile(folder + QStringLiteral("/0000000000000000_s"), "sparse");

  EngineCacheSource source(folder, copies);
  const auto records = source.Records();
  ASSERT_EQ(records.size(), 2u);
  const UrlCacheRecord& html = records[0].url.endsWith(QLatin1String("page")) ? records[0] : records[1];
  EXPECT_EQ(html.url, QStringLiteral("http://h.example/page"));
  EXPECT_EQ(html.size, gzipped(page).size());
  EXPECT_EQ(html.extension, QStringLiteral("htm"));
  EXPECT_EQ(html.expire, FileTimeValue(QDateTime(QDate(2037, 1, 1), QTime(0, 0), Qt::UTC)));
  EXPECT_EQ(html.lastModified, 0);
  // Listing writes no copy; a lookup does.
  EXPECT_FALSE(QFile::exists(html.localFile));
  UrlCacheRecord found;
  ASSERT_TRUE(source.Find(QStringLiteral("http://h.example/page"), found));
  EXPECT_EQ(testsupport::readFile(found.localFile), page);
  EXPECT_TRUE(found.localFile.startsWith(copies + QLatin1Char('/')));
  ASSERT_TRUE(source.Find(QStringLiteral("http://h.example/data.bin"), found));
  EXPECT_TRUE(found.localFile.endsWith(QLatin1String(".bin")));
  EXPECT_FALSE(source.Find(QStringLiteral("http://h.example/cut"), found));
  EXPECT_FALSE(source.Find(QStringLiteral("http://h.example/other"), found));
}

TEST_F(EngineCacheFolder, RemovingDeletesTheEntrysFilesAndTellsWhenNoneIsLeft) {
  const QByteArray a = "1/0/http://h.example/a.css",
                   b = "1/0/_dk_http://x.example http://x.example http://h.example/b.js";
  const QString fileA =
      write(a, entryFile(a, "a{}", headersOf({"HTTP/1.1 200 OK", "Content-Type: text/css"})));
  const QString fileB = write(b, entryFile(b, "b()", headersOf({"HTTP/1.1 200 OK"})));
  const QString stemB = fileB.chopped(2);
  testsupport::writeFile(stemB + QStringLiteral("_1"), "second stream");
  testsupport::writeFile(stemB + QStringLiteral("_s"), "sparse");
  int emptied = 0;
  EngineCacheSource source(folder, copies, [&] { ++emptied; });
  UrlCacheRecord r;
  ASSERT_TRUE(source.Find(QStringLiteral("http://h.example/a.css"), r));
  ASSERT_TRUE(QFile::exists(r.localFile));

  EXPECT_TRUE(source.Remove(QStringLiteral("http://h.example/a.css")));
  EXPECT_FALSE(QFile::exists(fileA));
  EXPECT_FALSE(QFile::exists(r.localFile));
  EXPECT_FALSE(source.Remove(QStringLiteral("http://h.example/a.css")));
  EXPECT_EQ(emptied, 0);
  EXPECT_TRUE(source.Remove(QStringLiteral("http://h.example/b.js")));
  for (const char* part : {"_0", "_1", "_s"}) EXPECT_FALSE(QFile::exists(stemB + QLatin1String(part)));
  EXPECT_EQ(emptied, 1);
  EXPECT_TRUE(source.Records().empty());
}

TEST_F(EngineCacheFolder, JoinsTheCachesListingAndWinsOverItsOwnEntry) {
  InitializeUrlCache();
  const QString shared = QStringLiteral("http://h.example/shared.htm");
  const QString own = QStringLiteral("http://h.example/own-only.htm");
  ASSERT_TRUE(CacheStorePage(shared, "ours", QString(), QString()));
  ASSERT_TRUE(CacheStorePage(own, "ours", QString(), QString()));
  const QByteArray key = "1/0/" + shared.toUtf8();
  write(key, entryFile(key, "the engine's", headersOf({"HTTP/1.1 200 OK", "Content-Type: text/html"})));
  RegisterUrlCacheContentSource(std::make_shared<EngineCacheSource>(folder, copies));

  QStringList listed;
  std::vector<char> buffer(8192);
  auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  DWORD size = DWORD(buffer.size());
  HANDLE find =
      FindFirstUrlCacheEntryExW(nullptr, 0, NORMAL_CACHE_ENTRY, 0, info, &size, nullptr, nullptr, nullptr);
  ASSERT_TRUE(find);
  do {
    listed << QString::fromUtf16(info->lpszSourceUrlName);
    size = DWORD(buffer.size());
  } while (FindNextUrlCacheEntryExW(find, info, &size, nullptr, nullptr, nullptr));
  FindCloseUrlCache(find);
  EXPECT_EQ(listed, QStringList({own, shared}));

  size = DWORD(buffer.size());
  const std::u16string address = shared.toStdU16String();
  ASSERT_TRUE(GetUrlCacheEntryInfoW(address.c_str(), info, &size));
  EXPECT_EQ(testsupport::readFile(QString::fromUtf16(info->lpszLocalFileName)), QByteArray("the engine's"));
  // Deleting the address deletes both.
  ASSERT_TRUE(DeleteUrlCacheEntryW(address.c_str()));
  size = DWORD(buffer.size());
  EXPECT_FALSE(GetUrlCacheEntryInfoW(address.c_str(), info, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}
