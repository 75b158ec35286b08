// The real program, started as a child process with a profile and a home
// folder of its own: a secure page is shown, and the home folder stays
// empty, since the profile holds the engine's storage and its certificate
// store as well.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

#include "platform/shdocvw/TrustedCertificates.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestSupport.h"

namespace {

class ProgramHome : public apptest::AppTest {};

// Every file and folder below `dir`, relative to it.
QStringList Contents(const QString& dir) {
  QStringList names;
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) names << QDir(dir).relativeFilePath(it.next());
  return names;
}

TEST_F(ProgramHome, ARunOnASecurePageWritesNothingIntoTheHomeFolder) {
  testsupport::LoopbackServer server(testsupport::LoopbackServer::Https);
  server.page("/home.html", "<html><head><title>Home</title></head><body>home</body></html>");
  ASSERT_TRUE(server.start());
  // The child shares this test's profile: it finds the start page and the
  // trusted certificate there.
  ASSERT_TRUE(testsupport::writeFile(TrustedCertificatesDir() + "/home.pem", server.certificate().pem));
  setStartPage(server.url("/home.html"));

  QTemporaryDir home;
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("NOCTIVANE_PROGRAM_DIR", programDir());
  env.insert("NOCTIVANE_BENCH_EXIT_ON_COMPLETE", "1");
  env.insert("HOME", home.path());
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    env.remove(name);
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(NOCTIVANE_PROGRAM_DIR "/Noctivane"), {});
  ASSERT_TRUE(program.waitForStarted());
  const bool finished = program.waitForFinished(60000);
  if (!finished) program.kill();
  ASSERT_TRUE(finished) << program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitCode(), 0);
  const QByteArray out = program.readAllStandardOutput();
  EXPECT_TRUE(out.trimmed().endsWith(server.url("/home.html").toUtf8())) << out.toStdString();
  // The page itself was served: its certificate was checked and taken.
  EXPECT_GE(server.requestCount(), 1);

  EXPECT_EQ(Contents(home.path()), QStringList());
  // The engine's storage is in the profile's Engine folder.
  EXPECT_TRUE(QFileInfo::exists(testsupport::profileDir() + "/Engine/Cache"))
      << Contents(testsupport::profileDir() + "/Engine").join(' ').toStdString();
}

// Files below `dir` changed after `since`, leaving out `skip` (folders).
QStringList ChangedSince(const QString& dir, const QDateTime& since, const QStringList& skip) {
  QStringList changed;
  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (std::any_of(skip.begin(), skip.end(), [&](const QString& s) { return path.startsWith(s + '/'); }))
      continue;
    if (it.fileInfo().lastModified() > since) changed << path;
  }
  return changed;
}

// The files a process holds open (its sockets, pipes and anonymous memory
// left out).
QStringList OpenFiles(qint64 pid) {
  QStringList files;
  QDirIterator it(QStringLiteral("/proc/%1/fd").arg(pid), QDir::Files | QDir::System);
  while (it.hasNext()) {
    const QString target = QFileInfo(it.next()).symLinkTarget();
    if (target.startsWith('/')) files << target;
  }
  return files;
}

TEST_F(ProgramHome, ADrawingPageLeavesTheUsersOwnHomeAloneAndOpensNothingOutsideTheProfile) {
  testsupport::LoopbackServer server;
  server.page("/draw.html",
              "<html><head><title>Draw</title></head><body><canvas id=c width=300 height=200></canvas>"
              "<script>var g=document.getElementById('c').getContext('webgl')||"
              "document.getElementById('c').getContext('2d');"
              "if(g.clearColor){g.clearColor(0,0.5,1,1);g.clear(g.COLOR_BUFFER_BIT);}"
              "else{g.fillStyle='#08f';g.fillRect(0,0,300,200);}</script></body></html>");
  ASSERT_TRUE(server.start());
  setStartPage(server.url("/draw.html"));

  // The home folder of the password database, where libraries go when the
  // environment names no folder for them. The compiler cache beside it is
  // written by builds running at the same time and is not looked at; nor is
  // anything but the folders where libraries keep per-user files.
  const QString userHome = QFile::decodeName(getpwuid(getuid())->pw_dir);
  QTemporaryDir home;
  QFile marker(home.filePath("marker"));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  const QDateTime started = QFileInfo(marker.fileName()).lastModified();
  QThread::msleep(1100);  // file times count whole seconds on some file systems

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("NOCTIVANE_PROGRAM_DIR", programDir());
  env.insert("HOME", home.path());
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    env.remove(name);
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(NOCTIVANE_PROGRAM_DIR "/Noctivane"), {});
  ASSERT_TRUE(program.waitForStarted());
  // While the page loads and draws, every file the process holds open lies in
  // the profile, the given home or the system's own places.
  const QString profile = QDir(testsupport::profileDir()).canonicalPath();
  const QString tempHome = QDir(home.path()).canonicalPath();
  QStringList outside;
  for (int round = 0; round < 60 && server.requestCount("/draw.html") == 0; ++round) {
    for (const QString& file : OpenFiles(program.processId()))
      if (!file.startsWith(profile + '/') && !file.startsWith(tempHome + '/') &&
          file.startsWith(userHome + '/'))
        outside << file;
    program.waitForFinished(250);
  }
  ASSERT_GE(server.requestCount("/draw.html"), 1);
  for (int round = 0; round < 12; ++round) {  // the page draws
    for (const QString& file : OpenFiles(program.processId()))
      if (!file.startsWith(profile + '/') && !file.startsWith(tempHome + '/') &&
          file.startsWith(userHome + '/'))
        outside << file;
    program.waitForFinished(250);
  }
  program.terminate();
  if (!program.waitForFinished(20000)) program.kill();

  outside.removeDuplicates();
  EXPECT_EQ(outside, QStringList());
  QStringList skip{userHome + "/.cache/ccache"};
  QStringList changed;
  for (const char* place : {"/.cache", "/.config", "/.local", "/.pki"})
    changed << ChangedSince(userHome + place, started, skip);
  EXPECT_EQ(changed, QStringList());
  EXPECT_EQ(Contents(home.path()), QStringList{"marker"});
}

}  // namespace
