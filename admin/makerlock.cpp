// The admin lock on the record server (makerlock.h): taking the makers'
// lock, waiting while another brqadmin holds it and naming that one, the
// lock a piece of work holds from start to end, and its check before every
// COMMIT.
#include "admin/makerlock.h"

#include <chrono>
#include <optional>

#include "admin/serversql.h"
#include "engine/engine.h"
#include "engine/serverlink.h"
#include "engine/serverwait.h"

namespace brq {

namespace server {

namespace {

// The server process of the session that holds the makers' lock for this
// process's whole work (a MakerLock), or 0: its makers then take no lock
// of their own, and make sure before their COMMIT that it is still held.
int makerLockPid = 0;

// How often the lock of the catalog's makers is asked for again while
// another maker holds it.
constexpr std::chrono::milliseconds kMakerPoll{100};
// How long a maker without the owner's rights stays away between two asks
// while another maker is at work: a restore's guard, which looks every
// 100 ms and gives sessions that come and go 3 s, sees a moment without it.
constexpr std::chrono::milliseconds kMakerAwayPause{1000};

// Who holds the advisory lock on `key` (the makers' lock, a restore's
// kRestoreKey), as brqadmin locks names a holder, or "" when nobody does
// (or the server cannot tell).
std::string HolderOf(PGconn* pg, std::int64_t key) {
  Result r(server::Exec(pg, ("SELECT " + DescribeClientSql("a.application_name", "a.pid") +
                             " FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE " +
                             AdvisoryKeyHeldSql("l", key) + " LIMIT 1")
                                .c_str()));
  return r.Ok() && r.Rows() == 1 ? r.Text(0, 0) : std::string();
}

// Another maker holds the makers' lock: who, by its command, as far as
// the server tells (`holder`, from HolderOf: "brqadmin restore
// (process 4790 on ...)").
std::string AtWork(const std::string& holder) {
  return "record server: " + (holder.empty() ? std::string("another brqadmin") : holder) + " is at work";
}
// The same, once the wait for it has gone on for the bound of a statement.
std::string NotFinished(const std::string& atWork) {
  return atWork + " and has not finished within " + std::to_string(kStatementBound.count()) + " s";
}
constexpr const char* kMakerWaitGivenUp = "record server: the wait for another brqadmin at work was given up";

// How a session takes the makers' lock: waiting for it inside its
// transaction (held to the transaction's end) or in the session (held to
// the session's end), both from a session that holds kMakerWaitKey while
// it waits; asking once in the session, never waiting (Once); or asking
// once in a session that holds kMakerWaitKey, which the caller closes
// while another maker is at work, to wait without a session (Away).
enum class Hold { Transaction, Session, Once, Away };

// What a maker's session waits for: the makers' lock, which it then holds;
// or the end of a restore at work (RestoreAwaited), holding nothing.
enum class Want { Lock, NoRestore };

// Whether no restore is at work (1) or one is (0), asked by a session that
// holds kMakerWaitKey ($1) once: it lets that go first, then looks, and
// holds it again where a restore is at work, as a session waiting for the
// makers' lock holds it. A restore takes kRestoreKey before its first look
// at the sessions connected, so that one that comes after this look finds
// this session no longer waiting, and counts it as connected. (The row of
// w comes first: the looks depend on it.)
std::string NoRestoreSql() {
  return "SELECT CASE WHEN EXISTS(SELECT FROM pg_locks l WHERE w.gone IS NOT NULL AND " +
         AdvisoryKeyHeldSql("l", kRestoreKey) +
         ") THEN (SELECT 0 FROM pg_advisory_lock_shared($1::bigint) WHERE w.gone IS NOT NULL) ELSE 1 END"
         " FROM (SELECT pg_advisory_unlock_shared($1::bigint) AS gone) w";
}

// The lock that lets one maker of the catalog work at a time: waited for
// while another maker (a second brqadmin) holds it, asked for again every
// kMakerPoll within the bound of a statement on the wait clock, and given
// up then with the reason and who holds it (Once and Away: given up at
// once, with `atWork` set). `waiting`, when given, is told who is at work
// as the wait begins (Away: as it would). The lock_timeout of the session
// (the busy timeout, for the programs' writes) does not bound this wait:
// what another brqadmin makes or copies takes longer. Once the lock is
// held or the wait given up, the session no longer holds kMakerWaitKey. A
// process that holds the lock for its whole work (MakerLock) takes none
// again in a transaction. Want::NoRestore: the same wait, in the session
// (Session or Away), for no restore at work, taking nothing.
bool TakeMakerLock(PGconn* pg, std::string& error, Hold hold, const WaitingTold& waiting = nullptr,
                   bool* atWork = nullptr, Want want = Want::Lock) {
  if (want == Want::Lock && hold == Hold::Transaction && makerLockPid != 0) return true;
  const std::int64_t deadline =
      serverwait::NowMs() + std::chrono::duration_cast<std::chrono::milliseconds>(kStatementBound).count();
  const bool restore = want == Want::NoRestore;
  const std::string sql = restore                      ? NoRestoreSql()
                          : hold == Hold::Transaction ? "SELECT pg_try_advisory_xact_lock($1)::int"
                                                      : "SELECT pg_try_advisory_lock($1)::int";
  // Who is at work: the holder of the makers' lock, or of a restore's key.
  const std::int64_t key = restore ? kMakerWaitKey : kMakerLockKey, worker = restore ? kRestoreKey : kMakerLockKey;
  bool held = false, told = false;
  while (!held) {
    Result r(Query(pg, sql.c_str(), {std::to_string(key)}));
    if (!r.Ok() || r.Rows() != 1) {
      error = Message(pg, "record server");
      return false;
    }
    held = r.TextInt(0, 0) != 0;
    if (held) break;
    if (atWork) *atWork = true;
    // Who holds it is asked where it is said, not at every ask.
    const bool once = hold == Hold::Once || hold == Hold::Away;
    const std::string holder = once || (waiting && !told) ? HolderOf(pg, worker) : std::string();
    if (hold == Hold::Once) {
      error = AtWork(holder);
      return false;
    }
    if (waiting && !told) {
      waiting("another brqadmin is at work on the record server" + (holder.empty() ? "" : " (" + holder + ")") +
              ": waiting for it to end, up to " + std::to_string(kStatementBound.count()) + " s");
    }
    told = true;
    if (hold == Hold::Away) {
      error = AtWork(holder);
      return false;
    }
    if (serverwait::NowMs() >= deadline) {
      error = NotFinished(AtWork(HolderOf(pg, worker)));
      break;
    }
    if (!serverwait::Sleep(kMakerPoll)) {
      error = kMakerWaitGivenUp;
      break;
    }
  }
  if (hold == Hold::Once) return true;
  // The look at a restore has let kMakerWaitKey go where it found none.
  if (restore) return held;
  Result waited(Query(pg, "SELECT pg_advisory_unlock_shared($1)", {std::to_string(kMakerWaitKey)}));
  if (held && !waited.Ok()) {
    error = Message(pg, "record server");
    return false;
  }
  return held;
}

}  // namespace

std::string MakerLockHeldCheck(int pid) {
  return "DO $brq_held$ BEGIN IF NOT EXISTS(SELECT FROM pg_locks l WHERE l.pid = " + std::to_string(pid) + " AND " +
         AdvisoryKeyHeldSql("l", kMakerLockKey) + ") THEN " + RefusalSql(SqlText(kMakerLockLost)) +
         "; END IF; END $brq_held$";
}

int MakerLockPid() { return makerLockPid; }

bool TakeMakerLockInTransaction(PGconn* pg, std::string& error) { return TakeMakerLock(pg, error, Hold::Transaction); }

bool Commit(PGconn* pg, std::string& error) {
  const std::string sql = (makerLockPid != 0 ? MakerLockHeldCheck(makerLockPid) + ";\n" : std::string()) + "COMMIT";
  Result r(server::Exec(pg, sql.c_str()));
  if (r.Ok()) return true;
  const char* said = r.get() ? PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  const auto own = OwnRefusal(said ? said : "");
  error = own ? *own : Message(pg, "record server");
  Result ignored(server::Exec(pg, "ROLLBACK"));
  return false;
}

MakerLock::~MakerLock() {
  if (!pg_) return;
  makerLockPid = 0;
  PQfinish(pg_);  // the session's end gives the lock back
}

namespace {

// A maker's session (MakerLock::Take) in `pg`, connected with `command`,
// once it holds the makers' lock (Want::Lock), or once no restore is at
// work (Want::NoRestore, holding nothing; MakerLock::Meeting::Wait only);
// `catalog` and `owner` as Connect tells them, the catalog asked again
// once the lock is held. False, with the reason, where it cannot be had.
bool MakersSession(PGconn*& pg, bool& catalog, DatabaseOwner& owner, std::string& error, std::string_view command,
                   const char* ownersWork, MakerLock::Meeting meeting, const WaitingTold& waiting, Want want) {
  const bool wait = meeting == MakerLock::Meeting::Wait;
  const std::int64_t deadline =
      serverwait::NowMs() + std::chrono::duration_cast<std::chrono::milliseconds>(kStatementBound).count();
  bool told = false;
  const WaitingTold once = [&](const std::string& line) {
    if (waiting && !told) waiting(line);
    told = true;
  };
  bool held = false;
  while (true) {
    if (Connect(Setting(), pg, error, &catalog, &owner, wait ? std::optional(kMakerWaitKey) : std::nullopt,
                command) != BtrStatus::Success) {
      error = "record server: " + error;
      pg = nullptr;
      return false;
    }
    if (ownersWork && !owner.rights) {
      error = owner.Refused(ownersWork);
      break;
    }
    // A role without the owner's rights counts as a program connected to
    // a restore, whatever it holds: it waits without a session, and asks
    // again on a new one after a pause in which the restore sees it gone.
    const bool away = wait && !owner.rights;
    bool atWork = false;
    held = TakeMakerLock(pg, error, !wait ? Hold::Once : away ? Hold::Away : Hold::Session, once, &atWork, want);
    if (held || !away || !atWork) break;
    PQfinish(pg);
    pg = nullptr;
    if (serverwait::NowMs() >= deadline) {
      error = NotFinished(error);
      return false;
    }
    if (!serverwait::Sleep(kMakerAwayPause)) {
      error = kMakerWaitGivenUp;
      return false;
    }
  }
  if (held && want == Want::Lock) {
    // Asked again once the lock is held: a restore waited for has put
    // another database in place. The session stays however long the work
    // leaves it idle: the server's idle_session_timeout (from version 14)
    // does not end it.
    std::string sql = CatalogThereSql();
    if (PQserverVersion(pg) >= 140000) sql += ", set_config('idle_session_timeout', '0', false)";
    Result r(server::Exec(pg, sql.c_str()));
    held = r.Ok() && r.Rows() == 1;
    if (held) catalog = r.TextInt(0, 0) != 0;
    if (!held) error = Message(pg, "record server");
  }
  if (!held) {
    PQfinish(pg);
    pg = nullptr;
    return false;
  }
  return true;
}

}  // namespace

bool MakerLock::Take(std::string& error, std::string_view command, const char* ownersWork, Meeting meeting,
                     const WaitingTold& waiting) {
  if (pg_) return true;
  if (!MakersSession(pg_, catalog_, owner_, error, command, ownersWork, meeting, waiting, Want::Lock)) return false;
  makerLockPid = PQbackendPID(pg_);
  return true;
}

bool MakerLock::Held(std::string& error) {
  if (pg_) {
    Result r(server::Exec(pg_, ("SELECT count(*) FROM pg_locks l WHERE l.pid = pg_backend_pid() AND " +
                                AdvisoryKeyHeldSql("l", kMakerLockKey))
                                   .c_str()));
    if (r.Ok() && r.Rows() == 1 && r.TextInt(0, 0) > 0) return true;
  }
  error = kMakerLockLost;
  return false;
}

int MakerLock::Pid() const { return pg_ ? PQbackendPID(pg_) : 0; }

}  // namespace server

ServerWorkHeld::ServerWorkHeld() = default;
ServerWorkHeld::~ServerWorkHeld() = default;
bool ServerWorkHeld::Take(std::string& error, std::string_view command, const WaitingTold& waiting) {
  if (!ServerSet(error)) return false;
  auto lock = std::make_unique<server::MakerLock>();
  if (!lock->Take(error, command, nullptr, server::MakerLock::Meeting::Wait, waiting)) return false;
  lock_ = std::move(lock);
  return true;
}
bool ServerWorkHeld::Held(std::string& error) {
  if (lock_) return lock_->Held(error);
  error = "no lock was taken";
  return false;
}

RestoreAwaited::~RestoreAwaited() { PQfinish(pg_); }
bool RestoreAwaited::Take(std::string& error, std::string_view command, const WaitingTold& waiting) {
  if (pg_ || !server::InUse()) return true;
  bool catalog = false;
  server::DatabaseOwner owner;
  return server::MakersSession(pg_, catalog, owner, error, command, nullptr, server::MakerLock::Meeting::Wait, waiting,
                               server::Want::NoRestore);
}

}  // namespace brq
