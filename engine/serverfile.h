#pragma once
// Inside the engine: recordfile.h's whole-file work on the record server.
// `path` is the file's name on the server or its logical path (see
// server::FileName). Not for use outside engine/.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/recordfile.h"
#include "engine/serverconnect.h"

namespace brq::server {

// libpq's last message on `pg`, on one line, after "what: ".
std::string Message(PGconn* pg, const std::string& what);
// `role` quoted as an SQL name.
std::string Quoted(PGconn* pg, const std::string& role);

// The key of the lock that lets one maker of the catalog (a brqadmin that
// makes or copies a file, or upgrades) work at a time, in the one-bigint
// advisory key space that the files' own locks use: theirs are the file
// ids (from 1 up), so a negative key is nobody's.
inline constexpr std::int64_t kMakerLockKey = -1112691505;

// The makers' lock held by this process for the whole of a piece of work
// (a copy-all, a restore), on a session of its own, until the object goes:
// no other brqadmin makes, copies, restores or upgrades meanwhile, and this
// process's own makers take no lock of their own. Take waits for another
// maker at work within the bound of a statement, then gives up naming it.
class MakerLock {
 public:
  MakerLock() = default;
  ~MakerLock();
  MakerLock(const MakerLock&) = delete;
  MakerLock& operator=(const MakerLock&) = delete;
  // `ownersWork`, when given: the work only the database's owner (or a
  // role with its rights) does; another role is refused before the wait,
  // with DatabaseOwner::Refused.
  bool Take(std::string& error, const char* ownersWork = nullptr);
  // The session holding the lock (null before Take), whether its database
  // held the catalog when it connected, who is connected and who owns the
  // database, and its server process.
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
bool ForEach(const std::string& path, const std::function<void(std::string_view record)>& visit, std::string& error,
             RecordOrder order);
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

// The restore of a dump (recordfile.h, serverrestore.cpp).
bool Restore(const std::string& dump, std::size_t& filesBefore, std::string& error);
// pg_restore's script, written for one transaction (--single-transaction),
// as psql runs it inside the restore's own: its BEGIN, before anything of
// the dump, is dropped, and its COMMIT, after all of it, with nothing but
// comments and psql's own commands following, is held back and dropped, so
// that the transaction ends with the restore's COMMIT or not at all. A
// COMMIT that more of the script follows is the dump's content (a line of
// a function's body or of a table's data) and goes on as it stands.
class RestoreScript {
 public:
  // What of the script, given in pieces of any size, psql may run now.
  std::string Feed(std::string_view chunk);
  // At the script's end: what psql is still to run, the dropped COMMIT
  // aside; false when the script was not one transaction from its start
  // to its end.
  bool End(std::string& rest);

 private:
  void Line(std::string_view line, std::string& out);
  std::string partial_;  // a line not ended yet
  bool begun_ = false;
  std::string held_;  // a COMMIT and what followed it
};

// What the restore runs once it holds the tables, before and after it drops
// what was there: a statement that fails (SQLSTATE 55006, object_in_use)
// while any session other than its own and the session `keptPid` (the
// restore's own, which holds the makers' lock) is connected to the
// database, naming how many programs and which (DescribeClientSql), and
// does nothing otherwise; what the server knows of its sessions is asked
// anew each time, within a transaction too.
std::string ProgramsConnectedGuard(int keptPid);

}  // namespace brq::server
