#pragma once
// The standard start-up of a register window and the pieces it is made of,
// for the window families to put together in their own order: the runtime's
// start (StartRuntime, the window's reset, disk units, link record), then the
// window's steps; the first step that fails leaves through CmdExit_Click.
// When all have passed, the first field is enabled, painted white and
// focused, the suppression ends, and a screenshot is saved when asked for.
#include <QLabel>
#include <QString>
#include <QWidget>

#include "sub/autoload.h"

namespace brq {

class MasterWindow;

// Opens the user register on channel 1 and the business register on channel
// 2 and shows the register file's name in `fileLabel` (where there is one).
void OpenRegisterFiles(qint16& result, QLabel* fileLabel);

// The steps every register window takes in some order.
StartupStep OpenRegisterFilesStep(QLabel* fileLabel);
StartupStep ReadSignRecordStep();                // the user's record from channel 1
StartupStep LoadLanguagesStep();
StartupStep CheckRightsStep();                   // CheckProgramRights with function code "A"
StartupStep HelpTextFlagStep(QLabel* helpLabel); // the help label hidden when HelpTextFlag is "N"
// The help labels shown greyed (disabled, still there) when HelpTextFlag is
// "N"; null entries are skipped.
StartupStep HelpTextGreyStep(QList<QLabel*> helpLabels);

// Runs `plan` (its finish is set here) for `window` with `firstField` as the
// field the user starts in. True when every step passed.
bool RunWindowStartup(MasterWindow* window, StartupPlan plan, QWidget* firstField);

// The main of a program of a window family: the application, the window of
// the program's row of its family's settings, its start-up, the event loop.
// 2 when the family has no row for the program.
template <class Window, class Settings>
int RunFamilyProgram(const Settings* (*find)(const QString&), const QString& program, int argc, char** argv);

}  // namespace brq

#include "template/programapp.h"

namespace brq {

template <class Window, class Settings>
int RunFamilyProgram(const Settings* (*find)(const QString&), const QString& program, int argc, char** argv) {
  ProgramApplication app(argc, argv);
  const Settings* settings = find(program);
  if (!settings) return 2;
  Window window(*settings);
  window.Load();
  return app.exec();
}

}  // namespace brq
