#pragma once
// The help request of the help button "!" (HELPTEXT.DAT for the suite's help
// viewer STODVISA), its status-line hint, and the confirmation asked when the
// main window is closed from outside.
#include <QString>

#include "sub/globals.h"

namespace brq {

extern QString HelpRequestProgram;  // text 8: the program named in the help request

// SystemDrive + "\WINVENK\SYSTEM\HELPTEXT.DAT".
QString HelpRequestPath();
// SystemDrive + "\WINVENK\STARTAS\WORKS\STODVISA.EXE".
QString HelpViewerPath();

// Writes the help request for this program and starts the help viewer; the
// program goes on running. Nothing is started when the request cannot be written.
void StartHelpProgram();
// HELPTEXT.DAT: one line, the 8 characters of HelpRequestProgram. Written to a
// temporary file and renamed into place (mode 0600); a failure leaves no file.
void WriteHelpRequest(qint16& result);
// The status-line hint of the help button (not while a wait notice is shown).
void ShowReturnHint();
// "Avslutas": may the window closed from outside close? Yes runs the window's
// CmdExit_Click; No leaves the program running with the focus on CmdExit.
void ConfirmAbnormalClose();

}  // namespace brq
