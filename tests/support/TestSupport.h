#pragma once
// Helpers shared by the test suites.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <iosfwd>

// Failure messages show strings as quoted text (found by argument lookup).
void PrintTo(const QString& s, std::ostream* os);

namespace testsupport {

// The temporary profile folder the test main created for this run.
QString profileDir();

// Runs the Qt event loop until `done` answers true or `timeoutMs` passes.
// Returns the last answer of `done`.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000);

// Writes bytes to a file, creating the folders on the way. Returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Whether python3 is there to read files back with its own parsers.
bool havePython();
// Runs a Python script with the arguments and answers what it printed; adds a
// test failure (and answers nothing) when it does not finish cleanly.
QByteArray runPython(const char* script, const QStringList& args);

// Child runs, for what a killed process leaves behind: a test starts
// another test of the same binary as a child process that shares this run's
// profile folder, and kills it. The child's test skips itself in a normal run.
bool isChildRun();
// In a child: tells the parent that the work it is to be killed in is under way.
void signalReady();
// Starts this binary running only `testName` as a child, waits until it
// signals that it is ready, lets it go on `delayMs` more and kills it with
// SIGKILL. Answers false (after adding a test failure) when the child ended
// or did not get ready on its own.
bool runChildAndKill(const QString& testName, int delayMs);

// Collects the lines written to the debugger output (OutputDebugStringW) while
// it lives; `enable` turns the quiet-by-default logging category on for that
// time. One capture at a time.
class DebugOutputCapture {
 public:
  explicit DebugOutputCapture(bool enable = true);
  ~DebugOutputCapture();
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;
  QStringList lines() const;
};

// Real input through an X server. A test of what happens between the window
// system, grabs and focus runs in a child process of its test binary on the
// display NOCTIVANE_TEST_DISPLAY names (scripts/test.sh starts one with a
// window manager), where xdotool makes the clicks and keys. Start such a
// test with NOCTIVANE_ON_DISPLAY(): in the parent it runs the child and takes
// its result, or skips the test when there is no display or no xdotool; in
// the child the test goes on.
enum class DisplayRun { Here, Done, Unavailable };
DisplayRun RunOnDisplay();
#define NOCTIVANE_ON_DISPLAY()                                                                      \
  switch (::testsupport::RunOnDisplay()) {                                                          \
    case ::testsupport::DisplayRun::Here: break;                                                    \
    case ::testsupport::DisplayRun::Done: return;                                                   \
    case ::testsupport::DisplayRun::Unavailable:                                                    \
      GTEST_SKIP() << "needs an X display in NOCTIVANE_TEST_DISPLAY and xdotool (scripts/test.sh)"; \
  }

// xdotool on the test's display: moves the pointer to a global point, then
// clicks `button` there (1 left, 3 right), or types `text`. Waits for the
// X server to have done it.
void XClick(QPoint global, int button = 1);
void XType(const QString& text);
// The same click without waiting, for a step inside a nested loop (an open
// menu) that the click itself ends.
void XClickLater(QPoint global, int button = 1);

}  // namespace testsupport
