/*
 * Writes a one-line help request naming this program and starts the help viewer. It also shows the
 * help button's status hint and asks whether a close from outside should end the program.
 * StartHelpProgram puts ProgramName into HelpRequestProgram and has WriteHelpRequest write it
 * through text file number 1. The viewer is started only when that leaves result at 0 or below.
 * ConfirmAbnormalClose refuses re-entry while its box is up; on answer 6 it ends through the
 * window's CmdExit_Click.
 */
#include "sub/helpclose.h"

#include "platform/colours.h"
#include "platform/stdbox.h"
#include "platform/textio.h"
#include "sub/autoload.h"
#include "sub/messages.h"
#include "sub/openfile.h"
#include "sub/states.h"
#include "sub/mainwindow.h"

namespace brq {

QString HelpRequestProgram = QString(8, QLatin1Char(' '));

namespace {
const QString kModule = QStringLiteral("PROGLOAD");
}

QString HelpRequestPath() { return SystemFilePath(QStringLiteral("HELPTEXT.DAT")); }

QString HelpViewerPath() { return SystemDrive + QStringLiteral("\\WINVENK\\STARTAS\\WORKS\\STODVISA.EXE"); }

void StartHelpProgram() {
  HelpRequestProgram = FixText(ProgramName, 8);
  qint16 result = 0;
  WriteHelpRequest(result);
  if (result > 0) return;
  RunProgramFile(HelpViewerPath(), QString(), result);
}

void WriteHelpRequest(qint16& result) {
  const bool taken = TakeSuppressEventsHere();
  MainWindow* w = Master();
  // True only when the form was enabled on entry, so the form is re-enabled only if this call
  // disabled it; a caller that had already disabled it finds it still disabled.
  const bool disabledHere = w && w->IsFormEnabled();
  if (disabledHere) w->SetFormEnabled(false);
  result = 0;
  const QString path = HelpRequestPath();
  // Result 1 means the file could not be created; the line is then not written and nothing more is
  // reported here.
  CreateForOutput(1, path, result, /*perUser=*/true);
  if (result != 1) {
    if (!TextPrintLine(1, FixText(HelpRequestProgram, 8))) {
      // A failed write abandons the open file instead of closing it, and only then reports the
      // error.
      TextAbandon(1);
      ReportCreateError(path, kModule, result);
    } else if (!TextClose(1)) {
      ReportCreateError(path, kModule, result);
    }
  }
  // Events are released before the form is enabled again.
  ReleaseSuppressEventsHere(taken);
  if (disabledHere) w->SetFormEnabled(true);
  YieldToUi();
}

void ShowReturnHint() {
  if (WaitPending > 0) return;
  if (MainWindow* w = Master()) {
    if (w->Mf) {
      w->Mf->setText(QStringLiteral("Markera TIDIGARE aktiva <FUNKTION> eller <FÄLT> efter PROGRAM-anropet!"));
      SetForeColour(w->Mf, colour::Black);
    }
    if (w->Mb) SetBackColour(w->Mb, colour::White);
  }
  YieldToUi();
}

void ConfirmAbnormalClose() {
  static bool asking = false;  // a second close request while the box is up is refused
  if (asking) return;
  asking = true;
  ShowStopStatus();
  const QString text = QStringLiteral("Vald STÄNGNING är EJ normal!") + ParagraphBreak + QStringLiteral("Skall '") +
                       QString(ProgramName).remove(QLatin1Char(' ')) + QStringLiteral("' stängas?");
  DialogAnswer = qint16(StandardBox(text, QStringLiteral("Avslutas"), StdButtons::YesNo, StdIcon::Critical, 2));
  RestoreStatusLine();
  asking = false;
  MainWindow* w = Master();
  if (!w) return;
  // Answer 6 is the yes case that ends the program. AbortFlag is set before CmdExit_Click runs,
  // with the form already disabled.
  if (DialogAnswer == 6) {
    w->SetFormEnabled(false);
    AbortFlag = 1;
    w->CmdExit_Click();
    return;
  }
  // On any other answer the program keeps running. SuppressEvents is cleared so the exit button
  // can be used again; the focus moves only when the window has an enabled CmdExit.
  if (w->CmdExit && w->CmdExit->isEnabled()) {
    SuppressEvents = 0;
    w->CmdExit->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace brq
