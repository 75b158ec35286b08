// Cache entries for files that already exist elsewhere: a downloaded file is
// entered in the cache under a second name instead of being written twice.
#include "platform/wininet/Log_p.h"
#include "platform/wininet/UrlCache.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

bool CacheCommitFile(const String& url, const String& file, const String& headers, const String& extension) {
  const QFileInfo source(NormalizePath(file));
  if (url.isEmpty() || !source.isFile()) return false;
  const std::u16string address = url.toStdU16String();
  const std::u16string ext = extension.toStdU16String();
  char16_t reserved[260] = {};
  if (!CreateUrlCacheEntryW(address.c_str(), DWORD(source.size()),
                            extension.isEmpty() ? nullptr : ext.c_str(), reserved, 0))
    return false;
  // The new name takes the reserved one's place in one step, so the cache
  // folder never holds a half-made file under an entry's name.
  const String target = String::fromUtf16(reserved);
  const String staging = target + QStringLiteral(".link");
  const QByteArray from = QFile::encodeName(source.absoluteFilePath());
  const QByteArray via = QFile::encodeName(staging);
  QFile::remove(staging);
  bool made = ::link(from.constData(), via.constData()) == 0;
  if (!made) {
    // Another file system (or one without links): the bytes are copied.
    qCDebug(lcWinInet) << "cache entry of" << url << "is a copy:" << strerror(errno);
    made = QFile::copy(source.absoluteFilePath(), staging);
  }
  if (!made || std::rename(via.constData(), QFile::encodeName(target).constData()) != 0) {
    QFile::remove(staging);
    QFile::remove(target);
    return false;
  }
  std::u16string head = headers.toStdU16String();
  const std::u16string local = target.toStdU16String();
  if (!CommitUrlCacheEntryW(address.c_str(), local.c_str(), FILETIME{}, FILETIME{}, NORMAL_CACHE_ENTRY,
                            head.data(), DWORD(head.size()), extension.isEmpty() ? nullptr : ext.c_str(),
                            nullptr)) {
    QFile::remove(target);
    return false;
  }
  return true;
}
