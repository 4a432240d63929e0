#pragma once
// What tests on a demo installation share: the tree itself, the scripts of
// tools/, and the records of a record file as another program finds them
// (through the engine's admin tool or a handle of its own).
#include <QString>
#include <QStringList>

namespace brq::test {

// The build and source folders (BRQ_BUILD_DIR / BRQ_SOURCE_DIR override).
QString BuildDir();
QString SourceDir();

// A demo installation under `dir` (an empty folder), as tools/demo-tree makes
// it, with VENK_DRIVES and SystemDrive pointed at it. The tree is made once
// per build (again when the tool, its settings, the admin tool, the stand-in
// or a program changes), under a lock shared by the test processes, and
// copied for each test. False, with the reason in `error`, on failure.
bool MakeDemoTree(const QString& dir, QString& error);

// Installs the built file `program` in the tree's program folder under each
// of `names` (NAME.EXE, a copy of its own); false when one cannot be.
bool InstallProgramAs(const QString& tree, const QString& program, const QStringList& names);

// Runs one of the tools/ scripts; its exit status (-1 when it did not finish).
int RunTool(const QString& script, const QStringList& arguments);

// Every record of a record file (real path), in key order, through
// `brqadmin export`; and records added through `brqadmin import` (true when
// all went in).
QStringList ExportRecords(const QString& realPath);
bool ImportRecords(const QString& realPath, const QStringList& records);

// A handle of this process of its own on the record file (logical path): may
// it read `key` with a lock? 0 yes (the lock is taken and released again),
// else the engine's status (84 while another handle holds the record).
int LockStatusFromOtherHandle(const QString& logicalFile, const QString& key);

// A handle of its own on a record file (logical path) holding the lock of one
// record while it lives, as another program would.
class OtherHandleLock {
 public:
  OtherHandleLock(const QString& logicalFile, const QString& key);
  ~OtherHandleLock();
  OtherHandleLock(const OtherHandleLock&) = delete;
  OtherHandleLock& operator=(const OtherHandleLock&) = delete;
  int status = -1;  // of the locked read: 0 the lock is held

 private:
  unsigned char block_[128] = {};
  unsigned char data_[4096] = {};
  bool open_ = false;
};

}  // namespace brq::test
