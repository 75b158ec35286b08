// Entry files of the engine's HTTP cache of any bytes: read in memory, then
// as a file of a cache folder listed, looked up (which writes the body's
// copy, undone of its content coding) and deleted; the same bytes as the
// folder's index, and as bodies of each content coding.
#include "platform/wininet/EngineCache.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

using fuzzsupport::Check;

namespace {

QString root;

// Every file under `dir`, with its path.
QStringList filesUnder(const QString& dir) {
  QStringList files;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Start(false);
  root = fuzzsupport::ProfileDir() + QStringLiteral("/enginecache");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  EngineCacheEntry entry;
  const EngineEntryRead read = ReadEngineCacheEntry(bytes, entry);
  if (read == EngineEntryRead::Ok) {
    Check(!entry.url.isEmpty(), "an entry has an address");
    Check(entry.bodyOffset >= 24 && entry.bodySize >= 0 && entry.bodyOffset + entry.bodySize <= bytes.size(),
          "the body lies inside the file");
    EngineHeaderText(entry.rawHeaders);
  }
  ReadEngineCacheIndex(bytes);
  QByteArray decoded;
  for (const char* coding : {"gzip", "deflate", "br", ""})
    DecodeContentCoding(bytes, QLatin1String(coding), decoded);

  // The same bytes as the one entry of a cache folder.
  const QString folder = root + QStringLiteral("/Cache_Data");
  const QString copies = root + QStringLiteral("/copies");
  QDir(root).removeRecursively();
  QDir().mkpath(folder);
  QFile file(folder + QStringLiteral("/0123456789abcdef_0"));
  Check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(), "the entry file is written");
  file.close();
  int emptied = 0;
  EngineCacheSource source(folder, copies, [&] { ++emptied; });
  const std::vector<UrlCacheRecord> records = source.Records();
  Check(records.size() == (read == EngineEntryRead::Ok ? 1u : 0u),
        "a readable entry is listed, nothing else");
  if (!records.empty()) {
    const String url = records.front().url;
    Check(url == entry.url, "the listing reads what the reader reads", url);
    UrlCacheRecord found;
    Check(source.Find(url, found), "a listed address is found", url);
    for (const QString& path : filesUnder(root))
      Check(path.startsWith(folder + QLatin1Char('/')) || path == found.localFile,
            "nothing is written elsewhere", path);
    Check(source.Remove(url), "a listed address is removed", url);
    Check(emptied == 1 && filesUnder(root).isEmpty(), "removing the last entry leaves nothing", url);
  }
  return 0;
}
