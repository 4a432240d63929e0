/*
 * Sets up the run-time state a program starts with and drives its start-up. RunStartup calls
 * StartRuntime, which resets the globals through InitGlobals, closes the main window to input,
 * captions it, centres it and shows it. RunStartup then reads the disk units and link area and
 * runs the plan's own steps while the result stays at 0 or below. A failed start leaves through
 * the window's CmdExit_Click; a successful one runs `finish`, lets events through and tells the
 * window. RunProgramFile starts another installed program, and TerminateProgram ends the process
 * without returning.
 */
#include "sub/autoload.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

#include "platform/colours.h"
#include "platform/launch.h"
#include "platform/runerror.h"
#include "platform/seams.h"
#include "platform/textio.h"
#include "platform/workstation.h"
#include "sub/diskunit.h"
#include "sub/linkarea.h"
#include "sub/messages.h"
#include "sub/states.h"
#include "sub/mainwindow.h"

namespace brq {
namespace {

// When non-empty, InitGlobals derives ProgramName from this path instead of the application's
// first argument, so a name set by SetProgramNameFrom survives every later InitGlobals.
QString argv0Override;

}  // namespace

void SetProgramNameFrom(const QString& argv0) {
  argv0Override = argv0;
  ProgramName = ProgramNameFromPath(argv0);
}

// Every call puts the shared globals back to their start values, so a start-up does not depend on
// what earlier code left in them.
void InitGlobals() {
  ClearPendingError();
  if (argv0Override.isEmpty()) {
    const QStringList args = QCoreApplication::arguments();
    // With no arguments, the name is derived from an empty path.
    ProgramName = ProgramNameFromPath(args.isEmpty() ? QString() : args.first());
  } else {
    ProgramName = ProgramNameFromPath(argv0Override);
  }
  DotSeparator = QStringLiteral(" \u00B7 ");
  MiddleDot = QStringLiteral("\u00B7");
  ParagraphBreak = QStringLiteral("\r\n\r\n");
  LineBreak = QStringLiteral("\r\n");
  SystemDrive = FixText(qEnvironmentVariable("SystemDrive"), 2);
  SavedStatusText.clear();
  MessageText.clear();
  ReportText.clear();
  MaxListIndex = 32765;
  IdleLimit = 240;
  CodeLength = 2;
  InactiveFieldColour = colour::LightGrey;
  UnloadAllowed = 0;
  // Events stay suppressed from here until RunStartup has passed every step.
  SuppressEvents = 1;
  DialogAnswer = 0;
  WaitPending = 0;
  DefaultAnswer = 0;
  MessageKind = 0;
  QuestionCloseButton = 0;
  IdleTicks = 0;
  BusyMode = 0;
  ShowFileErrors = 1;
  ProgramLeaving = 0;
  RecordCallInProgress = 0;
  ServerWaitInProgress = 0;
  LeaveAskedInWait = 0;
  ClearAbortFlags();
}

void StartRuntime(const QString& versionDate) {
  InstallServerWait();
  MainWindow* w = Master();
  // Input is closed and events suppressed before the globals are reset, so no handler can run
  // against half-reset state during the start.
  SetMasterEnabled(false);
  SuppressEvents = 1;
  InitGlobals();
  if (w && w->CmdExit) {
    w->CmdExit->setEnabled(true);
    SetBackColour(w->CmdExit, colour::LightYellow);
  }
  if (w && w->Mf) w->Mf->setText(QStringLiteral("Startar ") + ProgramName + QStringLiteral("-programmet!"));
  YieldToUi();
  // Example: with the plan's default date the caption reads the design caption, then " · VENK ·
  // 2022-10-16".
  BaseCaption = (w ? w->DesignCaption() : ProgramName.trimmed()) + DotSeparator + QStringLiteral("VENK") +
                DotSeparator + versionDate;
  if (w) {
    SavedFormHeight = w->HeightTwips();
    SavedFormWidth = w->WidthTwips();
    w->Window()->setWindowTitle(BaseCaption);
    QWidget* window = w->Window();
    SetBackColour(window, colour::WindowGrey);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
      const QRect r = s->availableGeometry();
      // The window is centred on the primary screen's available area first; PlaceOnWorkstationSide
      // may then move it.
      window->move(r.x() + (r.width() - window->width()) / 2, r.y() + (r.height() - window->height()) / 2);
    }
    PlaceOnWorkstationSide(window);  // one of a trial's workstations: at its side instead
    window->show();
  }
  qint16 result = 0;
  // The result is not checked, since CreateFileSystemObject always leaves it at 0.
  CreateFileSystemObject(result);
  SetMasterEnabled(true);
  SuppressEventsTaken = 0;
  RefreshDateTime();
}

void CreateFileSystemObject(qint16& result) {
  // The file operations are always at hand here (platform/textio.h).
  FileSystem = true;
  result = 0;
}

void ReportObjectLoadError(const QString& name, qint16& result) {
  const QString label = name == ProgramName ? QStringLiteral("Program") : QStringLiteral("Modulen");
  ReportRuntimeError(QStringLiteral("Ladda FILE-SYSTEM-OBJECT kan EJ utföras!") + ParagraphBreak + label +
                     QStringLiteral(": ") + name);
  result = 1;
}

void RunProgramFile(const QString& path, const QString& arguments, qint16& result) {
  // A window its caller has already closed to input (a program on its way
  // out) stays closed: enabled again here, a click queued during the start
  // would run while the program leaves.
  const bool disabledHere = MasterEnabled();
  if (disabledHere) SetMasterEnabled(false);
  result = 0;
  QString command = path.trimmed();
  const auto real = ResolveInstalledProgram(command);
  if (!real) {
    ShowMessage(QStringLiteral("Program '") + command + QStringLiteral("' finns EJ på DISK-enheten!"), KindError);
    result = 1;
  } else {
    QStringList args;
    // Blank arguments add nothing. Otherwise they are split on blanks with empty pieces dropped,
    // and the error text shows the path together with its arguments.
    if (!arguments.trimmed().isEmpty()) {
      command = path + QLatin1Char(' ') + arguments;
      args = arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    if (!StartInstalledProgram(*real, args)) {
      RaiseError(ErrPathFileAccess);
      ReportRuntimeError(QStringLiteral("Program '") + command + QStringLiteral("' kan EJ anropas!"));
      result = 1;
    }
  }
  if (disabledHere) SetMasterEnabled(true);
  // The idle count starts again from zero once the other program has been started or refused.
  IdleTicks = 0;
  YieldToUi();
}

void TerminateProgram() {
  // The leaving flags are set before the text files close and the process ends, so any handler
  // reached while closing sees the program on its way out.
  ProgramLeaving = 1;
  SetMasterEnabled(false);
  UnloadAllowed = 1;
  SuppressEvents = 1;
  AbortFlag = 1;
  TextClose(0);
  TheProcessEnd().End(0);
  std::abort();  // End does not come back
}

bool RunStartup(const StartupPlan& plan) {
  StartupUnderWay = 1;
  StartRuntime(plan.versionDate);
  if (plan.resetFields) plan.resetFields();
  qint16 result = 0;
  ReadDiskUnits(result);
  // The link area is read only when reading the disk units did not fail.
  if (result <= 0) ReadLinkArea(result);
  for (const StartupStep& step : plan.steps) {
    // The check comes before each step, so the first step that sets the result to 1 stops every
    // later step.
    if (result > 0) break;
    step.run(result);
  }
  if (result > 0) {
    // A leave asked for while the server was waited for is this one.
    EndFailedStartup();
    if (MainWindow* w = Master()) w->CmdExit_Click();
    return false;
  }
  // StartupUnderWay is cleared only on success; a failed start leaves it at 1.
  StartupUnderWay = 0;
  if (plan.finish) plan.finish();
  SuppressEvents = 0;
  if (MainWindow* w = Master()) w->StartupFinished();
  // A leave asked for during a server wait is carried out only after a successful start.
  PressLeaveAskedInWait();
  return true;
}

StartupStep SetExitButtonCaptionStep() {
  // The step ignores its result, so it never stops a start.
  return {QStringLiteral("SetExitButtonCaption"), [](qint16&) { SetExitButtonCaption(); }};
}

}  // namespace brq
