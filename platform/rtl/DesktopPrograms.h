#pragma once
// Starting programs of the user's desktop (the mail client's launcher, the
// opener of a file) and learning whether they did their part.
#include "platform/rtl/SysUtils.h"

#include <QStringList>

// What a desktop program answered.
enum class TDesktopProgramResult {
  Succeeded,     // it exited with 0
  StillRunning,  // it was still running when the wait ended (it runs on)
  Failed,        // it exited with another code or was killed
  NotStarted,    // it could not be started
};

// Starts `program` with `args` in the desktop's environment
// (DesktopEnvironment()), its input and output on /dev/null, and waits up to
// `waitMs` for it to end. A program still running then is left to run and is
// reaped when it ends. `exitCode` receives the exit code of one that ended.
TDesktopProgramResult RunDesktopProgram(const String& program, const QStringList& args, int waitMs,
                                        int* exitCode = nullptr);
