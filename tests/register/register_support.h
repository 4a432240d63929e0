#pragma once
// What the register tests and their lock-holding helper share, besides the
// demo installation (tests/support/demotree.h): the link record the menu would write,
// a register program's window started on it, typing into the focused control,
// and the records of BRQ-DATA.BTR as they stand in the file.
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "programs/families/register/registerwindow.h"
#include "tests/support/demotree.h"
#include "tests/support/tap.h"

namespace brq::test {


// The program's run-time state as at its start (ProgramName from the name it
// was started under), and the menu's link record for the user on drive C:.
void PrepareProgramStart(const QString& program, const QString& userSign,
                         const QString& helpTextFlag = QStringLiteral("J"));

// The window of `program`, shown, started, active: true when the start-up
// passed. The window stays the caller's.
std::unique_ptr<RegisterWindow> StartRegisterWindow(const QString& program, bool& started);
// The real path of a logical one in the demo tree.
QString RealPathOf(const QString& logical);
bool Activate(QWidget* window);

// The object name of the control that has the focus ("" none).
QString FocusName();
// Types text (or presses a key) into the control that has the focus.
void TypeIntoFocus(const QString& text);
void PressIntoFocus(int key);

// The real path of BRQ-DATA.BTR in the demo tree.
QString DataFilePath();
// Every record of BRQ-DATA.BTR by its key (columns 1-4), read through the
// engine's admin tool: the records as another program finds them.
QMap<QString, QString> ExportedRecords();

// Adds records (51 characters each) to BRQ-DATA.BTR through the engine's
// admin tool, as another program would have written them. True when all went in.
bool ImportRecords(const QStringList& records);

// A second handle on BRQ-DATA.BTR in this process: may it read `key` with a
// lock? 0 yes (the lock is taken and released again), else the engine's status
// (84 while another handle holds the record).
int LockStatusFromOtherHandle(const QString& key);

// For a second process that a test kills inside a transaction: once `writes`
// records have been written inside one, the line "inside KEY" (the key of the
// last) goes to standard output and the process waits there to be killed.
void StopInsideTransactionAfter(int writes);

}  // namespace brq::test
