#include "platform/rtl/DesktopPrograms.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/rtl/Folders.h"
#include "platform/rtl/Log_p.h"

TDesktopProgramResult RunDesktopProgram(const String& program, const QStringList& args, int waitMs,
                                        int* exitCode) {
  const QProcessEnvironment env = DesktopEnvironment();
  std::vector<QByteArray> argStore{QFile::encodeName(program)};
  for (const String& a : args) argStore.push_back(a.toUtf8());
  std::vector<QByteArray> envStore;
  for (const String& entry : env.toStringList()) envStore.push_back(entry.toUtf8());
  std::vector<char*> argv, envp;
  for (QByteArray& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (QByteArray& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    qCDebug(lcRtl) << program << "did not start";
    return TDesktopProgramResult::NotStarted;
  }
  QElapsedTimer waited;
  waited.start();
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return TDesktopProgramResult::Failed;
    if (waited.elapsed() > waitMs) {
      std::thread([pid] {
        int ignored = 0;
        waitpid(pid, &ignored, 0);
      }).detach();
      return TDesktopProgramResult::StillRunning;
    }
    QThread::msleep(20);
  }
  if (!WIFEXITED(status)) return TDesktopProgramResult::Failed;
  if (exitCode) *exitCode = WEXITSTATUS(status);
  if (WEXITSTATUS(status) != 0) qCDebug(lcRtl) << program << "ended with" << WEXITSTATUS(status);
  return WEXITSTATUS(status) == 0 ? TDesktopProgramResult::Succeeded : TDesktopProgramResult::Failed;
}
