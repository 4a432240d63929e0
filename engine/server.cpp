// The record files on a PostgreSQL server, behind the same calls as the
// files on the local disk.
//
// Where the records live. One catalog table names every file:
//   brq_file(id, name, record_length, key_length, duplicates)
// `name` is the file's one name on the server (FileName). File `id` keeps
// its records in brq_rec_<id>(id bigint identity, k bytea, data bytea, ver
// bigint) with an index on k (unique, or on (k, id) for a file with
// duplicates): bytea compares byte by byte, so key order is as on the local
// disk; ids are never given out twice, so Step Next goes in insertion order.
// No counts are kept: Stat counts the records (and distinct keys) when
// asked, so a write touches its record table and nothing else. Table names
// are only ever made from the integer id; every value travels as a bound
// parameter.
//
// The file's advisory lock, in the one-bigint key space (the file id):
// Begin holds it exclusively for its transaction, and Insert and Delete take
// it shared for their statement, so they wait (up to the busy timeout) while
// another handle's transaction is open, and never queue behind each other.
// Record locks live apart in the two-int4 key space (file id, record id):
// a handle's lock is its session's; an update or delete that gives it back
// takes the same key for its transaction first, so that the record stays
// locked until the write is committed.
//
// A connection per handle: a handle's transaction is its session's, and the
// record locks are the session's advisory locks (file id, record id), which
// the server drops when the session ends however it ends. Since every handle
// has its own session, handles of one process lock each other out as
// processes do.
#include "engine/server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/callshape.h"
#include "engine/serverconnect.h"
#include "engine/servername.h"
#include "engine/serverwait.h"

namespace brq::server {

namespace {

using namespace BtrStatus;
using callshape::BlockState;
using callshape::ReadBlock;
using callshape::WriteBlock;

// Btrieve's "record manager inactive": the server cannot be reached, or the
// connection was lost. Open answers it as the engine not started.
constexpr int kServerGone = ServerGone;

// The first eight are the seeks (callshape::Seek), then the same eight again
// each taking the lock of what it finds (Work::Read).
enum Stmt {
  kLockedBase = callshape::kSeekCount,
  kById = kLockedBase + callshape::kSeekCount,
  kInsert,
  kUpdate,
  kVersion,
  kDelete,
  kCounts,
  kTryLock,
  kUnlock,
  kUnlockOne,
  kHolder,
  kBeginLock,
  kBatch,
  kBatchTo,
  kStmtCount
};
static_assert(kStmtCount <= 64);

// The record id as the second half of the advisory lock key, in SQL.
constexpr const char* kSqlLockKey = "((id + 2147483648) % 4294967296 - 2147483648)::int4";

// The oid of the record table of a catalog row (null when there is none),
// in SQL: a table made anew has another.
constexpr const char* kSqlRecordTableOid = "to_regclass('brq_rec_' || id)::oid";

// `where`: the place of the row found, as its column c.
std::string SeekSql(int which, const std::string& t, bool dup, int keyParam, bool where = false) {
  const std::string p = "$" + std::to_string(keyParam);
  const std::string up = dup ? "k, id" : "k";
  const std::string down = dup ? "k DESC, id DESC" : "k DESC";
  const std::string head = std::string("SELECT id, data, ver") + (where ? ", ctid AS c" : "") + " FROM " + t;
  switch (which) {
    case callshape::kSeekEqual: return head + " WHERE k = " + p + (dup ? " ORDER BY id LIMIT 1" : "");
    case callshape::kSeekGreater: return head + " WHERE k > " + p + " ORDER BY " + up + " LIMIT 1";
    case callshape::kSeekGreaterOrEqual: return head + " WHERE k >= " + p + " ORDER BY " + up + " LIMIT 1";
    case callshape::kSeekLessThan: return head + " WHERE k < " + p + " ORDER BY " + down + " LIMIT 1";
    case callshape::kSeekLessOrEqual: return head + " WHERE k <= " + p + " ORDER BY " + down + " LIMIT 1";
    case callshape::kSeekFirst: return head + " ORDER BY " + up + " LIMIT 1";
    case callshape::kSeekLast: return head + " ORDER BY " + down + " LIMIT 1";
    default: return head + " WHERE id > " + p + " ORDER BY id LIMIT 1";
  }
}

// A batch (EngineReadBatch): up to $2 records after key $1, the first of
// each key; with a last key $3, those up to it and the first one after it.
std::string BatchSql(const std::string& t, bool dup, bool toLast) {
  const std::string distinct = dup ? "DISTINCT ON (k) " : "";
  const std::string order = dup ? " ORDER BY k, id" : " ORDER BY k";
  const std::string from = "SELECT " + distinct + "id, data, ver, k FROM " + t + " WHERE k > $1";
  if (!toLast) return from + order + " LIMIT $2::int";
  return "SELECT id, data, ver FROM ((" + from + " AND k <= $3" + order + " LIMIT $2::int) UNION ALL (" +
         "SELECT id, data, ver, k FROM " + t + " WHERE k > $1 AND k > $3" + order + " LIMIT 1)) b" + order +
         " LIMIT $2::int";
}
// The release of the record's lock that goes with its update or delete
// (when $REL is true), in the same statement, only for a row written: the
// record's lock for the transaction is taken first (it holds off every other
// handle's lock until the write is committed, when the server drops it), then
// the handle's own lock is given back. Non-null when it was.
std::string ReleaseWithWrite(const std::string& release, const std::string& file, const std::string& key) {
  return "CASE WHEN " + release + "::bool THEN pg_try_advisory_xact_lock(" + file + ", " + key +
         "::int4) AND pg_advisory_unlock(" + file + ", " + key + "::int4) END";
}

std::string Sql(int s, int fileId, bool dup) {
  const std::string t = RecordTable(fileId);
  if (s < kLockedBase) return SeekSql(s, t, dup, 1);
  if (s < kById) {
    // The seek in a subquery of its own (OFFSET 0 keeps each level one, and
    // so the order of what they do), so that only the one record found is
    // locked; a record the handle holds already ($1) is not locked twice
    // (advisory locks count). The snapshot of the seek was taken before the
    // lock: a writer may have finished in between (every writer holds the
    // record's lock until its write is committed, and marks the version it
    // replaced or deleted in place as it writes). Once the lock is held, the
    // version found is looked at again in place: when nobody has marked it,
    // it is the record as it stands under the lock, and the lock held before
    // ($3, its lock key $4), which the move gives back, goes in the same
    // statement; otherwise (`fresh` false) the caller looks again.
    return std::string("SELECT id, data, ver, got, fresh, CASE WHEN got AND fresh AND $3::bigint <> 0 AND id <>"
                       " $3::bigint THEN pg_advisory_unlock($2::int4, $4::int4) END FROM (SELECT id, data, ver, got,"
                       " CASE WHEN NOT got THEN true ELSE coalesce((SELECT x.xmax = '0'::xid FROM ") +
           t +
           " x WHERE x.ctid = l.c), false) END AS fresh FROM (SELECT id, data, ver, c, CASE WHEN id ="
           " ANY($1::bigint[]) THEN true ELSE pg_try_advisory_lock($2::int4, " +
           kSqlLockKey + ") END AS got FROM (" + SeekSql(s - kLockedBase, t, dup, 5, true) +
           " OFFSET 0) s OFFSET 0) l OFFSET 0) f";
  }
  switch (s) {
    case kById: return "SELECT id, data, ver FROM " + t + " WHERE id = $1";
    // The file's lock, shared, before the row goes in ($3: the file id).
    case kInsert:
      return "INSERT INTO " + t +
             "(k, data) SELECT $1::bytea, $2::bytea FROM pg_advisory_xact_lock_shared($3::bigint)"
             " ON CONFLICT DO NOTHING RETURNING id";
    // A new key is looked for only when the key changes. $5: the lock goes
    // with it (file $6, lock key $7).
    case kUpdate:
      return "UPDATE " + t + " SET k = $1, data = $2, ver = ver + 1 WHERE id = $3 AND ver = $4" +
             (dup ? "" : " AND (k = $1 OR NOT EXISTS(SELECT 1 FROM " + t + " o WHERE o.k = $1 AND o.id <> $3))") +
             " RETURNING ver, " + ReleaseWithWrite("$5", "$6::int4", "$7");
    case kVersion: return "SELECT ver FROM " + t + " WHERE id = $1";
    // The file's lock, shared, taken once before the row is looked for ($3).
    // $4: the lock goes with it (lock key $5).
    case kDelete:
      return "DELETE FROM " + t +
             " WHERE id = $1 AND ver = $2 AND EXISTS(SELECT FROM pg_advisory_xact_lock_shared($3::bigint))"
             " RETURNING " +
             ReleaseWithWrite("$4", "$3::bigint::int4", "$5");
    // The records and the distinct keys, counted.
    case kCounts:
      return "SELECT count(*), " + std::string(dup ? "count(DISTINCT k)" : "count(*)") + " FROM " + t;
    case kTryLock: return "SELECT pg_try_advisory_lock($1::int4, $2::int4)";
    case kUnlock: return "SELECT pg_advisory_unlock($1::int4, x) FROM unnest($2::int4[]) x";
    case kUnlockOne: return "SELECT pg_advisory_unlock($1::int4, $2::int4)";
    case kBatch:
    case kBatchTo: return BatchSql(t, dup, s == kBatchTo);
    // Takes the lock when it came free, else names its holder.
    case kHolder:
      return "SELECT pg_try_advisory_lock($1::int4, $2::int4), (SELECT a.application_name FROM pg_locks l"
             " JOIN pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2"
             " AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())"
             " AND l.classid::bigint = $1::int4 AND l.objid::bigint = ($2::int4::bigint + 4294967296) % 4294967296"
             " AND l.pid <> pg_backend_pid() LIMIT 1)";
    default: return "SELECT pg_advisory_xact_lock($1::bigint)";
  }
}

struct Handle {
  std::uint32_t id = 0;
  std::string setting;  // where it was opened; it connects there again
  PGconn* pg = nullptr;
  std::uint64_t prepared = 0;  // statements prepared on this connection
  int fileId = 0;
  std::string name;      // the file's name in the catalog
  std::string tableOid;  // its record table's oid when it was opened ("" for none)
  std::uint16_t recordLength = 0;
  std::uint16_t keyLength = 0;
  bool duplicates = false;
  bool readOnly = false;
  bool lost = false;                     // the connection went; the next call connects again
  bool lossUnanswered = false;           // ... and no call has answered 20 for it yet
  bool fileGone = false;                 // connected again, it found its file made anew or gone
  bool inTransaction = false;
  int transactionLost = 0;               // the server ended the open transaction with this status
  callshape::LockBook locks;
  // The next batch of a walk, asked for before the walk wants it (see
  // ReadBatch): sent, its answer not yet taken.
  struct Ahead {
    bool sent = false;
    std::string walkedTo;             // the key of the last record the last batch gave
    std::string after;                // the key it follows
    std::optional<std::string> last;  // its last key
    int limit = 0;                    // the rows it asked for
  } ahead;

  bool Holds(std::int64_t rec) const { return locks.Holds(rec); }
  std::uint16_t RecordLength() const { return recordLength; }
  std::uint16_t KeyLength() const { return keyLength; }
};

struct Table {
  std::unordered_map<std::uint32_t, std::unique_ptr<Handle>> handles;
  std::uint32_t nextId = 1;
  std::uint32_t generation = 1;
  std::int32_t pid = ::getpid();
};

Table& TheTable() {
  static Table* t = new Table;  // never destroyed: handles may be used until exit
  return *t;
}

// A bound parameter: text (format 0) or bytes (format 1).
struct Param {
  std::string text;
  const void* bytes = nullptr;
  int length = 0;
  static Param Text(std::string t) { return Param{std::move(t), nullptr, 0}; }
  static Param Int(std::int64_t v) { return Text(std::to_string(v)); }
  static Param Bytes(const void* p, std::size_t n) { return Param{{}, p, static_cast<int>(n)}; }
};

std::string IntArray(const std::vector<std::int64_t>& values) {
  std::string out = "{";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
  return out + "}";
}

// libpq's PQexecPrepared and PQprepare, waited for in slices (and PQexec,
// PQexecParams: Exec, ExecParams, serverlink.h).
PGresult* ExecPrepared(PGconn* pg, const char* name, int n, const char* const* values, const int* lengths,
                       const int* formats) {
  return Answer(pg, PQsendQueryPrepared(pg, name, n, values, lengths, formats, 1) == 1);
}
PGresult* PrepareOn(PGconn* pg, const char* name, const char* sql) {
  return Answer(pg, PQsendPrepare(pg, name, sql, 0, nullptr) == 1);
}

std::string StmtName(Stmt s) { return "b" + std::to_string(s); }

// The connection went, and with it the session's locks and transaction;
// the next call connects again.
void LoseConnection(Handle& h) {
  h.lost = true;
  h.lossUnanswered = true;
  h.ahead.sent = false;
  h.locks.Forget();
  if (h.inTransaction && h.transactionLost == 0) h.transactionLost = kServerGone;
}

// Every statement on a handle's connection that fails ends here: a lost
// connection is known as lost (20), and a transaction the server has given
// up is rolled back at once, so that the handle's reads and the release of
// its locks go on working; its later writes and End answer this status.
int Failed(Handle& h, const PGresult* r) {
  const int status = StatusOf(h.pg, r);
  if (status == kServerGone) {
    LoseConnection(h);
  } else if (h.inTransaction && PQtransactionStatus(h.pg) == PQTRANS_INERROR) {
    if (h.transactionLost == 0) h.transactionLost = status;
    Exchanged();
    Result rollback(Exec(h.pg, "ROLLBACK"));
    if (!rollback.Ok() && StatusOf(h.pg, rollback.get()) == kServerGone) LoseConnection(h);
  }
  return status;
}

// A statement of the handle's file, prepared on the handle's connection on
// first use. 0, or the status of the failure.
int Prepare(Handle& h, Stmt s) {
  if (h.prepared & (std::uint64_t{1} << s)) return Success;
  Exchanged();
  Result prep(PrepareOn(h.pg, StmtName(s).c_str(), Sql(s, h.fileId, h.duplicates).c_str()));
  if (!prep.Ok()) return Failed(h, prep.get());
  h.prepared |= std::uint64_t{1} << s;
  return Success;
}

// Parameters as libpq takes them.
struct Bound {
  const char* values[8] = {};
  int lengths[8] = {};
  int formats[8] = {};
  int n = 0;
  explicit Bound(std::initializer_list<Param> params) {
    for (const Param& p : params) {
      if (p.bytes) {
        values[n] = static_cast<const char*>(p.bytes);
        lengths[n] = p.length;
        formats[n] = 1;
      } else {
        values[n] = p.text.c_str();
      }
      ++n;
    }
  }
};

// Runs a statement of the handle's file, preparing it on first use. Results
// come as bytes. 0, or the status of the failure.
int Run(Handle& h, Stmt s, std::initializer_list<Param> params, Result& out) {
  if (int st = Prepare(h, s); st != Success) return st;
  const Bound b(params);
  Exchanged();
  out.Reset(ExecPrepared(h.pg, StmtName(s).c_str(), b.n, b.values, b.lengths, b.formats));
  return out.Ok() ? Success : Failed(h, out.get());
}

// A command without parameters (BEGIN, COMMIT, ROLLBACK).
int Command(Handle& h, const char* sql) {
  Exchanged();
  Result r(Exec(h.pg, sql));
  return r.Ok() ? Success : Failed(h, r.get());
}

// Sends the batch `stmt` (prepared) of up to `limit` rows after the key
// `after`, up to `last`, as the handle's batch under way (h.ahead); its
// answer is taken by TakeAhead. Not sent when the connection takes nothing.
void SendBatch(Handle& h, Stmt stmt, const std::string& after, const std::optional<std::string>& last, int limit) {
  h.ahead.after = after;
  h.ahead.last = last;
  h.ahead.limit = limit;
  // The parameters as Run binds them: the keys as bytes, the count as text.
  const std::string rows = std::to_string(limit);
  const char* values[] = {after.data(), rows.c_str(), last ? last->data() : nullptr};
  const int lengths[] = {static_cast<int>(after.size()), 0, last ? static_cast<int>(last->size()) : 0};
  const int formats[] = {1, 0, 1};
  h.ahead.sent = PQsendQueryPrepared(h.pg, StmtName(stmt).c_str(), last ? 3 : 2, values, lengths, formats, 1) == 1;
  if (h.ahead.sent) Exchanged();
}

// The answer to the batch under way, waited for as any answer: null when
// none could be sent (Failed takes that for a lost connection).
PGresult* TakeAhead(Handle& h) {
  const bool sent = h.ahead.sent;
  h.ahead.sent = false;
  return Answer(h.pg, sent);
}

// Before any other call on the handle: a batch sent ahead that the walk no
// longer wants is taken off the connection and dropped.
void Settle(Handle& h) {
  if (!h.ahead.sent) return;
  Result r(TakeAhead(h));
  if (!r.Ok()) Failed(h, r.get());
}

// A handle whose connection went connects again before its next call; what
// the lost session held (locks, the transaction) is gone. Meanwhile the file
// may have been made anew (a restore of the database makes every table
// anew, and a file made after it may be given the old file's id) or
// removed: the handle goes on only when the catalog still names its file
// by its id and the file's record table is the one it opened, asked in one
// round trip after the connection's own. Otherwise the handle no longer
// names the file it opened: it answers 3 until it is closed, connected to
// nothing.
int Revive(Handle& h) {
  if (!h.lost) return Success;
  // The old connection first: on a full server it holds a slot.
  PQfinish(h.pg);
  h.pg = nullptr;
  std::string error;
  bool catalog = false;
  if (int st = Connect(h.setting, h.pg, error, &catalog); st != Success) return st;
  const auto giveUp = [&](int status) {
    PQfinish(h.pg);
    h.pg = nullptr;
    return status;
  };
  bool same = catalog;
  if (catalog) {
    const std::string id = std::to_string(h.fileId);
    const char* values[] = {id.c_str(), h.name.c_str()};
    Exchanged();
    Result r(ExecParams(
        h.pg, (std::string("SELECT ") + kSqlRecordTableOid + " FROM brq_file WHERE id = $1 AND name = $2").c_str(), 2,
        values, 0));
    // Not answered: asked again at the next call, on a new connection.
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return giveUp(StatusOf(h.pg, r.get()));
    same = r.Rows() == 1 && !r.IsNull(0, 0) && h.tableOid == PQgetvalue(r.get(), 0, 0);
  }
  if (!same) {
    h.fileGone = true;
    return giveUp(FileNotOpen);
  }
  h.prepared = 0;
  h.lost = false;
  return Success;
}

// A loss is answered with 20 once, by the call that finds it or, where that
// call answered something else (a batch sent ahead and dropped unread before
// the call's own work, a rollback after a refused statement, the release of
// a lock after a read), by the next call, before it connects again: until
// then the program believes it holds locks that the server has dropped.
int UnansweredLoss(Handle& h) {
  if (!h.lossUnanswered) return Success;
  h.lossUnanswered = false;
  return kServerGone;
}

// What a call answers: a 20 has answered the loss.
int Answered(Handle& h, int status) {
  if (status == kServerGone) h.lossUnanswered = false;
  return status;
}

int DropLocks(Handle& h, const std::vector<std::int64_t>& recs) {
  if (recs.empty() || h.lost) return Success;  // a lost session's locks went with it
  Result r;
  if (recs.size() == 1) return Run(h, kUnlockOne, {Param::Int(h.fileId), Param::Int(LockKey(recs[0]))}, r);
  std::vector<std::int64_t> keys;
  for (auto rec : recs) keys.push_back(LockKey(rec));
  return Run(h, kUnlock, {Param::Int(h.fileId), Param::Text(IntArray(keys))}, r);
}

// A lock held by another: free only when its holder is a program of this
// machine that has ended, once the server has ended its session; asked about
// every kHolderPoll, at most kHolderWait. 0 with the lock taken, 84, or the
// status of a failed statement.
int WaitForEndedHolder(Handle& h, std::int64_t rec) {
  const auto deadline = std::chrono::steady_clock::now() + kHolderWait;
  while (true) {
    Result r;
    if (int st = Run(h, kHolder, {Param::Int(h.fileId), Param::Int(LockKey(rec))}, r); st != Success) return st;
    if (r.BinaryBool(0, 0)) return Success;
    // No holder named: it let go between the two looks.
    if (!r.IsNull(0, 1) && !HolderEnded(std::string(r.Bytes(0, 1)))) return RecordLocked;
    if (std::chrono::steady_clock::now() >= deadline) return RecordLocked;
    if (!serverwait::Sleep(kHolderPoll)) {
      // Given up (the program is leaving): as a connection lost.
      ::shutdown(PQsocket(h.pg), SHUT_RDWR);
      LoseConnection(h);
      return kServerGone;
    }
  }
}

int TryLock(Handle& h, std::int64_t rec) {
  Result r;
  if (int st = Run(h, kTryLock, {Param::Int(h.fileId), Param::Int(LockKey(rec))}, r); st != Success) return st;
  if (r.BinaryBool(0, 0)) return Success;
  return WaitForEndedHolder(h, rec);
}

// A writing transaction: the file's lock, held exclusively until it ends,
// keeps other handles' transactions, inserts and deletes out.
int StartTransaction(Handle& h) {
  if (int st = Command(h, "BEGIN"); st != Success) return st;
  Result r;
  if (int st = Run(h, kBeginLock, {Param::Int(h.fileId)}, r); st != Success) {
    if (!h.lost) Command(h, "ROLLBACK");
    return st;
  }
  return Success;
}

// End succeeds only on the server's COMMIT: a server that had ended the
// transaction answers COMMIT with ROLLBACK (or that none is open), and a
// commit that fails has rolled the transaction back.
int FinishTransaction(Handle& h, bool commit) {
  int status = Success;
  if (!commit) {
    status = Command(h, "ROLLBACK");
  } else if (PQtransactionStatus(h.pg) != PQTRANS_INTRANS) {
    status = IoError;
  } else {
    Exchanged();
    Result r(Exec(h.pg, "COMMIT"));
    if (!r.Ok()) {
      status = Failed(h, r.get());
    } else if (std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0) {
      status = IoError;
    }
  }
  if (!h.lost && PQtransactionStatus(h.pg) != PQTRANS_IDLE) Command(h, "ROLLBACK");
  return status;
}

void CloseHandle(Handle& h) {
  Settle(h);
  if (!h.lost && PQstatus(h.pg) == CONNECTION_OK) {
    // The locks go before Close returns, not when the server gets round to
    // ending the session.
    if (PQtransactionStatus(h.pg) != PQTRANS_IDLE) Command(h, "ROLLBACK");
    Command(h, "SELECT pg_advisory_unlock_all()");
  }
  PQfinish(h.pg);
  h.pg = nullptr;
}

Handle* FindHandle(Table& t, const BlockState& s) {
  if (s.magic != callshape::kServerMagic || s.generation != t.generation || s.pid != t.pid) return nullptr;
  auto it = t.handles.find(s.handleId);
  return it == t.handles.end() ? nullptr : it->second.get();
}

struct Work : callshape::CallOn<Handle> {
  // `givenBack`: the lock held before, which the read gave back.
  void CopyOut(std::string_view bytes, std::int64_t rec, std::int64_t ver, bool lock, std::int64_t givenBack = 0) {
    std::memcpy(data.data(), bytes.data(), RecLen());
    dataLength = static_cast<std::uint32_t>(RecLen());
    if (key.size() >= KeyLen()) std::memcpy(key.data(), bytes.data(), KeyLen());
    if (lock && h.locks.single() != rec) callshape::SetSingleLock(h, rec, givenBack);
    Commit(rec, ver, rec);
  }

  // The update or delete of `rec`, made by `write` (its argument: whether
  // the release of the record's lock goes with it). When the handle holds
  // the record locked outside a transaction (the usual edit), it does: in
  // the same statement, only when the write was made, and the lock for the
  // rest of the write's transaction taken over by the transaction
  // (ReleaseWithWrite); `released` tells. Should the server refuse the
  // release, the write is made alone and its lock given back later (Wrote).
  int WriteRecord(std::int64_t rec, const std::function<int(bool release)>& write, Result& r, bool& released) {
    const bool release = !h.inTransaction && h.locks.single() == rec;
    int status = write(release);
    released = release && status == Success && r.Rows() == 1 && !r.IsNull(0, r.Columns() - 1);
    if (release && status == PermissionError && !h.lost) status = write(false);
    return status;
  }

  int Read(std::uint16_t op, bool lock);
  int ReadBatch(std::uint16_t operation, const std::optional<std::span<const std::uint8_t>>& lastKey,
                std::uint16_t& count, bool& atEnd);
  int Insert();
  int Update();
  int Delete();
  int Stat();
};

int Work::Read(std::uint16_t op, bool lock) {
  if (int st = ReadChecks(op); st != Success) return st;
  const bool stepping = op == BtrOp::StepNext;
  const callshape::Seek seek = callshape::SeekOf(op);
  const bool keyed = seek != callshape::kSeekFirst && seek != callshape::kSeekLast;
  const Param where = stepping ? Param::Int(state.physical) : Param::Bytes(key.data(), KeyLen());
  const int notFound = op == BtrOp::GetEqual ? KeyNotFound : EndOfFile;

  if (!lock) {
    Result r;
    const int st = keyed ? Run(h, static_cast<Stmt>(seek), {where}, r) : Run(h, static_cast<Stmt>(seek), {}, r);
    if (st != Success) return st;
    if (r.Rows() == 0) return notFound;
    if (r.Bytes(0, 1).size() != RecLen()) return IoError;
    CopyOut(r.Bytes(0, 1), r.BinaryInt(0, 0), r.BinaryInt(0, 2), false);
    return Success;
  }

  // The seek takes the lock of the record it finds and looks whether the
  // version it found is still the record as it stands (see Sql). When it
  // may not be (a mark on it: a writer that finished between the seek's
  // snapshot and the lock, or one whose transaction was undone), the
  // record's version is read again, with a snapshot taken under the lock:
  // the same version, and the record is as found; another (or none), and
  // the new lock goes and the seek starts again, seeing the write.
  const Param heldIds = Param::Text(IntArray(h.locks.All()));
  const Param file = Param::Int(h.fileId);
  const std::int64_t previous = h.locks.GivenBackByMove();
  const Param before = Param::Int(previous), beforeKey = Param::Int(LockKey(previous));
  const Stmt locked = static_cast<Stmt>(kLockedBase + static_cast<int>(seek));
  for (int attempt = 0; attempt < 16; ++attempt) {
    Result r;
    const int st = keyed ? Run(h, locked, {heldIds, file, before, beforeKey, where}, r)
                         : Run(h, locked, {heldIds, file, before, beforeKey}, r);
    if (st != Success) return st;
    if (r.Rows() == 0) return notFound;
    const std::int64_t rec = r.BinaryInt(0, 0), ver = r.BinaryInt(0, 2);
    const bool got = r.BinaryBool(0, 3), fresh = r.BinaryBool(0, 4);
    const std::int64_t gaveBack = !r.IsNull(0, 5) ? previous : 0;
    if (!h.Holds(rec) && !(got && fresh)) {
      // Held by another: free only when its holder has ended.
      if (!got) {
        if (int waited = WaitForEndedHolder(h, rec); waited != Success) return waited;
      }
      // The lock is held now: is the version found the one that stands?
      Result now;
      if (int st2 = Run(h, kVersion, {Param::Int(rec)}, now); st2 != Success) {
        callshape::Release(h, {rec});
        return st2;
      }
      if (now.Rows() == 0 || now.BinaryInt(0, 0) != ver) {
        callshape::Release(h, {rec});
        continue;
      }
    }
    if (r.Bytes(0, 1).size() != RecLen()) {
      // Neither lock stays: the new one is given back, the old one went.
      if (!h.Holds(rec)) callshape::Release(h, {rec});
      if (gaveBack != 0) callshape::SetSingleLock(h, 0, gaveBack);
      return IoError;
    }
    CopyOut(r.Bytes(0, 1), rec, ver, true, gaveBack);
    return Success;
  }
  return RecordLocked;
}

// A walk wants batch after batch: once a batch is read and records follow
// it, the next one (from the last key given, with the same bounds) is sent
// at once, so that it travels and the server reads it while the walk works
// through this one; the walk's next call takes its answer. Any other call
// on the handle drops it first (Settle). Outside a transaction only.
int Work::ReadBatch(std::uint16_t operation, const std::optional<std::span<const std::uint8_t>>& lastKey,
                    std::uint16_t& count, bool& atEnd) {
  std::uint16_t most = 0;
  if (int st = BatchChecks(operation, count, most); st != Success) return st;
  const std::string after(reinterpret_cast<const char*>(key.data()), KeyLen());
  std::optional<std::string> last;
  if (lastKey) last.emplace(reinterpret_cast<const char*>(lastKey->data()), lastKey->size());
  const Stmt stmt = lastKey ? kBatchTo : kBatch;
  if (!h.ahead.sent || h.ahead.after != after || h.ahead.last != last) {
    Settle(h);
    if (h.lost) return kServerGone;
    if (int st = Prepare(h, stmt); st != Success) return st;
    // One record more than wanted, to learn whether the batch is at the end.
    SendBatch(h, stmt, after, last, most + 1);
  }
  // A batch sent ahead may have asked for fewer rows than this call wants:
  // it holds as many as were asked for, and learns from the one more
  // whether others follow.
  most = static_cast<std::uint16_t>(std::min(static_cast<int>(most), h.ahead.limit - 1));
  Result r(TakeAhead(h));
  if (!r.Ok()) return Failed(h, r.get());
  callshape::BatchFill fill(RecLen(), KeyLen(), most, lastKey);
  for (int i = 0; i < r.Rows(); ++i) {
    const std::string_view bytes = r.Bytes(i, 1);
    if (bytes.size() != RecLen()) return IoError;
    if (!fill.Add(r.BinaryInt(i, 0), r.BinaryInt(i, 2), reinterpret_cast<const std::uint8_t*>(bytes.data()))) break;
  }
  const bool continues = h.ahead.walkedTo == after;
  if (int st = FinishBatch(fill, count, atEnd); st != Success) return st;
  h.ahead.walkedTo.assign(reinterpret_cast<const char*>(key.data()), KeyLen());
  // A walk that goes on from the batch before is a walk through the file:
  // its next batch goes ahead (a single batch, or the first of a walk that
  // may stop soon, sends nothing it may not want).
  if (continues && fill.More() && !h.inTransaction) SendBatch(h, stmt, h.ahead.walkedTo, last, most + 1);
  return Success;
}

int Work::Insert() {
  if (int st = WriteChecks(); st != Success) return st;
  Result r;
  if (int st = Run(h, kInsert,
                   {Param::Bytes(data.data(), KeyLen()), Param::Bytes(data.data(), RecLen()), Param::Int(h.fileId)}, r);
      st != Success) {
    return st;
  }
  if (r.Rows() == 0) return DuplicateKey;
  const std::int64_t rec = r.BinaryInt(0, 0);
  std::memcpy(key.data(), data.data(), KeyLen());
  Commit(rec, 1, rec);
  return Success;
}

int Work::Update() {
  std::int64_t rec = 0;
  if (int st = CurrentForWrite(rec, true); st != Success) return st;
  Result r;
  const Param id = Param::Int(rec);
  bool released = false;
  int status = WriteRecord(
      rec,
      [&](bool release) {
        return Run(h, kUpdate,
                   {Param::Bytes(data.data(), KeyLen()), Param::Bytes(data.data(), RecLen()), id,
                    Param::Int(state.currentVer), Param::Text(release ? "true" : "false"), Param::Int(h.fileId),
                    Param::Int(LockKey(rec))},
                   r);
      },
      r, released);
  if (status == Success && r.Rows() == 0) {
    // Changed or gone since it was read, or its new key is taken.
    Result v;
    status = Run(h, kVersion, {id}, v);
    if (status == Success) status = v.Rows() == 1 && v.BinaryInt(0, 0) == state.currentVer ? DuplicateKey : Conflict;
  }
  return Wrote(rec, status, true, released);
}

int Work::Delete() {
  std::int64_t rec = 0;
  if (int st = CurrentForWrite(rec, false); st != Success) return st;
  Result r;
  const Param id = Param::Int(rec);
  bool released = false;
  int status = WriteRecord(
      rec,
      [&](bool release) {
        return Run(h, kDelete,
                   {id, Param::Int(state.currentVer), Param::Int(h.fileId), Param::Text(release ? "true" : "false"),
                    Param::Int(LockKey(rec))},
                   r);
      },
      r, released);
  if (status == Success && r.Rows() == 0) status = Conflict;
  return Wrote(rec, status, false, released);
}

int Work::Stat() {
  if (dataLength > data.size() || dataLength < kStatLength) return DataBufferTooShort;
  Result r;
  if (int st = Run(h, kCounts, {}, r); st != Success) return st;
  if (r.Rows() != 1) return IoError;
  callshape::WriteStat(data.data(), h.recordLength, h.keyLength, h.duplicates,
                       static_cast<std::uint64_t>(std::max<std::int64_t>(r.BinaryInt(0, 0), 0)),
                       static_cast<std::uint64_t>(std::max<std::int64_t>(r.BinaryInt(0, 1), 0)));
  dataLength = kStatLength;
  return Success;
}

// Connects a new handle on file `name`.
int OpenNamed(const std::string& name, bool readOnly, std::span<std::uint8_t, kPositionBlockSize> block) {
  Table& t = TheTable();
  std::string error;
  auto h = std::make_unique<Handle>();
  h->setting = Setting();
  bool catalog = false;
  if (int st = Connect(h->setting, h->pg, error, &catalog); st != Success) {
    std::fprintf(stderr, "record server: %s\n", error.c_str());
    return st;
  }
  // No catalog at all: a database without record files.
  if (!catalog) {
    PQfinish(h->pg);
    return FileNotFound;
  }
  const char* values[] = {name.c_str()};
  Exchanged();
  Result r(ExecParams(h->pg,
                      (std::string("SELECT id, record_length, key_length, duplicates::int, ") + kSqlRecordTableOid +
                       " FROM brq_file WHERE name = $1")
                          .c_str(),
                      1, values, 0));
  int status = Success;
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
    status = StatusOf(h->pg, r.get());
  } else if (r.Rows() != 1) {
    status = FileNotFound;
  } else {
    h->fileId = std::atoi(PQgetvalue(r.get(), 0, 0));
    const int rl = std::atoi(PQgetvalue(r.get(), 0, 1)), kl = std::atoi(PQgetvalue(r.get(), 0, 2));
    if (rl < 1 || rl > kMaxRecordLength || kl < 1 || kl > kMaxKeyLength || kl > rl) status = NotARecordFile;
    h->recordLength = static_cast<std::uint16_t>(rl);
    h->keyLength = static_cast<std::uint16_t>(kl);
    h->duplicates = std::atoi(PQgetvalue(r.get(), 0, 3)) != 0;
    h->tableOid = PQgetvalue(r.get(), 0, 4);
  }
  if (status != Success) {
    PQfinish(h->pg);
    return status;
  }
  h->readOnly = readOnly;
  h->name = name;
  h->id = t.nextId++;
  callshape::NewBlock(block, callshape::kServerMagic, h->id, t.generation, t.pid);
  t.handles.emplace(h->id, std::move(h));
  return Success;
}

}  // namespace

std::string RecordTable(int fileId) { return "brq_rec_" + std::to_string(fileId); }

std::int32_t LockKey(std::int64_t rec) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(rec)));
}

int Open(std::string_view logical, bool readOnly, std::span<std::uint8_t, kPositionBlockSize> block) {
  const auto name = NameOfLogical(logical);
  if (!name) return InvalidFileName;
  return OpenNamed(*name, readOnly, block);
}

int OpenByName(const std::string& path, bool readOnly, std::span<std::uint8_t, kPositionBlockSize> block) {
  const auto name = FileName(path);
  if (!name) return InvalidFileName;
  return OpenNamed(*name, readOnly, block);
}

int Call(std::uint16_t op, bool lock, std::span<std::uint8_t, kPositionBlockSize> block,
         std::span<std::uint8_t> data, std::uint32_t& dataLength, std::span<std::uint8_t> key, std::int8_t keyNumber) {
  Table& t = TheTable();
  const BlockState state = ReadBlock(block);
  Handle* h = FindHandle(t, state);
  if (!h) return FileNotOpen;
  Settle(*h);
  if (op == BtrOp::Close) {
    CloseHandle(*h);
    t.handles.erase(state.handleId);
    return Success;
  }
  // Its file is not the one it opened: nothing more, End and Abort included.
  if (h->fileGone) return FileNotOpen;
  const int loss = UnansweredLoss(*h);
  Work call{{*h, state, block, data, dataLength, key}};
  // End or Abort of a transaction that went with its session: it is ended
  // here, with nobody to tell on the server, also by the call that answers
  // the loss (20), and even while the server cannot be reached.
  if (h->lost && h->inTransaction && (op == BtrOp::EndTransaction || op == BtrOp::AbortTransaction)) {
    const int status = call.Transaction(op);
    return loss != Success ? loss : status;
  }
  if (loss != Success) return loss;
  if (callshape::NeedsKeyZero(op) && keyNumber != 0) return InvalidKeyNumber;
  if (int st = Revive(*h); st != Success) return st;
  const auto work = [&] {
    switch (op) {
      case BtrOp::Insert:
      case BtrOp::Update:
      case BtrOp::Delete:
        if (h->inTransaction && h->transactionLost != 0) return h->transactionLost;
        return op == BtrOp::Insert ? call.Insert() : op == BtrOp::Update ? call.Update() : call.Delete();
      case BtrOp::Stat: return call.Stat();
      case BtrOp::BeginTransaction:
      case BtrOp::EndTransaction:
      case BtrOp::AbortTransaction: return call.Transaction(op);
      case BtrOp::Unlock: return callshape::SetSingleLock(*h, 0);
      default: return call.Read(op, lock);
    }
  };
  return Answered(*h, work());
}

int ReadBatch(std::uint16_t operation, std::span<std::uint8_t, kPositionBlockSize> block, std::span<std::uint8_t> data,
              std::uint32_t& dataLength, std::span<std::uint8_t> key,
              const std::optional<std::span<const std::uint8_t>>& lastKey, std::uint16_t& count, bool& atEnd) {
  const BlockState state = ReadBlock(block);
  Handle* h = FindHandle(TheTable(), state);
  if (!h || h->fileGone) return FileNotOpen;
  if (int st = UnansweredLoss(*h); st != Success) return st;
  if (int st = Revive(*h); st != Success) return st;
  Work call{{*h, state, block, data, dataLength, key}};
  return Answered(*h, call.ReadBatch(operation, lastKey, count, atEnd));
}

void Reset() {
  Table& t = TheTable();
  for (auto& [id, h] : t.handles) CloseHandle(*h);
  t.handles.clear();
  ++t.generation;
}

void ForgetAfterFork() {
  Table& t = TheTable();
  for (auto& [id, h] : t.handles) {
    // The socket is the parent's session: the child closes its copy and
    // never speaks on it (a goodbye would end the parent's session).
    if (h->pg && PQsocket(h->pg) >= 0) ::close(PQsocket(h->pg));
    (void)h.release();
  }
  t.handles.clear();
  ++t.generation;
  t.pid = ::getpid();
}

}  // namespace brq::server
