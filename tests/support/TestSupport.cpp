#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testsupport {

QString profileDir() { return qEnvironmentVariable("NOCTIVANE_PROFILE"); }

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

bool havePython() { return !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty(); }

QByteArray runPython(const char* script, const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput();
}

bool isChildRun() { return !qEnvironmentVariableIsEmpty("NOCTIVANE_TEST_CHILD"); }

void signalReady() {
  std::fputs("child ready\n", stdout);
  std::fflush(stdout);
}

bool runChildAndKill(const QString& testName, int delayMs) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("NOCTIVANE_TEST_CHILD"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testName});
  if (!child.waitForStarted(30000)) {
    ADD_FAILURE() << "the child " << testName.toStdString() << " did not start";
    return false;
  }
  QByteArray out;
  QDeadlineTimer deadline(60000);
  while (!out.contains("child ready\n")) {
    if (child.state() == QProcess::NotRunning || deadline.hasExpired()) {
      child.kill();
      child.waitForFinished(10000);
      ADD_FAILURE() << "the child " << testName.toStdString() << " did not get ready: " << out.toStdString()
                    << child.readAllStandardError().toStdString();
      return false;
    }
    child.waitForReadyRead(100);
    out += child.readAllStandardOutput();
  }
  if (delayMs > 0) QThread::msleep(delayMs);
  const bool stillRunning = child.state() == QProcess::Running;
  child.kill();
  child.waitForFinished(30000);
  if (!stillRunning) {
    ADD_FAILURE() << "the child " << testName.toStdString()
                  << " ended before it was killed: " << child.readAllStandardError().toStdString();
    return false;
  }
  return true;
}

namespace {

QMutex captureMutex;
QStringList capturedLines;
QtMessageHandler previousHandler = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (context.category != nullptr && qstrcmp(context.category, "noctivane.debugoutput") == 0) {
    QMutexLocker lock(&captureMutex);
    capturedLines << message;
  } else if (previousHandler != nullptr) {
    previousHandler(type, context, message);
  }
}

}  // namespace

DebugOutputCapture::DebugOutputCapture(bool enable) {
  {
    QMutexLocker lock(&captureMutex);
    capturedLines.clear();
  }
  if (enable) QLoggingCategory::setFilterRules(QStringLiteral("noctivane.debugoutput.debug=true"));
  previousHandler = qInstallMessageHandler(&captureHandler);
}

DebugOutputCapture::~DebugOutputCapture() {
  qInstallMessageHandler(previousHandler);
  previousHandler = nullptr;
  QLoggingCategory::setFilterRules(QString());
}

QStringList DebugOutputCapture::lines() const {
  QMutexLocker lock(&captureMutex);
  return capturedLines;
}

// ---------------------------------------------------------------- real input

namespace {
constexpr char kOnDisplayVariable[] = "NOCTIVANE_TEST_ON_DISPLAY";
constexpr int kDisplayRunTimeoutMs = 180000;

void RunXdotool(const QStringList& args) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), args);
  if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
    ADD_FAILURE() << "xdotool " << args.join(u' ').toStdString() << " failed";
  // What the X server did comes to the application through its queue.
  QThread::msleep(50);
  QCoreApplication::processEvents();
}
}  // namespace

DisplayRun RunOnDisplay() {
  if (qEnvironmentVariableIsSet(kOnDisplayVariable)) return DisplayRun::Here;
  const QString display = qEnvironmentVariable("NOCTIVANE_TEST_DISPLAY");
  if (display.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
    return DisplayRun::Unavailable;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kOnDisplayVariable), QStringLiteral("1"));
  env.insert(QStringLiteral("DISPLAY"), display);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=%1.%2")
                   .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
  const bool finished = child.waitForFinished(kDisplayRunTimeoutMs);
  if (!finished) child.kill();
  const QByteArray output = child.readAll();
  EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
      << "on display " << display.toStdString() << ":\n"
      << output.toStdString();
  return DisplayRun::Done;
}

void XClick(QPoint global, int button) {
  RunXdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
              QStringLiteral("click"), QString::number(button)});
}

void XClickLater(QPoint global, int button) {
  QProcess::startDetached(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(global.x()),
                           QString::number(global.y()), QStringLiteral("click"), QString::number(button)});
}

void XType(const QString& text) {
  RunXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

}  // namespace testsupport
