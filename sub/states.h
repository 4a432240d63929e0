#pragma once
// Busy, wait and event-suppression states, the pause, and the status-line
// hints of the main window (its Mf on Mb).
#include <QString>

#include "sub/globals.h"

class QPushButton;

namespace brq {

void EnterBusyMode();
void LeaveBusyMode();
void FocusExitButton();
void BeginWait();
void EndWait();
void RestoreStatusLine();
void MarkCaptionBusy();
void RestoreCaption();
void TakeSuppressEvents();
void ReleaseSuppressEvents();
void ForceSuppressEvents();
void ClearAbortFlags();

// Suppression taken by one caller and released by the same caller only.
// Returns true when this call set SuppressEvents (the caller then releases it).
bool TakeSuppressEventsHere();
void ReleaseSuppressEventsHere(bool taken);

// The same as a scope: SuppressEvents is 1 inside it and, when this scope set
// it, 0 again at its end; a suppression held by the caller stays held.
class SuppressEventsHere {
 public:
  SuppressEventsHere() : taken_(TakeSuppressEventsHere()) {}
  ~SuppressEventsHere() { ReleaseSuppressEventsHere(taken_); }
  SuppressEventsHere(const SuppressEventsHere&) = delete;
  SuppressEventsHere& operator=(const SuppressEventsHere&) = delete;

 private:
  bool taken_;
};

// Set by the record layer while an engine call is under way.
extern qint16 RecordCallInProgress;
// Set by the exit paths (hand-over, stop, end) once the program is leaving.
extern qint16 ProgramLeaving;
// May a timer tick (edit time-out, idle clocks) act now? Not while a modal box
// is open, a record call is under way or the program is leaving; the tick is
// then simply skipped and the count resumes afterwards.
bool TickMayRun();

// n below 10: n seconds; else n milliseconds. Events run meanwhile.
void Pause(int n);
// One pass of the event queue: what is pending runs (clicks, paints, timers).
void YieldToUi();
// The pass of long record work (every record call makes one): a full
// `YieldToUi` once `kEventPassMs` have gone by on the clock since the last
// pass, else nothing. A walk of thousands of records then pays for a few
// dozen passes a second, not one per call, and the window still sees a click
// on "&AvBryt" (which sets the abort flag the next record call checks) and
// draws its busy notice within that interval and one record call.
inline constexpr int kEventPassMs = 15;
void YieldToUiPaced();

inline const QString& WaitNotice() {
  static const QString text = QStringLiteral("Bara VÄNTA eller TRYCK eventuell AVBRYT-knapp!");
  return text;
}

// Waiting for the record server (engine.h, SetServerWaitHook). While a
// record call waits longer than kEventPassMs for the server (connecting to
// it, or its answer), the window's events run at that interval: it is
// drawn (in the middle of its start-up too), and its status line says
// ServerWaitNotice; what the status line showed comes back when the call
// returns. Meanwhile the window takes no input and no timer acts
// (ServerWaitInProgress, and RecordCallInProgress is 1), except its leave
// buttons: CmdExit and the window's cancel button (a click, Escape, a
// mnemonic). One of them gives the wait up at once: the call answers 20,
// and the button is pressed as soon as the record call is back, or, in a
// start-up, by the start-up when it ends (StartupUnderWay).
void InstallServerWait();  // by every program's start (StartRuntime)
extern qint16 ServerWaitInProgress;
// A leave button gave a wait up and is neither pressed yet nor taken back
// by the end of a start-up: meanwhile every wait for the server is given
// up at its first slice, and the record layer shows no message for a call
// that failed so (the rest of the step under way fails at once, silently).
extern qint16 LeaveAskedInWait;
// Presses the leave button that gave a wait up, unless the program is
// leaving already or a start-up is under way; clears LeaveAskedInWait.
void PressLeaveAskedInWait();
// A start-up is under way (RunStartup, the menu's own start-up): from its
// first step until it ends, whichever way it ends. While it is 1, a wait
// for the server enables the leave buttons the start-up holds disabled
// (the menu's, until it is ready), in yellow, and disables them again in
// their colour when the call returns: a start-up can always be left while
// it waits; and a leave asked in a wait is not pressed then, but made by
// the start-up. A start-up that is ready clears it and presses the leave
// asked (PressLeaveAskedInWait); one that failed or was given up ends with
// EndFailedStartup before it leaves.
extern qint16 StartupUnderWay;
// The end of a start-up that failed or was given up, before the program
// leaves: StartupUnderWay and LeaveAskedInWait 0, so that a wait for the
// server on the way out is an ordinary one (no leave button enabled for
// it, not given up at once). Returns the leave button that gave a wait of
// the start-up up (null: none): the start-up leaves as that button asked.
QPushButton* EndFailedStartup();
inline const QString& ServerWaitNotice() {
  static const QString text = QStringLiteral("Väntar på svar från DATABAS-servern!");
  return text;
}
// For the tests: the clock that bounds the waits for the record server
// (its connect bound, the remembered failure); null: the steady clock.
void SetServerWaitClock(qint64 (*steadyMs)());

// Status-line hints.
void ShowHint();  // common end: SavedStatusText shown as a hint
void HintEnterData(const QString& what);
void HintConfirmRecord(const QString& action, const QString& what);
void HintDeleteRecord(const QString& what);
void HintAbortFunction(const QString& what);
void HintHelpButton();
void HintMenuButton(const QString& system);
void HintReturnButton(const QString& program);
void HintCloseButton();
void HintSelectFromList(const QString& what);
void HintSelectFromListOrClick(const QString& what);
void HintIntervalFrom(const QString& what);
void HintIntervalTo(const QString& what);
void HintStartPrint(const QString& key);

}  // namespace brq
