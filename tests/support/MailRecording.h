#pragma once
// What the mail tests share: a hand-off that records the messages the mail
// system stores instead of giving them to a mail client, and Python's mail
// parser's reading of a stored message. For suites that link the mail layer.
#include "platform/mapi/Mapi.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace testsupport {

// Records each hand-off (file and flags) and answers `answer`; while held,
// a hand-off waits for Release. The previous hand-off is back afterwards.
class RecordingHandOff {
 public:
  explicit RecordingHandOff(ULONG answer = SUCCESS_SUCCESS) : answer_(answer) {
    previous_ = SetMailHandOff([this](const String& file, FLAGS flags) {
      std::unique_lock lock(mutex_);
      files_.push_back(file);
      flags_.push_back(flags);
      entered_ = true;
      released_.wait(lock, [this] { return !hold_; });
      return answer_.load();
    });
  }
  ~RecordingHandOff() {
    Release();
    SetMailHandOff(previous_);
  }
  RecordingHandOff(const RecordingHandOff&) = delete;
  RecordingHandOff& operator=(const RecordingHandOff&) = delete;

  void Hold() { hold_ = true; }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      hold_ = false;
    }
    released_.notify_all();
  }
  bool Entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  // The stored messages handed off so far, in order.
  std::vector<String> Files() {
    std::lock_guard lock(mutex_);
    return files_;
  }
  std::vector<FLAGS> Flags() {
    std::lock_guard lock(mutex_);
    return flags_;
  }

 private:
  std::atomic<ULONG> answer_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool hold_ = false;
  bool entered_ = false;
  std::vector<String> files_;
  std::vector<FLAGS> flags_;
  TMailHandOff previous_;
};

// A stored message as Python's mail parser reads it: the address and subject
// headers present, "body" (the plain text), "attachments" ([file name, text]
// pairs) and "defects" (the parser's complaints).
inline QJsonObject parseMail(const String& file) {
  const char* script = R"PY(
import sys, json, email
from email import policy
msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)
out = {h: str(msg[h]) for h in ('From', 'To', 'Cc', 'Bcc', 'Subject', 'Disposition-Notification-To') if msg[h] is not None}
body = msg.get_body(preferencelist=('plain',))
out['body'] = body.get_content() if body is not None else None
out['attachments'] = [[a.get_filename(), a.get_payload(decode=True).decode('utf-8', 'replace')] for a in msg.iter_attachments()]
out['defects'] = [type(d).__name__ for d in msg.defects]
print(json.dumps(out))
)PY";
  return QJsonDocument::fromJson(runPython(script, {file})).object();
}

// A temporary desktop for the real xdg-email: its own HOME, XDG_CONFIG_HOME
// and XDG_DATA_HOME, no desktop environment named, and, unless made without
// a client, a stand-in mail client registered for mailto addresses. The
// client records the arguments it was started with and copies each
// attachment of the mailto address as it finds it. The environment is back
// as before when the object goes.
class StandInMailDesktop {
 public:
  explicit StandInMailDesktop(bool withClient = true) {
    const QString root = dir_.path();
    for (const char* name : kVariables)
      saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    QDir().mkpath(root + "/config");
    QDir().mkpath(root + "/data/applications");
    QDir().mkpath(root + "/received/attachments");
    if (withClient) {
      writeFile(root + "/client.py", QByteArray(R"PY(#!/usr/bin/env python3
import sys, json, os, shutil, urllib.parse
out, args = sys.argv[1], sys.argv[2:]
for a in args:
    if a.startswith('mailto:'):
        for k, v in urllib.parse.parse_qsl(urllib.parse.urlsplit(a).query, keep_blank_values=True):
            if k == 'attach':
                path = v[7:] if v.startswith('file://') else v
                shutil.copy(path, os.path.join(out, 'attachments', os.path.basename(path)))
with open(os.path.join(out, 'args.tmp'), 'w') as f:
    json.dump(args, f)
os.rename(os.path.join(out, 'args.tmp'), os.path.join(out, 'args.json'))
)PY"));
      QFile::setPermissions(root + "/client.py", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      writeFile(root + "/data/applications/standin-mail.desktop",
                ("[Desktop Entry]\nType=Application\nName=Stand-in mail\nExec=" + root + "/client.py " +
                 root + "/received %u\nMimeType=x-scheme-handler/mailto;\n")
                    .toUtf8());
      writeFile(root + "/config/mimeapps.list",
                "[Default Applications]\nx-scheme-handler/mailto=standin-mail.desktop\n");
    }
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root + "/data"));
    // xdg-open asks for a display before it looks for a handler of an address.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("DISPLAY", ":99");
    qputenv("BROWSER", "false");
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "MAILER", "WAYLAND_DISPLAY"})
      qunsetenv(name);
  }
  ~StandInMailDesktop() {
    for (const Saved& v : saved_) {
      if (v.wasSet)
        qputenv(v.name, v.value);
      else
        qunsetenv(v.name);
    }
  }
  StandInMailDesktop(const StandInMailDesktop&) = delete;
  StandInMailDesktop& operator=(const StandInMailDesktop&) = delete;

  // The client's arguments once it has run (empty before).
  QStringList Arguments() const {
    QStringList args;
    for (const QJsonValue& v : QJsonDocument::fromJson(readFile(dir_.path() + "/received/args.json")).array())
      args << v.toString();
    return args;
  }
  // The bytes of an attachment the client found, by file name.
  QByteArray Attachment(const QString& name) const {
    return readFile(dir_.path() + "/received/attachments/" + name);
  }

 private:
  static constexpr const char* kVariables[] = {
      "HOME",    "XDG_CONFIG_HOME",     "XDG_DATA_HOME",   "XDG_DATA_DIRS",    "DISPLAY",
      "BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
      "MAILER",  "WAYLAND_DISPLAY"};
  struct Saved {
    const char* name;
    bool wasSet;
    QByteArray value;
  };
  QTemporaryDir dir_;
  std::vector<Saved> saved_;
};

}  // namespace testsupport
