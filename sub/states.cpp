/*
 * Keeps the main window's busy, wait and event-suppression state in shared globals (BusyMode,
 * WaitPending, SuppressEvents, SuppressEventsTaken, AbortFlag, IdleTicks, GridRowsCleared) and
 * mirrors it on the exit button, status line and caption. Most steps end in YieldToUi, one pass of
 * the Qt event queue, which YieldToUiPaced limits to one per kEventPassMs. For a wait on the
 * record server, ServerWaitPass (hooked into the engine by InstallServerWait) sets up a scene on
 * its first slice, yields on every slice and puts the scene back on the Ended slice. A leave press
 * caught by the scene's event filter makes the later slices give the wait up, and
 * PressLeaveAskedInWait later replays that press. The hint functions store a text in
 * SavedStatusText and show it.
 */
#include "sub/states.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QShortcutEvent>
#include <chrono>
#include <exception>
#include <vector>

#include "engine/engine.h"
#include "platform/boxwait.h"
#include "platform/colours.h"
#include "platform/painthold.h"
#include "platform/seams.h"
#include "sub/mainwindow.h"

namespace brq {
namespace {

// Enabled shows light yellow and disabled shows grey; without a window or a CmdExit nothing
// changes.
void SetExitButton(bool enabled) {
  MainWindow* w = Master();
  if (!w || !w->CmdExit) return;
  w->CmdExit->setEnabled(enabled);
  SetBackColour(w->CmdExit, enabled ? colour::LightYellow : colour::Grey);
}

// Text and fore colour go on Mf and the frame colour on Mb; a missing widget only skips its own
// part.
void SetStatusLine(const QString& text, std::uint32_t fore, std::uint32_t frame) {
  MainWindow* w = Master();
  if (!w) return;
  if (w->Mf) {
    w->Mf->setText(text);
    SetForeColour(w->Mf, fore);
  }
  if (w->Mb) SetBackColour(w->Mb, frame);
}

// Gives an empty string without a window or Mf, so BeginWait can save an empty text.
QString StatusLineText() {
  MainWindow* w = Master();
  return (w && w->Mf) ? w->Mf->text() : QString();
}

void SetCaption(const QString& caption) {
  if (MainWindow* w = Master()) w->Window()->setWindowTitle(caption);
}

}  // namespace

void EnterBusyMode() {
  SetExitButton(false);
  InactiveFieldColour = colour::LightYellow;
  // SuppressEventsTaken is set to 1 before ForceSuppressEvents, so a later ReleaseSuppressEvents
  // (through EndWait and RestoreCaption) finds both at 1 and lifts the suppression.
  SuppressEventsTaken = 1;
  WaitPending = 0;
  IdleTicks = 0;
  BusyMode = 1;
  ForceSuppressEvents();
}

void LeaveBusyMode() {
  SetExitButton(true);
  InactiveFieldColour = colour::LightGrey;
  // Clears SuppressEvents directly, so the ReleaseSuppressEvents that EndWait reaches finds it at
  // 0 and leaves SuppressEventsTaken as it stands.
  AbortFlag = 1;
  SuppressEvents = 0;
  IdleTicks = 0;
  GridRowsCleared = 0;
  EndWait();
}

void FocusExitButton() {
  IdleTicks = 0;
  BusyMode = 0;
  SetExitButton(true);
  SuppressEvents = 0;
  // CmdExit gets the focus only if it exists; the yield that follows lets the focus change be
  // processed.
  if (MainWindow* w = Master(); w && w->CmdExit) w->CmdExit->setFocus(Qt::OtherFocusReason);
  YieldToUi();
}

void BeginWait() {
  SetExitButton(false);
  // The text is saved only on the first call of a wait. With the status line at "X", two BeginWait
  // calls in a row keep "X" saved instead of the wait notice.
  if (WaitPending == 0) {
    WaitPending = 1;
    SavedStatusText = StatusLineText();
  }
  SetStatusLine(WaitNotice(), colour::Black, colour::Yellow);
  MarkCaptionBusy();
}

void EndWait() {
  SetExitButton(true);
  RestoreCaption();
  // WaitPending is cleared before RestoreStatusLine, so the saved text comes back instead of the
  // notice being shown again.
  WaitPending = 0;
  RestoreStatusLine();
}

void RestoreStatusLine() {
  if (WaitPending == 1) {
    // The wait notice goes back on top; the text saved under it stays saved.
    BeginWait();
    return;
  }
  // The saved text is shown in navy on light yellow, and the idle count starts again.
  SetStatusLine(SavedStatusText, colour::Navy, colour::LightYellow);
  IdleTicks = 0;
  YieldToUi();
}

void MarkCaptionBusy() {
  // While busy, the caption is the base caption, the separator and "!".
  SetCaption(BaseCaption + DotSeparator + QStringLiteral("!"));
  TakeSuppressEvents();
}

void RestoreCaption() {
  SetCaption(BaseCaption);
  ReleaseSuppressEvents();
}

// SuppressEventsTaken is set only when this call takes a free suppression. A suppression set by
// ForceSuppressEvents alone (Taken 0) therefore survives ReleaseSuppressEvents.
void TakeSuppressEvents() {
  if (SuppressEvents == 0) {
    SuppressEvents = 1;
    SuppressEventsTaken = 1;
  }
  // The abort flags are cleared even when the suppression was already held.
  ClearAbortFlags();
}

void ReleaseSuppressEvents() {
  if (SuppressEvents == 1 && SuppressEventsTaken == 1) {
    SuppressEvents = 0;
    SuppressEventsTaken = 0;
  }
  // The yield runs whether or not the suppression was released.
  YieldToUi();
}

void ForceSuppressEvents() {
  SuppressEvents = 1;
  ClearAbortFlags();
}

void ClearAbortFlags() {
  AbortFlag = 0;
  IdleTicks = 0;
  GridRowsCleared = 0;
  YieldToUi();
}

qint16 RecordCallInProgress = 0;
qint16 ProgramLeaving = 0;

// UnloadAllowed must also be 0 before a tick may act.
bool TickMayRun() { return !BoxIsOpen() && RecordCallInProgress == 0 && ProgramLeaving == 0 && UnloadAllowed == 0; }

// SuppressEventsTaken is left untouched, so these calls do not affect the Take/Release pair above.
// A nested caller gets false and leaves the outer suppression in place.
bool TakeSuppressEventsHere() {
  if (SuppressEvents != 0) return false;
  SuppressEvents = 1;
  return true;
}

void ReleaseSuppressEventsHere(bool taken) {
  if (taken) SuppressEvents = 0;
}

void Pause(int n) {
  YieldToUi();
  // For example, 3 gives 3000 ms while 10 and 250 are taken as milliseconds. One event pass runs
  // before the sleep and another after it.
  TheClock().Sleep(n < 10 ? n * 1000 : n);
  QCoreApplication::processEvents();
}

namespace {
// Shared by both yields, so a plain YieldToUi also starts the paced interval again.
qint64 lastEventPassMs = 0;
bool eventPassMade = false;

void EventPass(qint64 now) {
  lastEventPassMs = now;
  eventPassMade = true;
  try {
    // Exceptions derived from std::exception that leave an event handler are swallowed here; other
    // exceptions propagate.
    QCoreApplication::processEvents();
  } catch (const std::exception&) {
  }
}
}  // namespace

void YieldToUi() { EventPass(TheClock().SteadyMs()); }

void YieldToUiPaced() {
  const qint64 now = TheClock().SteadyMs();
  // A count below the last pass's is another clock (a test's clock installed
  // or removed): the pass is made and the interval starts from it.
  if (eventPassMade && now >= lastEventPassMs && now - lastEventPassMs < kEventPassMs) return;
  EventPass(now);
}

// ---------------------------------------------------- the record server waited for

qint16 ServerWaitInProgress = 0;
qint16 LeaveAskedInWait = 0;
qint16 StartupUnderWay = 0;

namespace {

// Null means the steady clock in milliseconds; SetServerWaitClock installs another clock.
qint64 (*serverWaitClock)() = nullptr;
std::int64_t ServerWaitNow() {
  if (serverWaitClock) return serverWaitClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The leave button that gave the wait up.
QPointer<QPushButton> askedLeave;

// A button the user may leave by now.
bool MayPress(const QPushButton* b) { return b && b->isVisible() && b->isEnabled(); }

// The window's input while the server is waited for: none of it reaches the
// window, except that a leave button pressed gives the wait up.
class LeaveWatch : public QObject {
 public:
  // Returning true swallows the event. Only events for widgets in the main window, or for
  // shortcuts owned by such widgets, are judged; everything else passes.
  bool eventFilter(QObject* watched, QEvent* event) override {
    MainWindow* w = Master();
    if (!w) return false;
    QWidget* window = w->Window();
    QWidget* widget = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
    auto* shortcut = qobject_cast<QShortcut*>(watched);
    QWidget* shortcutOwner = shortcut ? qobject_cast<QWidget*>(shortcut->parent()) : nullptr;
    const bool ours = (widget && widget->window() == window) || (shortcutOwner && shortcutOwner->window() == window);
    if (!ours) return false;
    QPushButton* leave = LeaveButton(widget);
    switch (event->type()) {
      // A press only records which leave button was hit (null for any other widget).
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        pressed_ = leave;
        return true;
      case QEvent::MouseButtonRelease:
        // Counts only when the release lands inside the same leave button that took the press, as
        // with a normal click.
        if (leave && leave == pressed_ &&
            leave->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
          Leave(leave);
        pressed_ = nullptr;
        return true;
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
          // Escape picks the cancel button when it can be pressed, else CmdExit; Leave then
          // ignores CmdExit too if it cannot be pressed.
          Leave(MayPress(w->CancelButton) ? w->CancelButton : w->CmdExit);
        } else if (leave && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
          Leave(leave);
        }
        return true;
      }
      case QEvent::Shortcut:
        // A leave button's mnemonic, or the window's Escape.
        if (leave) {
          Leave(leave);
        } else if (shortcut && static_cast<QShortcutEvent*>(event)->key() == QKeySequence(Qt::Key_Escape)) {
          Leave(MayPress(w->CancelButton) ? w->CancelButton : w->CmdExit);
        }
        return true;
      // These input kinds are swallowed. The default case lets paints, timers and other events
      // through, so the window still draws.
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::InputMethod:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      default:
        return false;
    }
  }

 private:
  // The leave button `widget` is (or lies on), when it may be pressed now.
  static QPushButton* LeaveButton(QWidget* widget) {
    // CmdExit is checked before CancelButton. The widget counts when it is the button or lies
    // inside it.
    MainWindow* w = Master();
    for (QPushButton* b : {w->CmdExit, w->CancelButton}) {
      if (widget && MayPress(b) && (widget == b || b->isAncestorOf(widget))) return b;
    }
    return nullptr;
  }
  static void Leave(QPushButton* button) {
    // Only the first leave of a wait counts; later presses are ignored until LeaveAskedInWait is
    // cleared.
    if (!MayPress(button) || LeaveAskedInWait) return;
    LeaveAskedInWait = 1;
    askedLeave = button;
  }
  // A QPointer, so a button deleted between press and release reads as null.
  QPointer<QPushButton> pressed_;
};

// A leave button a start-up held disabled, enabled for the wait.
struct HeldLeave {
  QPointer<QPushButton> button;
  // The button's back colour before it was enabled for the wait.
  std::uint32_t colour = 0;
};

// What the wait changed, to be put back when the call returns.
struct ServerWaitScene {
  // The caller's RecordCallInProgress, put back when the wait ends.
  qint16 recordCall = 0;
  QString text;
  std::uint32_t fore = 0, frame = 0;
  bool statusLine = false;
  LeaveWatch* watch = nullptr;
  std::vector<HeldLeave> held;
};
// A single scene, with ServerWaitInProgress making sure it is set up once and taken down once.
ServerWaitScene scene;

// A start-up can always be left while it waits (a start-up given up leaves
// anyway): its leave buttons are pressable for the wait.
void FreeHeldLeaves(MainWindow* w) {
  if (!StartupUnderWay || !w) return;
  for (QPushButton* b : {w->CmdExit, w->CancelButton}) {
    // Only buttons that are visible but disabled are freed and remembered; enabled buttons are
    // left as they are.
    if (!b || !b->isVisible() || b->isEnabled()) continue;
    scene.held.push_back({b, BackColourOf(b)});
    b->setEnabled(true);
    SetBackColour(b, colour::LightYellow);
  }
}

void HoldLeavesAgain() {
  for (const HeldLeave& h : scene.held) {
    // Buttons deleted during the wait are skipped, and the list is emptied so the next wait starts
    // clean.
    if (!h.button) continue;
    h.button->setEnabled(false);
    SetBackColour(h.button, h.colour);
  }
  scene.held.clear();
}

void BeginServerWait() {
  ServerWaitInProgress = 1;
  scene.recordCall = RecordCallInProgress;
  // Forced to 1 so that TickMayRun refuses ticks during the wait.
  RecordCallInProgress = 1;
  MainWindow* w = Master();
  // The status line is saved and replaced only when both Mf and Mb exist.
  scene.statusLine = w && w->Mf && w->Mb;
  if (scene.statusLine) {
    scene.text = w->Mf->text();
    scene.fore = ForeColourOf(w->Mf);
    scene.frame = BackColourOf(w->Mb);
    SetStatusLine(ServerWaitNotice(), colour::Black, colour::Yellow);
  }
  FreeHeldLeaves(w);
  // The window is drawn as it stands, also in the middle of its start-up.
  PaintHold::ReleaseAll();
  scene.watch = new LeaveWatch;
  // Installed on the application, so it sees the events of every object before they are delivered.
  QCoreApplication::instance()->installEventFilter(scene.watch);
}

void EndServerWait() {
  delete scene.watch;  // its filter goes with it
  scene.watch = nullptr;
  HoldLeavesAgain();
  MainWindow* w = Master();
  // Restored only if it was saved and both widgets still exist.
  if (scene.statusLine && w && w->Mf && w->Mb) SetStatusLine(scene.text, scene.fore, scene.frame);
  scene.statusLine = false;
  RecordCallInProgress = scene.recordCall;
  ServerWaitInProgress = 0;
  // The leave asked for is pressed once the record call is back.
  if (LeaveAskedInWait) QMetaObject::invokeMethod(QCoreApplication::instance(), &PressLeaveAskedInWait, Qt::QueuedConnection);
}

// The Ended slice always returns true. Any other slice sets up the scene on first use, yields
// once, and returns false once a leave has been asked, which tells the engine to give up.
bool ServerWaitPass(ServerWait state) {
  if (state == ServerWait::Ended) {
    if (ServerWaitInProgress) EndServerWait();
    return true;
  }
  if (!ServerWaitInProgress) BeginServerWait();
  YieldToUi();
  return LeaveAskedInWait == 0;
}

}  // namespace

void SetServerWaitClock(qint64 (*steadyMs)()) { serverWaitClock = steadyMs; }

void InstallServerWait() {
  // Slices come every kEventPassMs (15 ms), timed by ServerWaitNow.
  SetServerWaitHook(&ServerWaitPass, std::chrono::milliseconds(kEventPassMs), &ServerWaitNow);
}

QPushButton* EndFailedStartup() {
  StartupUnderWay = 0;
  // Null when no leave was asked or the button has since been deleted.
  QPushButton* asked = LeaveAskedInWait ? askedLeave.data() : nullptr;
  LeaveAskedInWait = 0;
  askedLeave = nullptr;
  return asked;
}

void PressLeaveAskedInWait() {
  if (!LeaveAskedInWait || StartupUnderWay) return;
  LeaveAskedInWait = 0;
  // The globals are cleared before the click, so a wait that the click itself starts has no leave
  // pending.
  QPointer<QPushButton> button = askedLeave;
  askedLeave = nullptr;
  // A leave is dropped while the program is already leaving or when the button can no longer be
  // pressed.
  if (ProgramLeaving == 0 && MayPress(button)) button->click();
}

// ------------------------------------------------------------------- hints

void ShowHint() {
  // Clears WaitPending so that RestoreStatusLine shows the hint rather than the wait notice.
  if (WaitPending == 1) WaitPending = 0;
  RestoreStatusLine();
}

namespace {
void Hint(const QString& text) {
  // Overwrites the saved text, so a later EndWait brings back this hint.
  SavedStatusText = text;
  ShowHint();
}
}  // namespace

void HintEnterData(const QString& what) {
  Hint(QStringLiteral("Ange ") + what + QStringLiteral(" för NYSKAPA eller ÄNDRA avsedd DATABAS-post!"));
}
void HintConfirmRecord(const QString& action, const QString& what) {
  Hint(QStringLiteral("Tryck [OK] för ") + action + QStringLiteral(" aktuell ") + what + QStringLiteral("-post!"));
}
void HintDeleteRecord(const QString& what) {
  Hint(QStringLiteral("Tryck [TABORT] för BORTTAG aktuell ") + what + QStringLiteral("-post!"));
}
void HintAbortFunction(const QString& what) {
  Hint(QStringLiteral("Tryck [AVBRYT] för AVSLUTA pågående ") + what + QStringLiteral("-funktion!"));
}
void HintHelpButton() { Hint(QStringLiteral("Tryck [ ! ] för VISA avsedda HJÄLP-text!")); }
void HintMenuButton(const QString& system) {
  Hint(QStringLiteral("Tryck [MENYN] för ANROP av ") + system + QStringLiteral("-menyn!"));
}
void HintReturnButton(const QString& program) {
  Hint(QStringLiteral("Tryck [ÅTER] för ANROP av ") + program + QStringLiteral("-programmet!"));
}
void HintCloseButton() { Hint(QStringLiteral("Tryck [STÄNG] för AVSLUTA programmet!")); }
void HintSelectFromList(const QString& what) {
  Hint(QStringLiteral("Välj ") + what + QStringLiteral(" med [UPP]/[NER] och [ENTER] accepterar!"));
}
void HintSelectFromListOrClick(const QString& what) {
  Hint(QStringLiteral("Välj ") + what + QStringLiteral(" med [UPP]/[NER] och [DUBBELKLICK] eller [ENTER] accepterar!"));
}
void HintIntervalFrom(const QString& what) {
  Hint(QStringLiteral("Ange ") + what + QStringLiteral(" som FRÅN och MED för INTER-vallet!"));
}
void HintIntervalTo(const QString& what) {
  Hint(QStringLiteral("Ange ") + what + QStringLiteral(" som TILL och MED för INTER-vallet!"));
}
void HintStartPrint(const QString& key) {
  // The key is placed between the brackets, for example "[F5]".
  Hint(QStringLiteral("Tryck [") + key + QStringLiteral("] för START av INITIERAD utskrift!"));
}

}  // namespace brq
