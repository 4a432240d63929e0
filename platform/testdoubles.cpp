/*
 * Implements the test doubles: each records what production would have done and returns a
 * configured result, delegating to the production file operations where no fault is named.
 * TestSeams installs every double and manual timers on construction and restores production on
 * destruction, so a second live TestSeams would be undone by the first one's end.
 */
#include "platform/testdoubles.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QWidget>

#include "platform/programtimer.h"

namespace brq {

FakeClock::FakeClock(QDateTime now) : now_(std::move(now)) {}

QDateTime FakeClock::Now() { return now_; }

qint64 FakeClock::SteadyMs() {
  // The count moves before it is returned, so with the default step successive readings give 1000,
  // 2000 and so on.
  steadyMs_ += steadyStepMs;
  if (onSteady) onSteady(steadyMs_);
  return steadyMs_;
}

void FakeClock::Advance(int ms) {
  now_ = now_.addMSecs(ms);
  steadyMs_ += ms;
}

void FakeClock::Sleep(int ms) {
  if (ms > 0) {
    now_ = now_.addMSecs(ms);
    steadyMs_ += ms;
    sleptMs += ms;
  }
  // Non-positive requests are recorded but move no time; queued events run in every case.
  sleeps.push_back(ms);
  QCoreApplication::processEvents();
}

bool RecordingLauncher::StartDetached(const QString& program, const QStringList& arguments) {
  starts.push_back({program, arguments});
  if (onStart) onStart();
  return !fail;
}

void ThrowingProcessEnd::End(int exitCode) {
  ++ends;
  throw ProgramEnded(exitCode);
}

bool FaultyFileOps::Exists(const QString& p) { return ProductionFileOps().Exists(p); }
bool FaultyFileOps::DirExists(const QString& p) { return ProductionFileOps().DirExists(p); }
bool FaultyFileOps::CanRead(const QString& p) {
  return !unreadable.contains(p) && ProductionFileOps().CanRead(p);
}
bool FaultyFileOps::Remove(const QString& p) {
  // An undeletable path fails only while the file exists, so removing an absent one still succeeds
  // as in production.
  if (undeletable.contains(p) && ProductionFileOps().Exists(p)) return false;
  return ProductionFileOps().Remove(p);
}
bool FaultyFileOps::CanWrite(const QString& p) {
  return !unwritable.contains(p) && ProductionFileOps().CanWrite(p);
}

bool FaultyFileOps::Sync(int fd, const QString& p) {
  synced << p;
  return !unsyncable.contains(p) && FileOps::Sync(fd, p);
}

QString ScriptedBoxes::Answer(QWidget* box, const BoxSeen& s) {
  seen.push_back(s);
  if (script.empty()) {
    ++unexpected;
    // Unscripted boxes get their last listed button, or an empty string, which keeps the box
    // waiting, when it lists none.
    return s.buttons.isEmpty() ? QString() : s.buttons.last();
  }
  Reply r = std::move(script.front());
  script.pop_front();
  if (r.action) r.action(box);
  return r.button;
}

ScriptedBoxes& ScriptedBoxes::Then(const QString& button, std::function<void(QWidget*)> action) {
  script.push_back({button, std::move(action)});
  return *this;
}

TestSeams::TestSeams() {
  SetClock(&clock);
  SetLauncher(&launcher);
  SetProcessEnd(&end);
  SetClipboard(&clipboard);
  SetFileOps(&files);
  SetBoxAnswerer(&boxes);
  SetUrlOpener(&urls);
  SetManualTimers(true);
}

TestSeams::~TestSeams() {
  SetClock(nullptr);
  SetLauncher(nullptr);
  SetProcessEnd(nullptr);
  SetClipboard(nullptr);
  SetFileOps(nullptr);
  SetBoxAnswerer(nullptr);
  SetUrlOpener(nullptr);
  SetManualTimers(false);
}

}  // namespace brq
