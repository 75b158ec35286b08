#include "platform/wininet/EngineCache.h"

#include "platform/rtl/SysUtils.h"
#include "platform/wininet/Log_p.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>
#include <QUrl>

#include <cstring>
#include <unordered_map>

namespace {

constexpr quint64 kInitialMagic = 0xfcfb6d1ba7725c30ULL;
constexpr quint64 kFinalMagic = 0xf4fa6f45970d41d8ULL;
constexpr quint32 kEntryVersion = 5;
constexpr Int64 kHeaderSize = 24;  // magic, version, key length, key hash, padding
constexpr Int64 kEndSize = 24;     // magic, flags, checksum, stream size, padding
constexpr quint32 kEndHasKeyHash = 2;
constexpr Int64 kKeyHashSize = 32;
constexpr Int64 kMaxKey = 1 << 20;
// The pickled response this reader knows, and the flag that announces a
// second flags word after the first.
constexpr quint32 kResponseVersion = 3;
constexpr quint32 kResponseExtraFlags = 1u << 31;
constexpr quint64 kIndexMagic = 0x656e74657220796fULL;
// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr Int64 kEpochDifference = 116444736000000000LL;
// A decoded body larger than this is not written out.
constexpr qsizetype kMaxDecoded = qsizetype(512) << 20;

template <class T>
bool readLe(const QByteArray& bytes, Int64 at, T& value) {
  if (at < 0 || at + Int64(sizeof(T)) > bytes.size()) return false;
  std::memcpy(&value, bytes.constData() + at, sizeof(T));  // the engine writes little-endian
  return true;
}

// An engine time (microseconds since 1601) as a FILETIME value; 0 when it is
// none or beyond the year 30000.
Int64 fileTimeOfEngineTime(qint64 micros) {
  return micros > 0 && micros < (Int64(1) << 59) / 10 ? micros * 10 : 0;
}

// The address at the end of a key: keys begin with flags ("1/0/") and, for
// caches split by site, name the sites first, separated by blanks.
String addressOfKey(const QByteArray& key) {
  QByteArray text = key.mid(key.lastIndexOf(' ') + 1);
  for (;;) {
    qsizetype i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == 0 || i >= text.size() || text[i] != '/') break;
    text.remove(0, i + 1);
  }
  if (text.startsWith("_dk_")) text.remove(0, 4);
  const QUrl url(QString::fromUtf8(text), QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty() || text.contains('\0')) return String();
  return QString::fromUtf8(text);
}

// The pickled response: size, flags, request time, response time, headers.
void readResponse(const QByteArray& stream, EngineCacheEntry& entry) {
  quint32 payload = 0, flags = 0;
  if (!readLe(stream, 0, payload) || Int64(payload) > stream.size() - 4) return;
  const QByteArray pickle = stream.left(4 + qsizetype(payload));
  if (!readLe(pickle, 4, flags) || (flags & 0xFF) != kResponseVersion) return;
  Int64 at = 8 + ((flags & kResponseExtraFlags) ? 4 : 0);
  qint64 request = 0, response = 0;
  qint32 length = 0;
  if (!readLe(pickle, at, request) || !readLe(pickle, at + 8, response) || !readLe(pickle, at + 16, length))
    return;
  if (length < 0 || at + 20 + length > pickle.size()) return;
  entry.requestTime = fileTimeOfEngineTime(request);
  entry.responseTime = fileTimeOfEngineTime(response);
  entry.rawHeaders = pickle.mid(at + 20, length);
}

Int64 fileTimeOf(const QDateTime& t) {
  return t.isValid() ? t.toMSecsSinceEpoch() * 10000 + kEpochDifference : 0;
}

// An HTTP date (the preferred form and the two obsolete ones).
QDateTime httpDate(const String& text) {
  const String t = text.simplified();
  const QLocale c = QLocale::c();
  for (const char* format :
       {"ddd, dd MMM yyyy HH:mm:ss 'GMT'", "dddd, dd-MMM-yy HH:mm:ss 'GMT'", "ddd MMM d HH:mm:ss yyyy"}) {
    QDateTime d = c.toDateTime(t, QLatin1String(format));
    if (d.isValid()) {
      if (d.date().year() < 1970) d = d.addYears(100);  // two-digit years
      d.setTimeZone(QTimeZone::utc());
      return d;
    }
  }
  return QDateTime();
}

// Content types and the extension their copies get.
String extensionOfType(const String& contentType) {
  static const std::pair<const char*, const char*> kTypes[] = {{"text/html", "htm"},
                                                               {"image/gif", "gif"},
                                                               {"image/jpeg", "jpg"},
                                                               {"image/png", "png"},
                                                               {"image/webp", "webp"},
                                                               {"image/svg+xml", "svg"},
                                                               {"image/x-icon", "ico"},
                                                               {"image/vnd.microsoft.icon", "ico"},
                                                               {"text/css", "css"},
                                                               {"text/javascript", "js"},
                                                               {"application/javascript", "js"},
                                                               {"application/json", "json"},
                                                               {"text/plain", "txt"},
                                                               {"font/woff2", "woff2"},
                                                               {"font/woff", "woff"},
                                                               {"font/ttf", "ttf"},
                                                               {"font/otf", "otf"},
                                                               {"application/xml", "xml"},
                                                               {"text/xml", "xml"},
                                                               {"application/pdf", "pdf"}};
  const String type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
  for (const auto& [name, ext] : kTypes)
    if (type == QLatin1String(name)) return QLatin1String(ext);
  return String();
}

String extensionOfUrl(const String& url) {
  const String path = QUrl(url).path();
  const String segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
  String ext;
  if (dot >= 0)
    for (QChar ch : segment.mid(dot + 1))
      if (ch.isLetterOrNumber() && ch.unicode() < 128) ext += ch.toLower();
  return ext.left(8);
}

bool isEntryFile(const String& name) {
  if (name.size() != 18 || !name.endsWith(QLatin1String("_0"))) return false;
  for (int i = 0; i < 16; ++i)
    if (!isxdigit(name[i].toLatin1())) return false;
  return true;
}

bool inflateAll(const QByteArray& in, int windowBits, QByteArray& out) {
  z_stream z{};
  if (inflateInit2(&z, windowBits) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
  z.avail_in = uInt(in.size());
  QByteArray result;
  char buffer[65536];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    result.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    if (result.size() > kMaxDecoded) rc = Z_MEM_ERROR;
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // the data ends early
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return false;
  out = std::move(result);
  return true;
}

bool brotliAll(const QByteArray& in, QByteArray& out) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return false;
  size_t availableIn = size_t(in.size());
  const uint8_t* nextIn = reinterpret_cast<const uint8_t*>(in.constData());
  QByteArray result;
  BrotliDecoderResult rc = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT && result.size() <= kMaxDecoded) {
    uint8_t buffer[65536];
    size_t availableOut = sizeof buffer;
    uint8_t* nextOut = buffer;
    rc = BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    result.append(reinterpret_cast<const char*>(buffer), qsizetype(sizeof buffer - availableOut));
  }
  BrotliDecoderDestroyInstance(state);
  if (rc != BROTLI_DECODER_RESULT_SUCCESS) return false;
  out = std::move(result);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- reading

EngineEntryRead ReadEngineCacheEntry(Int64 fileSize, const std::function<QByteArray(Int64, Int64)>& readAt,
                                     EngineCacheEntry& entry) {
  entry = EngineCacheEntry();
  if (fileSize < kHeaderSize + 2 * kEndSize) return EngineEntryRead::NotAnEntry;
  const QByteArray header = readAt(0, kHeaderSize);
  quint64 magic = 0;
  quint32 version = 0, keyLength = 0;
  if (!readLe(header, 0, magic) || magic != kInitialMagic) return EngineEntryRead::NotAnEntry;
  if (!readLe(header, 8, version) || !readLe(header, 12, keyLength)) return EngineEntryRead::Damaged;
  if (version != kEntryVersion) return EngineEntryRead::UnknownVersion;
  if (keyLength == 0 || Int64(keyLength) > kMaxKey ||
      kHeaderSize + Int64(keyLength) + 2 * kEndSize > fileSize)
    return EngineEntryRead::Damaged;

  // The last end record tells the size of the response; the one before the
  // response tells the size of the body.
  const QByteArray last = readAt(fileSize - kEndSize, kEndSize);
  quint32 flags = 0;
  qint32 responseSize = 0;
  if (!readLe(last, 0, magic) || magic != kFinalMagic || !readLe(last, 8, flags) ||
      !readLe(last, 16, responseSize) || responseSize < 0)
    return EngineEntryRead::Damaged;
  const Int64 responseAt = fileSize - kEndSize - ((flags & kEndHasKeyHash) ? kKeyHashSize : 0) - responseSize;
  const Int64 bodyAt = kHeaderSize + keyLength;
  const Int64 bodyEnd = responseAt - kEndSize;
  if (bodyEnd < bodyAt) return EngineEntryRead::Damaged;
  const QByteArray middle = readAt(bodyEnd, kEndSize);
  qint32 bodySize = 0;
  if (!readLe(middle, 0, magic) || magic != kFinalMagic || !readLe(middle, 16, bodySize) ||
      Int64(bodySize) != bodyEnd - bodyAt)
    return EngineEntryRead::Damaged;

  entry.key = readAt(kHeaderSize, keyLength);
  if (entry.key.size() != qsizetype(keyLength)) return EngineEntryRead::Damaged;
  entry.url = addressOfKey(entry.key);
  if (entry.url.isEmpty()) return EngineEntryRead::Damaged;
  entry.bodyOffset = bodyAt;
  entry.bodySize = bodySize;
  const QByteArray response = readAt(responseAt, responseSize);
  if (response.size() != responseSize) return EngineEntryRead::Damaged;
  readResponse(response, entry);
  return EngineEntryRead::Ok;
}

EngineEntryRead ReadEngineCacheEntry(const QByteArray& file, EngineCacheEntry& entry) {
  return ReadEngineCacheEntry(
      file.size(),
      [&file](Int64 offset, Int64 length) {
        if (offset < 0 || length < 0 || offset > file.size()) return QByteArray();
        return file.mid(qsizetype(offset), qsizetype(std::min(length, Int64(file.size()) - offset)));
      },
      entry);
}

std::map<quint64, Int64> ReadEngineCacheIndex(const QByteArray& index) {
  // A pickle (size, checksum), then magic, version, entry count, cache size
  // and the reason it was written, the entries (hash, last use in seconds
  // since 1970, size), and the time of the last change.
  std::map<quint64, Int64> lastUse;
  quint32 payload = 0, version = 0;
  quint64 magic = 0, count = 0;
  if (!readLe(index, 0, payload) || Int64(payload) + 8 > index.size() || !readLe(index, 8, magic) ||
      magic != kIndexMagic || !readLe(index, 16, version) || version < 7 || version > 9 ||
      !readLe(index, 20, count))
    return lastUse;
  constexpr Int64 kEntriesAt = 8 + 8 + 4 + 8 + 8 + 4;
  if (count > quint64(index.size()) / 16) return lastUse;
  for (quint64 i = 0; i < count; ++i) {
    quint64 hash = 0;
    quint32 seconds = 0;
    if (!readLe(index, kEntriesAt + Int64(i) * 16, hash) ||
        !readLe(index, kEntriesAt + Int64(i) * 16 + 8, seconds))
      break;
    if (seconds > 0) lastUse[hash] = Int64(seconds) * 10000000 + kEpochDifference;
  }
  return lastUse;
}

String EngineHeaderText(const QByteArray& rawHeaders) {
  String text;
  for (const QByteArray& line : rawHeaders.split('\0'))
    if (!line.isEmpty()) text += QString::fromLatin1(line) + QStringLiteral("\r\n");
  return text;
}

String EngineHeaderValue(const QByteArray& rawHeaders, const QByteArray& name) {
  const QList<QByteArray> lines = rawHeaders.split('\0');
  for (qsizetype i = 1; i < lines.size(); ++i) {  // the first line is the status
    const QByteArray& line = lines[i];
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(line.mid(colon + 1).trimmed());
  }
  return String();
}

bool DecodeContentCoding(const QByteArray& body, const String& coding, QByteArray& decoded) {
  const String c = coding.trimmed().toLower();
  if (c.isEmpty() || c == QLatin1String("identity")) {
    decoded = body;
    return true;
  }
  if (c == QLatin1String("gzip") || c == QLatin1String("x-gzip")) return inflateAll(body, 15 + 16, decoded);
  // "deflate" is meant as a zlib stream, but some servers send it raw.
  if (c == QLatin1String("deflate")) return inflateAll(body, 15, decoded) || inflateAll(body, -15, decoded);
  if (c == QLatin1String("br")) return brotliAll(body, decoded);
  return false;
}

// ---------------------------------------------------------------- the folder as a store

namespace {

// The file name of the entry whose key is `key`: the first eight bytes of
// the key's SHA-1, read as a little-endian number, in hexadecimal.
String entryNameOfKey(const QByteArray& key) {
  const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
  quint64 hash = 0;
  std::memcpy(&hash, digest.constData(), sizeof hash);
  return QStringLiteral("%1_0").arg(hash, 16, 16, QLatin1Char('0'));
}

quint64 hashOfName(const String& name) { return name.left(16).toULongLong(nullptr, 16); }

// The bytes of `path` at `offset`.
QByteArray readPart(QFile& file, Int64 offset, Int64 length) {
  if (!file.seek(offset)) return QByteArray();
  return file.read(length);
}

}  // namespace

EngineCacheSource::EngineCacheSource(String folder, String copiesFolder, std::function<void()> emptied)
    : folder_(std::move(folder)), copies_(std::move(copiesFolder)), emptied_(std::move(emptied)) {}

void EngineCacheSource::scanLocked() {
  QFile index(folder_ + QStringLiteral("/index-dir/the-real-index"));
  lastUse_ =
      index.open(QIODevice::ReadOnly) ? ReadEngineCacheIndex(index.readAll()) : std::map<quint64, Int64>();
  std::map<String, Known> seen;
  bool warned = false;
  QDirIterator it(folder_, QDir::Files | QDir::Hidden);
  while (it.hasNext()) {
    it.next();
    const String name = it.fileName();
    if (!isEntryFile(name)) continue;
    const QFileInfo info = it.fileInfo();
    const Int64 size = info.size();
    const Int64 modified = info.lastModified().toMSecsSinceEpoch();
    auto old = known_.find(name);
    if (old != known_.end() && old->second.size == size && old->second.modified == modified) {
      Known kept = std::move(old->second);
      // The index may have learnt of a later use since.
      if (kept.ok) kept.record = recordOf(name, kept.entry, modified);
      seen.emplace(name, std::move(kept));
      continue;
    }
    Known k;
    k.size = size;
    k.modified = modified;
    QFile file(it.filePath());
    if (file.open(QIODevice::ReadOnly)) {
      const EngineEntryRead read = ReadEngineCacheEntry(
          size, [&file](Int64 offset, Int64 length) { return readPart(file, offset, length); }, k.entry);
      k.ok = read == EngineEntryRead::Ok;
      if (read == EngineEntryRead::UnknownVersion && !warned) {
        qCDebug(lcWinInet) << "the engine's cache in" << folder_
                           << "is of a format this reader does not know; its entries are not listed";
        warned = true;
      } else if (!k.ok) {
        qCDebug(lcWinInet) << "the engine's cache entry" << name << "cannot be read (" << int(read) << ")";
      }
    }
    if (k.ok) k.record = recordOf(name, k.entry, modified);
    seen.emplace(name, std::move(k));
  }
  known_ = std::move(seen);
}

UrlCacheRecord EngineCacheSource::recordOf(const String& name, const EngineCacheEntry& entry,
                                           Int64 modified) const {
  UrlCacheRecord r;
  r.url = entry.url;
  r.type = NORMAL_CACHE_ENTRY;
  r.size = entry.bodySize;
  r.headers = EngineHeaderText(entry.rawHeaders);
  r.lastSync = entry.responseTime;
  const QDateTime lastModified = httpDate(EngineHeaderValue(entry.rawHeaders, "Last-Modified"));
  r.lastModified = fileTimeOf(lastModified);
  // A lifetime given in seconds counts from the response; without one, the
  // expiry date stands.
  static const QRegularExpression maxAge(QStringLiteral("(?:^|[,\\s])max-age\\s*=\\s*\"?(\\d+)"),
                                         QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch age = maxAge.match(EngineHeaderValue(entry.rawHeaders, "Cache-Control"));
  if (age.hasMatch() && entry.responseTime > 0)
    r.expire = entry.responseTime + std::min<Int64>(age.captured(1).toLongLong(), Int64(1) << 40) * 10000000;
  else
    r.expire = fileTimeOf(httpDate(EngineHeaderValue(entry.rawHeaders, "Expires")));
  // The last use the engine recorded in its index, else its last write.
  const auto used = lastUse_.find(hashOfName(name));
  r.lastAccess = used != lastUse_.end() ? used->second : modified * 10000 + kEpochDifference;
  r.extension = extensionOfType(EngineHeaderValue(entry.rawHeaders, "Content-Type"));
  if (r.extension.isEmpty()) r.extension = extensionOfUrl(entry.url);
  r.localFile = copies_ + QLatin1Char('/') + name.left(16) +
                (r.extension.isEmpty() ? String() : QLatin1Char('.') + r.extension);
  return r;
}

std::vector<UrlCacheRecord> EngineCacheSource::Records() {
  std::lock_guard<std::mutex> guard(lock_);
  scanLocked();
  // An address kept under several keys (one per site that loaded it) is
  // listed once, with its latest response.
  std::vector<UrlCacheRecord> records;
  std::unordered_map<String, size_t> at;
  records.reserve(known_.size());
  for (const auto& [name, k] : known_) {
    if (!k.ok) continue;
    const auto [it, added] = at.emplace(k.record.url, records.size());
    if (added)
      records.push_back(k.record);
    else if (k.record.lastSync > records[it->second].lastSync)
      records[it->second] = k.record;
  }
  return records;
}

bool EngineCacheSource::Find(const String& url, UrlCacheRecord& record) {
  std::lock_guard<std::mutex> guard(lock_);
  // The usual key first, so that looking up one address reads one file.
  const String usual = entryNameOfKey("1/0/" + url.toUtf8());
  if (!known_.count(usual) && QFile::exists(folder_ + QLatin1Char('/') + usual)) scanLocked();
  const Known* found = nullptr;
  String name;
  auto pick = [&] {
    for (const auto& [n, k] : known_)
      if (k.ok && k.record.url == url && (!found || k.record.lastSync > found->record.lastSync)) {
        found = &k;
        name = n;
      }
  };
  pick();
  if (!found) {
    scanLocked();
    pick();
  }
  if (!found) return false;
  record = found->record;
  if (!writeCopy(name, found->entry, record)) record.localFile.clear();
  return true;
}

bool EngineCacheSource::writeCopy(const String& name, const EngineCacheEntry& entry,
                                  const UrlCacheRecord& record) const {
  QFile file(folder_ + QLatin1Char('/') + name);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray body = readPart(file, entry.bodyOffset, entry.bodySize);
  if (body.size() != entry.bodySize) return false;
  QByteArray decoded;
  // A body whose coding cannot be undone is written as it came.
  if (!DecodeContentCoding(body, EngineHeaderValue(entry.rawHeaders, "Content-Encoding"), decoded))
    decoded = body;
  if (!ForceDirectories(copies_)) return false;
  QSaveFile copy(record.localFile);
  if (!copy.open(QIODevice::WriteOnly) || copy.write(decoded) != decoded.size() || !copy.commit()) {
    qCDebug(lcWinInet) << "the copy" << record.localFile << "cannot be written";
    return false;
  }
  return true;
}

bool EngineCacheSource::Remove(const String& url) {
  bool removed = false;
  bool empty = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    scanLocked();
    for (auto it = known_.begin(); it != known_.end();) {
      if (!it->second.ok || it->second.record.url != url) {
        ++it;
        continue;
      }
      // The body and response, the second stream and the sparse data.
      const String stem = folder_ + QLatin1Char('/') + it->first.left(16);
      bool gone = QFile::remove(stem + QStringLiteral("_0")) || !QFile::exists(stem + QStringLiteral("_0"));
      QFile::remove(stem + QStringLiteral("_1"));
      QFile::remove(stem + QStringLiteral("_s"));
      QFile::remove(it->second.record.localFile);
      removed = removed || gone;
      it = gone ? known_.erase(it) : std::next(it);
    }
    empty = removed && known_.empty();
  }
  if (empty && emptied_) emptied_();
  return removed;
}
