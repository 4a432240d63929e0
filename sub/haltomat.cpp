// The orderly stop after a fatal failure (the hand-over to the suite's stop
// program HALTOMAT).
#include "sub/autoload.h"
#include "sub/linkarea.h"
#include "sub/messages.h"
#include "sub/progload.h"
#include "sub/records.h"
#include "sub/states.h"
#include "sub/mainwindow.h"

namespace brq {

namespace {

bool stopping = false;

// Marks the stop under way; the mark goes only when the stop unwinds without
// ending the process, which a real run never does.
struct StopUnderWay {
  StopUnderWay() { stopping = true; }
  ~StopUnderWay() { stopping = false; }
};

}  // namespace

void StopProgram() {
  // A failure on the way out (a start, a box, the exit handler) comes back
  // here: end at once instead of stopping again.
  if (stopping) TerminateProgram();
  StopUnderWay underWay;
  ProgramLeaving = 1;
  MainWindow* w = Master();
  if (w && w->IsFormEnabled()) w->SetFormEnabled(false);
  SuppressEvents = 1;
  SuppressEventsTaken = 0;
  CloseAllChannels();
  AbortFlag = 1;
  if (!PutOnClipboard(BaseCaption + ParagraphBreak + MessageText)) {
    ReportRuntimeError(QStringLiteral("Modulen HALTOMAT för CLIPBOARD till STOPP kan EJ utföras!"));
    if (w) w->CmdExit_Click();
    TerminateProgram();
  }
  qint16 result = 0;
  RunProgramFile(SystemDrive + QStringLiteral("\\WINVENK\\STARTAS\\WORKS\\HALTOMAT.EXE"), QString(), result);
  if (ChainFlag == QLatin1String("J")) StartNextProgram();
  TerminateProgram();
}

}  // namespace brq
