#pragma once
// Who has a local record file open, and keeping it from them: the record
// locks held on a file, each with the process that holds it where the
// system can tell (ListHeldLocks; on the record server in force, engine.h,
// the server's own), and the hold that keeps a local file from the programs
// while the admin tool copies, compares or removes it (LocalFileHeld),
// naming the programs that have it open. Locally both read the lock file's
// bytes as the programs lock them (engine/storage.h), and who holds them
// from /proc.
// For brqadmin's commands (locks, copy-all, remove-copied), the copy
// (recordcopy.h) and the tests.
#include <string>
#include <vector>

#include "admin/recordfile.h"

namespace brq {

// The record locks held on `path`, each with its record's key; false with
// a one-line reason in `error`.
bool ListHeldLocks(const std::string& path, std::vector<HeldLock>& locks, std::string& error);

// A local record file kept from the programs while the object lives, once
// taken: no program had it open, and none opens it meanwhile (their Open
// answers 85, see engine.h), so that what the admin tool copies, compares
// or removes is the file as it stands and stays. The hold is the open mark
// of the file's lock file, held the other way; the lock file stays when the
// hold ends, since a program may have opened it meanwhile to take its own
// mark (and the programs make it on their Open anyway): only the removal of
// the file takes it, last, while the hold still holds the file
// (RemoveRecordFile), so that a program that opened it sees the file gone
// (12). A lock file the hold makes is the record file's owner's (user and
// group) with the mode the programs' Open gives it, and no program ever
// sees it otherwise (storage::OpenLockSidecarForOwner, lockfiles.h). Beside a file that
// no program takes for a record file (a program's Open refuses it before it
// comes to the lock file) none is made: there is nothing to hold.
class LocalFileHeld {
 public:
  LocalFileHeld() = default;
  ~LocalFileHeld() { Release(); }
  LocalFileHeld(const LocalFileHeld&) = delete;
  LocalFileHeld& operator=(const LocalFileHeld&) = delete;
  // False with the reason where a program has the file open (each named
  // with its process where the system can tell), or where its lock file
  // cannot be had, or cannot be made for the file's owner (the admin tool
  // runs as another user, not root: the owner's programs could not use it).
  bool Take(const std::string& path, std::string& error);
  // Gives the file back to the programs.
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace brq
