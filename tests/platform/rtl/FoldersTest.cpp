// The profile's home: set up by the test main as by the program's main
// block, before any thread.
#include <gtest/gtest.h>

#include <QDir>

#include "platform/rtl/Folders.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(ProfileHome, EveryBaseFolderLiesInTheProfilesHomeAndDesktopProgramsGetTheUsersOwn) {
  const QString home = testsupport::profileDir() + "/Home";
  EXPECT_EQ(QDir::homePath(), home);
  // Named outright: a library that finds none of them asks the password
  // database for the home folder, which is the user's own.
  EXPECT_EQ(qEnvironmentVariable("XDG_CACHE_HOME"), home + "/.cache");
  EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME"), home + "/.config");
  EXPECT_EQ(qEnvironmentVariable("XDG_STATE_HOME"), home + "/.local/state");
  EXPECT_EQ(qEnvironmentVariable("XDG_DATA_HOME"), home + "/.local/share");
  EXPECT_TRUE(QDir(home + "/.cache").exists());

  // Programs of the desktop see the home and folders the user had.
  const QProcessEnvironment desktop = DesktopEnvironment();
  EXPECT_NE(desktop.value("HOME"), home);
  for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
    EXPECT_FALSE(desktop.value(QString::fromLatin1(name)).startsWith(home)) << name;

  // A variable set again since is passed on as it is now.
  const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/tmp/noctivane-chosen-config");
  EXPECT_EQ(DesktopEnvironment().value("XDG_CONFIG_HOME"), "/tmp/noctivane-chosen-config");
  qputenv("XDG_CONFIG_HOME", previous);
}

}  // namespace
