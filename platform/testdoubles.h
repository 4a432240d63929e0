#pragma once
// Test doubles of the platform seams. A test installs them with `TestSeams`
// (all at once, removed again when it goes out of scope).
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/seams.h"
#include "platform/urlopen.h"

namespace brq {

// A clock that stands still until a test moves it; Sleep moves it by the
// time asked for and lets queued events run once, without waiting.
// Its steady count moves with Sleep and Advance, and by `steadyStepMs` at
// every reading: by default a reading finds more time gone by than any paced
// work waits for, so every pass of paced work happens (as when each call let
// events through); a test of the pacing sets a small step, the time one
// record call takes, and `onSteady` to act at a moment of its walk.
class FakeClock : public Clock {
 public:
  explicit FakeClock(QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
  QDateTime Now() override;
  qint64 SteadyMs() override;
  void Sleep(int ms) override;
  void Set(const QDateTime& now) { now_ = now; }
  // Moves the time of day and the steady count on by `ms`.
  void Advance(int ms);
  int steadyStepMs = 1000;
  std::function<void(qint64)> onSteady;  // runs at each reading with the new count, when set
  qint64 sleptMs = 0;              // total time "slept"
  std::vector<int> sleeps;         // every Sleep in order
 private:
  QDateTime now_;
  qint64 steadyMs_ = 0;
};

// Records starts instead of starting; `fail` makes every start fail.
class RecordingLauncher : public ProcessLauncher {
 public:
  struct Start { QString program; QStringList arguments; };
  bool StartDetached(const QString& program, const QStringList& arguments) override;
  std::vector<Start> starts;
  bool fail = false;
  std::function<void()> onStart;  // runs inside each start, when set
};

// Thrown by `ThrowingProcessEnd::End` so that a test sees the end of the
// process as the end of the call it made.
struct ProgramEnded : std::runtime_error {
  explicit ProgramEnded(int code) : std::runtime_error("program ended"), exitCode(code) {}
  int exitCode;
};

class ThrowingProcessEnd : public ProcessEnd {
 public:
  [[noreturn]] void End(int exitCode) override;
  int ends = 0;
};

class MemoryClipboard : public Clipboard {
 public:
  void Clear() override { text.clear(); }
  void SetText(const QString& t) override { text = t; }
  QString Text() override { return text; }
  QString text;
};

// Real file operations, except for the real paths a test names.
class FaultyFileOps : public FileOps {
 public:
  bool Exists(const QString& p) override;
  bool DirExists(const QString& p) override;
  bool CanRead(const QString& p) override;
  bool Remove(const QString& p) override;
  bool CanWrite(const QString& p) override;
  bool Sync(int fd, const QString& p) override;        // records p in `synced`
  QSet<QString> unreadable, undeletable, unwritable, unsyncable;  // real paths
  QStringList synced;                                  // every flush, in order
};

// Answers boxes from a script, in order, and records what every box showed.
// An answer names the button (object name for MSFORM/QTFORM, text for the
// standard box) and may carry an action that runs while the box is open.
// A box that finds the script empty is answered with its last button (the
// close button of MSFORM and QTFORM, "Nej" of the standard box) and
// counted in `unexpected`.
class ScriptedBoxes : public BoxAnswerer {
 public:
  struct Reply { QString button; std::function<void(QWidget* box)> action; };
  QString Answer(QWidget* box, const BoxSeen& seen) override;
  ScriptedBoxes& Then(const QString& button, std::function<void(QWidget*)> action = {});
  std::deque<Reply> script;
  std::vector<BoxSeen> seen;
  int unexpected = 0;
};

// Installs every double for the lifetime of the object, and manual program
// timers (programtimer.h): no timer fires by itself while it lives.
struct TestSeams {
  TestSeams();
  ~TestSeams();
  TestSeams(const TestSeams&) = delete;
  TestSeams& operator=(const TestSeams&) = delete;
  FakeClock clock;
  RecordingLauncher launcher;
  ThrowingProcessEnd end;
  MemoryClipboard clipboard;
  FaultyFileOps files;
  ScriptedBoxes boxes;
  RecordingUrlOpener urls;
};

}  // namespace brq
