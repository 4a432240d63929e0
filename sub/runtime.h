#pragma once
// The shared runtime in one include: globals and start-up, states and hints,
// messages, questions and reports, text files, disk units, the link record,
// the language list, the installed modules and the help request.
//
// Where the layers built on this one come in:
// - MasterWindow::CmdExit_Click (virtual): each window family closes its
//   record channels and leaves the program (the default only ends it);
//   RunStartup calls it when a start-up step fails.
// - MasterWindow::OnAbnormalClose (virtual): a close from outside while
//   UnloadAllowed is 0; the default asks ConfirmAbnormalClose (helpclose.h).
// - MasterWindow::GotFocus / LostFocus (virtual): the controls' focus events;
//   the defaults run the handlers connected with MasterWindow::OnGotFocus,
//   OnLostFocus (OnChange, OnKeyPress and the common handlers beside them).
// - RecordCallInProgress and ProgramLeaving (states.h): set by the record
//   layer and the exit paths; TickMayRun() reads them for the timers.
// - PutOnClipboard (messages.h): clipboard and per-user clipboard file, for
//   the stop routine's hand-over.
#include "sub/autoload.h"
#include "sub/diskunit.h"
#include "sub/globals.h"
#include "sub/helpclose.h"
#include "sub/language.h"
#include "sub/linkarea.h"
#include "sub/messages.h"
#include "sub/openfile.h"
#include "sub/prefixen.h"
#include "sub/question.h"
#include "sub/states.h"
#include "sub/vbstr.h"
