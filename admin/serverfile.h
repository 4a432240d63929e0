#pragma once
// Inside the engine: recordfile.h's whole-file work on the record server.
// `path` is the file's name on the server or its logical path (see
// server::FileName). Not for use outside engine/.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/recordfile.h"
#include "engine/serverconnect.h"

namespace brq::server {

// The key of the lock that lets one maker of the catalog (a brqadmin that
// makes or copies a file, restores or upgrades) work at a time, in the
// one-bigint advisory key space that the files' own locks use: theirs are
// the file ids (from 1 up), so a negative key is nobody's.
inline constexpr std::int64_t kMakerLockKey = -1112691505;
// The key a maker's session holds shared while it waits for the makers'
// lock, from its first statement until it holds that lock or gives up: a
// restore at work does not count such a session as a program connected
// (it does nothing before the restore has ended, and then works on the
// restored database).
inline constexpr std::int64_t kMakerWaitKey = kMakerLockKey - 1;
// Why a piece of work on the server stops: the session holding the
// makers' lock for it has ended (ended by an administrator, timed out, the
// server restarted), so another brqadmin may have come in meanwhile.
inline constexpr const char* kMakerLockLost =
    "the admin lock was lost (its session on the record server has ended)";
// A statement (without its ";") that fails with kMakerLockLost (as
// RefusalSql raises it) unless the session of the server process `pid`
// holds the makers' lock: sent in a transaction with its COMMIT, in one
// round trip, so that nothing is committed once the lock is lost.
std::string MakerLockHeldCheck(int pid);

// The makers' lock held by this process for the whole of a piece of work
// (a copy-all, a restore, a create, copy or upgrade of brqadmin), on a
// session of its own, until the object goes: no other brqadmin makes,
// copies, restores or upgrades meanwhile, and this process's own makers
// take no lock of their own (each makes sure before its COMMIT that this
// one is still held). Take waits for another maker at work within the
// bound of a statement, then gives up naming it; or gives up at once.
// The lock's session names `command` (its work) after the program.
class MakerLock {
 public:
  enum class Meeting { Wait, Refuse };
  MakerLock() = default;
  ~MakerLock();
  MakerLock(const MakerLock&) = delete;
  MakerLock& operator=(const MakerLock&) = delete;
  // `command`: the work, as the lock's session names it ("restore").
  // `ownersWork`, when given: the work only the database's owner (or a
  // role with its rights) does; another role is refused before the wait,
  // with DatabaseOwner::Refused. `meeting`: what another maker at work is
  // met with: the wait, or a refusal at once. A role with the owner's
  // rights waits on its session, holding kMakerWaitKey; any other, which a
  // restore counts as a program connected, waits without a session,
  // asking again on a new one now and then. `waiting`, when given, is told
  // once as the wait begins (ServerWorkHeld).
  bool Take(std::string& error, std::string_view command, const char* ownersWork = nullptr,
            Meeting meeting = Meeting::Wait, const WaitingTold& waiting = nullptr);
  // Whether the lock is still held (its session is there and holds it);
  // false with the reason (kMakerLockLost).
  bool Held(std::string& error);
  // The session holding the lock (null before Take), whether its database
  // held the catalog once the lock was held, who is connected and who owns
  // the database, and its server process.
  PGconn* get() const { return pg_; }
  bool catalog() const { return catalog_; }
  const DatabaseOwner& owner() const { return owner_; }
  int Pid() const;

 private:
  PGconn* pg_ = nullptr;
  bool catalog_ = false;
  DatabaseOwner owner_;
};

// A new file. Every file made (here and by CreateFilled) gives the
// programs' role (BRQ_PROGRAMS_ROLE, or "brq") what the programs need and
// nothing more: reading the catalog, and reading, adding, changing and
// removing the file's records. Only the database's owner (or a role with
// its rights) makes files: another role is refused and nothing is made.
// Before the file, the database is brought to this version's form, as by
// Upgrade: `change`, when given, says what that found and left.
bool CreateFile(const std::string& path, std::uint16_t recordLength, std::uint16_t keyLength, bool duplicates,
                std::string& error, ServerChange* change = nullptr);
// A record handed on (false: stop), and a walk of records (false: it failed).
using RecordSink = std::function<bool(std::string_view record)>;
using RecordWalk = std::function<bool(const std::function<void(std::string_view record)>& visit)>;
// A new file of the shape given, made and filled in one server transaction,
// so that no workstation ever sees it empty or part-filled: `fill` hands its
// records to `put` in the order they go in (Step Next's order); then `check`
// is given a walk of what the file holds, in key order, and says whether it
// is what it should be. Nothing is left of the file unless both succeed.
bool CreateFilled(const std::string& path, const RecordFileInfo& shape,
                  const std::function<bool(const RecordSink& put)>& fill,
                  const std::function<bool(const RecordWalk& walk)>& check, std::string& error,
                  ServerChange* change = nullptr);
bool ReadFileInfo(const std::string& path, RecordFileInfo& info, std::string& error);
// What a pull of one record gives: the record, the end, or a failure.
enum class Pulled { Record, End, Failed };
// The records of a file, pulled one at a time in the order given, on a
// connection of their own (one statement: one snapshot of the file), never
// all held in memory; given up before the end with the object.
class FileRecords {
 public:
  FileRecords();
  ~FileRecords();
  FileRecords(const FileRecords&) = delete;
  FileRecords& operator=(const FileRecords&) = delete;
  bool Open(const std::string& path, RecordOrder order, std::string& error);
  // Once opened: the next record (valid until the next pull), the end, or
  // the failure (with the reason).
  Pulled Next(std::string_view& record, std::string& error);

 private:
  struct Pull;
  std::unique_ptr<Pull> pull_;
};
bool Remove(const std::string& path, std::string& error);
bool Verify(const std::string& path, std::vector<std::string>& problems, std::string& error);
// The names of every file in the catalog (none when it holds no catalog yet).
bool ListFiles(std::vector<std::string>& names, std::string& error);
// The database's form, and the change to this version's (recordfile.h).
bool ReadForm(ServerForm& form, std::string& error);
bool Upgrade(ServerChange& change, std::string& error);
// Whether the role connected is the database's owner or has its rights.
bool OwnerConnected(std::string& error);
bool ListLocks(const std::string& path, std::vector<HeldLock>& locks, std::string& error);

// The role the programs connect as: BRQ_PROGRAMS_ROLE, or "brq".
std::string ProgramsRole();

}  // namespace brq::server
