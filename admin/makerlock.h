#pragma once
// The admin lock: one brqadmin at a time makes, copies, restores or
// upgrades on the record server (the makers' lock), and a piece of work
// that holds it from start to end (copy-all, remove-copied, a restore) is
// sure before every COMMIT that it still holds it, so that nothing is
// committed once it is lost. A lock of the session, in the advisory key
// space the files' own locks use; waited for within the bound of a
// statement, naming who is at work. The other commands on the server (a
// file's records read or written, its description, its locks, the form)
// wait the same way for a restore at work only. For brqadmin's commands
// and the work on the server (admin/): the catalog's form, the files made,
// the restore.
#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/serverconnect.h"

namespace brq {

// Told the line that says so, once, when the work waits for another
// brqadmin at work on the record server: who, and for how long at most.
using WaitingTold = std::function<void(const std::string& line)>;

namespace server {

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
// The key a restore's lock session holds beside the makers' lock, from
// before its first look at the sessions connected to its end: what only
// reads or writes files' records waits while it is held (RestoreAwaited).
inline constexpr std::int64_t kRestoreKey = kMakerLockKey - 2;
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

// The server process of the session that holds the makers' lock for this
// process's whole work (a MakerLock), or 0: its makers then take no lock
// of their own, and make sure before their COMMIT that it is still held.
int MakerLockPid();

// The makers' lock inside the caller's transaction on `pg`, a maker's
// session (one that holds kMakerWaitKey from its first statement on), held
// to the transaction's end: waited for while another maker holds it, within
// the bound of a statement, then given up with the reason and who holds it.
// Nothing is taken where this process holds the lock for its whole work
// (MakerLock): Commit looks at that one.
bool TakeMakerLockInTransaction(PGconn* pg, std::string& error);
// COMMIT, in the same round trip as a last look at the makers' lock that
// this process holds for its whole work, when it holds one: nothing is
// committed once that lock is lost (the transaction is rolled back).
bool Commit(PGconn* pg, std::string& error);

}  // namespace server

// For as long as the object lives, once taken: no other brqadmin makes,
// copies, restores, upgrades or removes what was copied on the record
// server, and this process's own work there takes no lock of its own (a
// copy-all holds it from its first file to its last, a remove-copied from
// its first look at the server to its last removal; a create, copy or
// upgrade from before its first connection to the server). Take waits for
// another brqadmin at work (a restore too: the work then meets the
// restored database) within the bound of a statement, telling `waiting`
// once as it begins, then gives up, naming who is at work. A role without
// the database owner's rights (the programs': a remove-copied only reads
// the server) waits without a session there, so that a restore it waits
// for does not count it as a program connected. The lock lives in a
// session of its own, which names `command` (the work, "copy-all") after
// the program, as every message naming it does; once that session has
// ended (ended by an administrator, timed out, the server restarted), the
// work commits nothing more on the server, and Held says so.
class ServerWorkHeld {
 public:
  ServerWorkHeld();
  ~ServerWorkHeld();
  ServerWorkHeld(const ServerWorkHeld&) = delete;
  ServerWorkHeld& operator=(const ServerWorkHeld&) = delete;
  bool Take(std::string& error, std::string_view command = {}, const WaitingTold& waiting = nullptr);
  // Whether the lock taken is still held; false with the reason.
  bool Held(std::string& error);

 private:
  std::unique_ptr<server::MakerLock> lock_;
};

// For as long as the object lives, once taken: the work of a command that
// makes nothing (an import, export, stat, verify, locks, form) meets no
// restore at work on the record server in force (nothing to do without
// one). Take waits for a restore at work as ServerWorkHeld does (telling
// `waiting` once, naming it; not counted by it as connected meanwhile, and
// without a session there where the role has not the owner's rights),
// within the bound of a statement, then gives up naming it; then the work
// meets the restored database. Another brqadmin at work is not waited for:
// it holds none of the tables the work reads. The session, named `command`
// after the program, stays until the object goes: a restore begun
// meanwhile finds it connected, and refuses as for a program.
class RestoreAwaited {
 public:
  RestoreAwaited() = default;
  ~RestoreAwaited();
  RestoreAwaited(const RestoreAwaited&) = delete;
  RestoreAwaited& operator=(const RestoreAwaited&) = delete;
  bool Take(std::string& error, std::string_view command, const WaitingTold& waiting = nullptr);

 private:
  PGconn* pg_ = nullptr;
};

}  // namespace brq
