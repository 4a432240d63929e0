#pragma once
// The shared runtime in one include: globals and start-up, states and hints,
// messages and reports, text files, disk units and the link record.
//
// Where the layers built on this one come in:
// - MasterWindow::CmdExit_Click (virtual): each window family closes its
//   record channels and leaves the program (the default only ends it);
//   RunStartup calls it when a start-up step fails.
// - MasterWindow::OnAbnormalClose (virtual): a close from outside while
//   UnloadAllowed is 0 (the close confirmation belongs here).
// - MasterWindow::GotFocus / LostFocus (virtual): the controls' focus events.
// - RecordCallInProgress and ProgramLeaving (states.h): set by the record
//   layer and the exit paths; TickMayRun() reads them for the timers.
// - PutOnClipboard (messages.h): clipboard and per-user clipboard file, for
//   the stop routine's hand-over.
#include "sub/autoload.h"
#include "sub/diskunit.h"
#include "sub/globals.h"
#include "sub/linkarea.h"
#include "sub/messages.h"
#include "sub/openfile.h"
#include "sub/states.h"
#include "sub/vbstr.h"
