#include "platform/rtl/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

namespace {

String cleanDir(const String& dir) { return QDir::cleanPath(NormalizePath(dir)); }

}  // namespace

String ProgramDir() {
  const String overridden = qEnvironmentVariable("NOCTIVANE_PROGRAM_DIR");
  if (!overridden.isEmpty()) return cleanDir(overridden);
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  // Before the application object exists, ask the kernel where we run from.
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

String ProfileDir() {
  String dir = qEnvironmentVariable("NOCTIVANE_PROFILE");
  if (dir.isEmpty()) {
    const String dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    dir = dataHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share/noctivane")
                             : dataHome + QStringLiteral("/noctivane");
  }
  dir = cleanDir(dir);
  ForceDirectories(dir);
  return dir;
}

namespace {

// The variables KeepHomeInsideProfile changed, with their values before.
struct SavedVariable {
  const char* name;
  bool wasSet;
  QByteArray value;
  QByteArray setTo;
};
QList<SavedVariable>& savedDesktopVariables() {
  static QList<SavedVariable> saved;
  return saved;
}

void setKeepingOld(const char* name, const QByteArray& value) {
  savedDesktopVariables().append({name, qEnvironmentVariableIsSet(name), qgetenv(name), value});
  qputenv(name, value);
}

}  // namespace

void KeepHomeInsideProfile() {
  if (qEnvironmentVariableIsEmpty("NOCTIVANE_PROFILE")) return;
  if (!savedDesktopVariables().isEmpty()) return;  // once per process
  const String home = ProfileDir() + QStringLiteral("/Home");
  ForceDirectories(home);
  setKeepingOld("HOME", QFile::encodeName(home));
  // Libraries that find no base folder in the environment take the home
  // folder from the password database, not from HOME (the graphics driver's
  // shader cache does), so every base folder is named outright, inside the
  // profile's home.
  const struct {
    const char* name;
    const char* underHome;
  } bases[] = {{"XDG_DATA_HOME", "/.local/share"},
               {"XDG_CONFIG_HOME", "/.config"},
               {"XDG_CACHE_HOME", "/.cache"},
               {"XDG_STATE_HOME", "/.local/state"}};
  for (const auto& base : bases) {
    const String inside = home + QString::fromLatin1(base.underHome);
    ForceDirectories(inside);
    setKeepingOld(base.name, QFile::encodeName(inside));
  }
}

QProcessEnvironment DesktopEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const SavedVariable& v : savedDesktopVariables()) {
    // A variable changed again since is the newer word.
    if (qgetenv(v.name) != v.setTo) continue;
    const String name = QString::fromLatin1(v.name);
    if (v.wasSet)
      env.insert(name, QFile::decodeName(v.value));
    else
      env.remove(name);
  }
  return env;
}

String ProgramFileForWriting(const String& name) {
  // Files are replaced through a temporary file and a rename, so it is the
  // folder, not the file, that has to be writable.
  const String programDir = ProgramDir();
  const QFileInfo folder(programDir);
  if (folder.isDir() && folder.isWritable()) return programDir + QLatin1Char('/') + name;
  return ProfileDir() + QLatin1Char('/') + name;
}
