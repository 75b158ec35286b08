#pragma once
// The browser engine's own HTTP disk cache, read as entries of the URL cache.
//
// The engine keeps one file per entry in its cache folder, named by a hash of
// the entry's key ("<16 hex digits>_0"): a header (magic number, format
// version, key length), the key (which ends with the address), the body as it
// came over the wire, an end record telling the body's size, the pickled
// response (request and response times, the header lines ended by NUL
// characters), an optional hash of the key, and a last end record. The
// folder's index ("index-dir/the-real-index") holds each entry's last use.
//
// This is read and never written; an entry is deleted only as a whole.
#include "platform/wininet/UrlCache.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <mutex>

// What one entry file says.
struct EngineCacheEntry {
  QByteArray key;
  String url;
  Int64 bodyOffset = 0, bodySize = 0;
  QByteArray rawHeaders;                    // the status line and the header lines, each ended by NUL
  Int64 requestTime = 0, responseTime = 0;  // FILETIME values; 0 when not recorded
};

enum class EngineEntryRead {
  Ok,
  NotAnEntry,      // too short, or another magic number
  UnknownVersion,  // an entry of a format this reader does not know
  Damaged,         // sizes that do not add up, or an address that is none
};

// Reads an entry file of `fileSize` bytes; `readAt`(offset, length) answers
// the bytes there (fewer at the end of the file or when reading fails).
EngineEntryRead ReadEngineCacheEntry(Int64 fileSize, const std::function<QByteArray(Int64, Int64)>& readAt,
                                     EngineCacheEntry& entry);
// The same for a whole file in memory.
EngineEntryRead ReadEngineCacheEntry(const QByteArray& file, EngineCacheEntry& entry);

// The last-use times of the folder's index, by entry hash, as FILETIME
// values; empty when the index is missing or of an unknown format.
std::map<quint64, Int64> ReadEngineCacheIndex(const QByteArray& index);

// The header lines as CR LF lines (each line ended by CR LF).
String EngineHeaderText(const QByteArray& rawHeaders);
// The value of the first header `name` (any letter case); null when absent.
String EngineHeaderValue(const QByteArray& rawHeaders, const QByteArray& name);
// The body as the page sees it: `body` undone of its content coding (gzip,
// deflate, br); false when the coding is unknown or the data damaged.
bool DecodeContentCoding(const QByteArray& body, const String& coding, QByteArray& decoded);

// The entries of one cache folder as a store of the URL cache. Listing reads
// each entry file once and remembers it until the file changes. Looking up
// an entry writes its body, decoded, to a file of `copiesFolder` (the local
// file its record names); deleting removes the entry's files; when the last
// entry goes, `emptied` runs, so that the engine forgets what it still keeps
// of them in memory.
class EngineCacheSource : public IUrlCacheSource {
 public:
  EngineCacheSource(String folder, String copiesFolder, std::function<void()> emptied = {});

  std::vector<UrlCacheRecord> Records() override;
  bool Find(const String& url, UrlCacheRecord& record) override;
  bool Remove(const String& url) override;

  const String& Folder() const { return folder_; }

 private:
  struct Known {
    Int64 size = 0, modified = 0;  // of the file when it was read
    bool ok = false;
    EngineCacheEntry entry;
    UrlCacheRecord record;
  };
  // Brings the remembered entries up to date with the folder.
  void scanLocked();
  UrlCacheRecord recordOf(const String& name, const EngineCacheEntry& entry, Int64 modified) const;
  bool writeCopy(const String& name, const EngineCacheEntry& entry, const UrlCacheRecord& record) const;

  String folder_, copies_;
  std::function<void()> emptied_;
  std::mutex lock_;
  std::map<String, Known> known_;  // by file name
  std::map<quint64, Int64> lastUse_;
};
