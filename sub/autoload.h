#pragma once
// Program start-up: the start routine, the globals, date and time, starting
// another executable, ending the process, and the start-up step runner that
// every main window's load handler uses.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "sub/globals.h"

namespace brq {

// First statement of every load handler. Needs the main window (Master()).
void StartRuntime(const QString& versionDate);
void InitGlobals();
// Sets ProgramName from the name the program was started under; done by
// InitGlobals from QCoreApplication's argv[0] unless a test set it before.
void SetProgramNameFrom(const QString& argv0);
void CreateFileSystemObject(qint16& result);
void ReportObjectLoadError(const QString& name, qint16& result);
// `path` is logical; `arguments` blank-separated (blanks only: none).
void RunProgramFile(const QString& path, const QString& arguments, qint16& result);
[[noreturn]] void TerminateProgram();

// The start-up contract: StartRuntime, the window's reset, ReadDiskUnits,
// ReadLinkArea, then the program's own steps in order. A step runs only while
// the result is 0 or below; the first one leaving it above 0 ends the start
// through the window's CmdExit_Click. When all have passed, `finish` runs
// (help labels, first field) and SuppressEvents becomes 0.
struct StartupStep {
  QString name;                                // for reading and tests: "files", "ReadSignRecord" ...
  std::function<void(qint16& result)> run;
};
struct StartupPlan {
  QString versionDate = QStringLiteral("2022-10-16");
  std::function<void()> resetFields;           // none in BRQF0100
  std::vector<StartupStep> steps;              // after ReadLinkArea
  std::function<void()> finish;
};
// True when every step passed. Step names of the shared steps:
// "ReadDiskUnits", "ReadLinkArea".
bool RunStartup(const StartupPlan& plan);
// The step SetExitButtonCaption of BRQV0100 and BRQU0100, ready to put in a plan.
StartupStep SetExitButtonCaptionStep();

}  // namespace brq
