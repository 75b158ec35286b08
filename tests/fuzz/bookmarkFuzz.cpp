// Any bytes as a bookmark file, imported into a fresh Favorites folder: the
// import writes nothing outside its target folder (no file beside it, no
// name that climbs out, no link followed out), and every file it leaves is
// a whole shortcut whose address reads back.
#include "EmbeddedWB/Source/ImportFavorites.h"
#include "platform/classlib/ClassLibrary.h"
#include "platform/classlib/Dialogs.h"
#include "platform/rtl/IniFiles.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using fuzzsupport::Check;

namespace {

TScriptedDialogService* dialogs = nullptr;

bool Inside(const QString& path, const QString& folder) {
  return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Start(true);
  InitializeClassLibrary();
  // Every refusal and report is answered without a window.
  dialogs = new TScriptedDialogService;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString root = fuzzsupport::ProfileDir() + QStringLiteral("/bookmarks");
  QDir(root).removeRecursively();
  QDir().mkpath(root + QStringLiteral("/in"));
  QDir().mkpath(root + QStringLiteral("/Favorites/Beside"));
  {
    QFile file(root + QStringLiteral("/in/book.htm"));
    Check(file.open(QIODevice::WriteOnly), "the input cannot be written");
    file.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  ImportFavorites::TImportFavorite importer(nullptr);
  importer.SetCurrentFilePath(root + QStringLiteral("/in"));
  importer.SetCurrentFileName(QStringLiteral("book.htm"));
  importer.SetFavoritesPath(root + QStringLiteral("/Favorites"));
  importer.SetShowSuccessMessage(false);
  importer.ImportFavorites();
  dialogs->Calls.clear();

  const QString target = root + QStringLiteral("/Favorites/Imported Bookmarks");
  for (QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
       it.hasNext();) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    if (path == root + QStringLiteral("/Favorites") || Inside(path, root + QStringLiteral("/in")) ||
        Inside(path, root + QStringLiteral("/Favorites/Beside")))
      continue;
    Check(Inside(path, target), "written outside the target folder:", path);
    Check(!info.isSymLink(), "a link was made:", path);
    if (info.isDir()) continue;
    Check(path.endsWith(QLatin1String(".url")), "a file that is no shortcut:", path);
    Check(info.size() > 0, "an empty shortcut:", path);
    const QString url = TIniFile(path).ReadString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"),
                                                  QStringLiteral("<none>"));
    Check(url != QLatin1String("<none>"), "a shortcut without its address:", path);
  }
  Check(QDir(root + QStringLiteral("/Favorites/Beside")).isEmpty(), "a file beside the target folder");
  return 0;
}
