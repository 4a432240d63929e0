// Hand-over between programs (module PROGLOAD): the next program by exit
// code, its executable's path, the start with the link record, and calling a
// program while this one keeps running.
#include "sub/progload.h"

#include "platform/launch.h"
#include "platform/textio.h"
#include "sub/autoload.h"
#include "sub/diskunit.h"
#include "sub/linkarea.h"
#include "sub/messages.h"
#include "sub/states.h"
#include "sub/mainwindow.h"

namespace brq {

QString StartMode = QStringLiteral("P");
QString StartPath;
qint16 StartResult = 0;
QString SavedReturnProgram = QStringLiteral("        ");

void ReturnToMenu() {
  ChainFlag = QStringLiteral("J");
  StartNextProgram();
}

void StartNextProgram() {
  // Only a program of a menu chain ("J") goes back; "N", or a flag still blank
  // because the link record was never read, ends here.
  if (ChainFlag != QLatin1String("J")) TerminateProgram();
  ProgramLeaving = 1;
  if (MainWindow* w = Master()) w->SetFormEnabled(false);
  YieldToUi();
  SuppressEvents = 1;
  AbortFlag = 1;
  LinkParameter = QString(60, QLatin1Char(' '));
  LinkString.clear();
  ChainFlag = QStringLiteral("N");
  const QString target = TargetProgram.trimmed();
  if (target == QLatin1String("GRINDVAK") || target == QLatin1String("BELMUNDA")) {
    TargetSystem = QStringLiteral("QAV");
  } else if (target == QLatin1String("HUVMENYN")) {
    TargetSystem = QStringLiteral("HUV");
  } else {
    const QString system = ProgramName.left(3);
    TargetSystem = system;
    if (ExitCode == QLatin1String("H"))
      TargetProgram = system + QStringLiteral("MENYN");
    else if (ExitCode == QLatin1String("T"))
      TargetProgram = system + QStringLiteral("TOOLS");
    else if (ExitCode == QLatin1String("U"))
      TargetProgram = system + QStringLiteral("00000");
    StartMode = QStringLiteral("P");
  }
  StartLinkedProgram(StartResult);
  EndProgram(StartResult);
}

void StartLinkedProgram(qint16& result) {
  IdleTicks = 0;
  CallerProgram = FixText(ProgramName, 8);
  const bool fromSystem = StartMode == QLatin1String("S");
  StartPath = fromSystem ? SystemDrive + QStringLiteral("\\WINVENK\\STARTAS\\")
                         : ProgramDrive + QLatin1Char('\\') + ProgramRoot + QLatin1Char('\\') + TargetSystem +
                               QLatin1Char('\\');
  // Names from the link record are checked before a path is built of them.
  if (!IsValidProgramName(TargetProgram.trimmed()) || (!fromSystem && !IsValidSystemCode(TargetSystem))) {
    ShowMessage(QStringLiteral("Program '") + StartPath + TargetProgram.trimmed() +
                    QStringLiteral(".EXE' finns EJ på DISK-enheten!"),
                KindError);
    result = 1;
    return;
  }
  WriteLinkArea(result);
  if (result > 0) return;
  RunProgramByName(StartPath, result);
  // A link file that no program will read must not be taken up by the next
  // program that starts.
  if (result != 0) TextDelete(LinkAreaPath());
}

void CallProgram(qint16& result) {
  SavedReturnProgram = ReturnProgram;
  ReturnProgram = QString(8, QLatin1Char(' '));
  StartMode = QStringLiteral("P");
  StartLinkedProgram(result);
  // The caller keeps running, with its own return program, whatever the result.
  ReturnProgram = SavedReturnProgram;
}

void RunProgramByName(const QString& path, qint16& result) {
  RunProgramFile(path + TargetProgram.trimmed() + QStringLiteral(".EXE"), QString(), result);
}

void EndProgram(qint16 result) {
  if (result == 1) StopProgram();
  TerminateProgram();
}

}  // namespace brq
