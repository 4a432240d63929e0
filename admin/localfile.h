#pragma once
// Record files whole, one at a time: a new one made (CreateRecordFile), its
// shape and record count read (ReadRecordFileInfo), checked
// (VerifyRecordFile), backed up (BackupRecordFile), removed whole or not at
// all (RemoveRecordFile), a new local one made where no program looks and
// put in place whole (NewRecordFile), and a part of a local one left
// without its file told (LeftWithoutItsFile). Local files are done here,
// through SQLite and the lock file's protocol (engine/storage.h); with the
// installation's record server in force (engine.h) each call but the
// backup passes the file on to the server's side (serverfile.h). For
// brqadmin's commands, the copy (recordcopy.h), the drive walk
// (drivewalk.h), the hold (holders.h) and the tests; the programs
// themselves only ever go through BTRCALL. Paths are real paths; when the installation's record server is
// in force (engine.h) they name files on the server: a logical path
// ("D:\BRQDAT\BRQ\BRQ-DATA.BTR") or its normalised form
// ("/D/BRQDAT/BRQ/BRQ-DATA.BTR").
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "admin/recordfile.h"

namespace brq {

// Each returns true, or false with a one-line reason in `error`.
// A new, empty record file (never over an existing one) with its lock sidecar.
// A local one is made as NewRecordFile makes it: no program opens it before
// it is whole, and a failure leaves nothing of it.
// On the record server it also gives the programs' role (BRQ_PROGRAMS_ROLE,
// or "brq") what the programs need and nothing more: reading the catalog,
// and reading, adding, changing and removing the file's records. There
// only the database's owner (or a role with its rights) makes files, and
// the database is brought to this version's form first, as
// server::Upgrade brings it: `change`, when given, says what that found
// and left (ServerChange).
bool CreateRecordFile(const std::string& path, std::uint16_t recordLength, std::uint16_t keyLength, bool duplicates,
                      std::string& error, ServerChange* change = nullptr);
bool ReadRecordFileInfo(const std::string& path, RecordFileInfo& info, std::string& error);
// SQLite's own integrity check plus the file's rules: every record has the
// record length and its key is the record's head; collects every problem.
bool VerifyRecordFile(const std::string& path, std::vector<std::string>& problems, std::string& error);
// A consistent copy taken through SQLite while others may go on writing.
// The copy must not exist yet. Local files only; the copy is made as
// NewRecordFile makes a file.
bool BackupRecordFile(const std::string& path, const std::string& copy, std::string& error);

// A new local record file `path`, made where no program looks and put in
// place whole, so that no program ever opens a file under construction: it
// is made under a name of its own beside `path`, "X.BTR.unfinished-" and
// six letters or digits, which no program opens and the drive walk takes
// for no record file (LeftWithoutItsFile names it), and SQLite and the
// engine keep its parts (-wal, -shm, its lock file) under that name too.
// A program that opens `path` meanwhile finds no file there (12), as before
// the work began. Until it is put in place, all of it goes again when the
// object ends (a failure, an interruption): only names no program can have
// opened. A brqadmin killed outright leaves it (LeftWithoutItsFile).
class NewRecordFile {
 public:
  NewRecordFile() = default;
  ~NewRecordFile() { RemoveUnfinished(); }
  NewRecordFile(const NewRecordFile&) = delete;
  NewRecordFile& operator=(const NewRecordFile&) = delete;
  // The file made empty under its name of its own, with `mode` (narrowed
  // by the umask), for SQLite to make a database in. False with the
  // reason, which names `path`: something is there by that name already
  // ("already exists"), a part of a record file of that name is left there
  // without it, or its folder takes no new file.
  bool Make(const std::string& path, mode_t mode, std::string& error);
  // The name it is made under, for SQLite and the engine; every handle on
  // it is to be closed before it is put in place.
  const std::string& unfinished() const { return unfinished_; }
  // Puts it in place whole. Its log is written into it first and closed
  // (a checkpoint with no handle open): nothing of it is left in a log
  // under its name of its own, and its journal mode stays WAL. It then
  // takes the name `path` only where nothing is there: renamed with
  // renameat2's RENAME_NOREPLACE, or, where the file system does not take
  // that, linked to `path` and its own name removed; a file put there
  // meanwhile is never replaced ("already exists"), and nothing is put in
  // place. Its parts under its own name go, and its lock file is made as
  // the hold makes one (storage::OpenLockSidecarForOwner: the owner's, the
  // programs' mode, one a program made meanwhile wins); where that cannot
  // be made the file is in place without one, as a copied file is, and a
  // program's Open makes it.
  bool PutInPlace(std::string& error);
  // `error` with its name of its own told as `path`: what SQLite or the
  // engine says of it names the file the user named.
  std::string Told(std::string error) const;

 private:
  void RemoveUnfinished();
  std::string path_, unfinished_;
  bool placed_ = false;
};
// A new, empty local record file made in `made` for `path` as
// CreateRecordFile makes one, not yet put in place (for the copy,
// recordcopy.h, to fill and check first).
bool CreateRecordFile(NewRecordFile& made, const std::string& path, std::uint16_t recordLength,
                      std::uint16_t keyLength, bool duplicates, std::string& error);

// Removes a record file (on the server: its records and its catalog row).
// A local one goes whole or stays whole: every part of it there (its -wal,
// -shm and lock file, storage::kFileParts) is first checked to be one this
// user may remove (its folder may be changed, and in a folder with the
// sticky bit the part or the folder is this user's, or the user is root),
// and nothing is removed where one may not, every such part named with
// why (its owner); then the parts go, the lock file last (a program that
// opened it meanwhile finds the file gone). Should a removal fail even so
// before the record file itself has gone, the reason names every part
// left. Once it has gone, the file is removed: a lock file that cannot go
// then (a file system mounted on it) is told in `left`, with what the user
// does about it, and true returned; where `left` is not given, that is a
// failure naming it.
bool RemoveRecordFile(const std::string& path, std::string& error, std::string* left = nullptr);
// The same for a file of the home given, whichever home is in force.
bool RemoveRecordFile(const RecordFileRef& file, std::string& error, std::string* left = nullptr);
// Where `path` is a part of a record file *.BTR (its -wal, -shm or lock
// file) whose record file is not there: what it is, that it is left without its
// record file, and that the user removes it. Where it is a file a brqadmin
// was making (NewRecordFile), or a part of one, whether or not the record
// file is there: that it is an unfinished one, and that the user removes it
// once no brqadmin is at work. "" for any other file.
std::string LeftWithoutItsFile(const std::string& path);
// Whether there is anything by the name `path` (a dangling symbolic link
// too), or whether that cannot be told (any failure but "no such file").
bool Exists(const std::string& path);

}  // namespace brq
