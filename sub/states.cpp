#include "sub/states.h"

#include <QCoreApplication>
#include <exception>

#include "platform/boxwait.h"
#include "platform/colours.h"
#include "platform/seams.h"
#include "sub/mainwindow.h"

namespace brq {
namespace {

void SetExitButton(bool enabled) {
  MainWindow* w = Master();
  if (!w || !w->CmdExit) return;
  w->CmdExit->setEnabled(enabled);
  SetBackColour(w->CmdExit, enabled ? colour::LightYellow : colour::Grey);
}

void SetStatusLine(const QString& text, std::uint32_t fore, std::uint32_t frame) {
  MainWindow* w = Master();
  if (!w) return;
  if (w->Mf) {
    w->Mf->setText(text);
    SetForeColour(w->Mf, fore);
  }
  if (w->Mb) SetBackColour(w->Mb, frame);
}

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
  SuppressEventsTaken = 1;
  WaitPending = 0;
  IdleTicks = 0;
  BusyMode = 1;
  ForceSuppressEvents();
}

void LeaveBusyMode() {
  SetExitButton(true);
  InactiveFieldColour = colour::LightGrey;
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
  if (MainWindow* w = Master(); w && w->CmdExit) w->CmdExit->setFocus(Qt::OtherFocusReason);
  YieldToUi();
}

void BeginWait() {
  SetExitButton(false);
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
  WaitPending = 0;
  RestoreStatusLine();
}

void RestoreStatusLine() {
  if (WaitPending == 1) {
    // The wait notice goes back on top; the text saved under it stays saved.
    BeginWait();
    return;
  }
  SetStatusLine(SavedStatusText, colour::Navy, colour::LightYellow);
  IdleTicks = 0;
  YieldToUi();
}

void MarkCaptionBusy() {
  SetCaption(BaseCaption + DotSeparator + QStringLiteral("!"));
  TakeSuppressEvents();
}

void RestoreCaption() {
  SetCaption(BaseCaption);
  ReleaseSuppressEvents();
}

void TakeSuppressEvents() {
  if (SuppressEvents == 0) {
    SuppressEvents = 1;
    SuppressEventsTaken = 1;
  }
  ClearAbortFlags();
}

void ReleaseSuppressEvents() {
  if (SuppressEvents == 1 && SuppressEventsTaken == 1) {
    SuppressEvents = 0;
    SuppressEventsTaken = 0;
  }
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

bool TickMayRun() { return !BoxIsOpen() && RecordCallInProgress == 0 && ProgramLeaving == 0 && UnloadAllowed == 0; }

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
  TheClock().Sleep(n < 10 ? n * 1000 : n);
  QCoreApplication::processEvents();
}

namespace {
qint64 lastEventPassMs = 0;
bool eventPassMade = false;

void EventPass(qint64 now) {
  lastEventPassMs = now;
  eventPassMade = true;
  try {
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

void ShowHint() {
  if (WaitPending == 1) WaitPending = 0;
  RestoreStatusLine();
}

namespace {
void Hint(const QString& text) {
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
  Hint(QStringLiteral("Tryck [") + key + QStringLiteral("] för START av INITIERAD utskrift!"));
}

}  // namespace brq
