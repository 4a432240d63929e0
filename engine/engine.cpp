// The record engine's calls (engine.h): the local record files, each a
// SQLite database with its record locks in a lock file beside it, and the
// dispatch of every call on a server handle to server.cpp; BTRCALL and
// BTRBATCH, the C forms (btrcall.h), on top.
#include "engine/engine.h"

#include <fcntl.h>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/btrcall.h"
#include "engine/callshape.h"
#include "engine/server.h"
#include "engine/serverconnect.h"
#include "engine/serverwait.h"
#include "engine/storage.h"
#include "platform/base/pathmap.h"

namespace brq {

namespace {

using namespace BtrStatus;
using callshape::BlockState;
using callshape::IsRead;
using callshape::NeedsKeyZero;
using callshape::ReadBlock;
using callshape::WriteBlock;

// The statements of a handle, prepared on first use and kept until Close.
// The first eight are the seeks (callshape::Seek).
enum Stmt {
  kById = callshape::kSeekCount,
  kInsert,
  kInsertUncounted,
  kUpdateData,
  kUpdate,
  kDelete,
  kCounts,
  kCounting,
  kBegin,
  kCommit,
  kRollback,
  kBatch,
  kStmtCount
};

constexpr const char* kSql[kStmtCount] = {
    "SELECT id, data, ver FROM rec WHERE k = ?1 ORDER BY id LIMIT 1",
    "SELECT id, data, ver FROM rec WHERE k > ?1 ORDER BY k, id LIMIT 1",
    "SELECT id, data, ver FROM rec WHERE k >= ?1 ORDER BY k, id LIMIT 1",
    "SELECT id, data, ver FROM rec WHERE k < ?1 ORDER BY k DESC, id DESC LIMIT 1",
    "SELECT id, data, ver FROM rec WHERE k <= ?1 ORDER BY k DESC, id DESC LIMIT 1",
    "SELECT id, data, ver FROM rec ORDER BY k, id LIMIT 1",
    "SELECT id, data, ver FROM rec ORDER BY k DESC, id DESC LIMIT 1",
    "SELECT id, data, ver FROM rec WHERE id > ?1 ORDER BY id LIMIT 1",
    "SELECT id, data, ver FROM rec WHERE id = ?1",
    // The next id is one past the highest ever given out (see storage.h).
    "INSERT INTO rec(id, k, data, ver)"
    " VALUES(max(coalesce((SELECT max(id) FROM rec), 0), (SELECT top_id FROM meta)) + 1, ?1, ?2, 1)",
    "INSERT INTO rec(k, data, ver) VALUES(?1, ?2, 1)",
    // An update that keeps the key leaves the key index alone.
    "UPDATE rec SET data = ?2, ver = ver + 1 WHERE id = ?3 AND ver = ?4 AND k = ?1",
    "UPDATE rec SET k = ?1, data = ?2, ver = ver + 1 WHERE id = ?3 AND ver = ?4",
    "DELETE FROM rec WHERE id = ?1 AND ver = ?2",
    storage::kCountsQuery,
    storage::kCountingQuery,
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    // A batch: stepped for as many records as it gives, in one snapshot.
    "SELECT id, data, ver FROM rec WHERE k > ?1 ORDER BY k, id",
};

struct Handle {
  std::uint32_t id = 0;
  sqlite3* db = nullptr;
  sqlite3_stmt* stmts[kStmtCount] = {};
  int lockFd = -1;                        // -1: a read-only handle where nobody can lock
  short lockType = F_WRLCK;               // F_RDLCK on a sidecar this handle may only read
  storage::WriteCount* writes = nullptr;  // in the sidecar; null when it cannot be used
  storage::FileMeta meta;
  bool readOnly = false;
  bool inTransaction = false;
  callshape::LockBook locks;
  int transactionLost = 0;                // SQLite rolled the open transaction back on a failed write

  bool Holds(std::int64_t rec) const { return locks.Holds(rec); }
  std::uint16_t RecordLength() const { return meta.recordLength; }
  std::uint16_t KeyLength() const { return meta.keyLength; }
};

struct Engine {
  std::mutex mutex;
  std::unordered_map<std::uint32_t, std::unique_ptr<Handle>> handles;
  std::uint32_t nextId = 1;
  std::uint32_t generation = 1;
  std::int32_t pid = ::getpid();
  int busyTimeoutMs = 2000;
};

Engine& TheEngine();

// A forked child gets a copy of the handle table, but its SQLite connections
// belong to the parent and its lock descriptors share the parent's locks.
// The child forgets them all: its copies of the descriptors are closed (the
// parent keeps its locks; they end with the parent) and the connections are
// left alone. The child's position blocks answer 3.
void AtForkPrepare() { TheEngine().mutex.lock(); }
void AtForkParent() { TheEngine().mutex.unlock(); }
void AtForkChild() {
  Engine& e = TheEngine();
  for (auto& [id, h] : e.handles) {
    if (h->lockFd >= 0) ::close(h->lockFd);
    (void)h.release();  // the parent's connection: not ours to close
  }
  e.handles.clear();
  ++e.generation;
  e.pid = ::getpid();
  server::ForgetAfterFork();
  e.mutex.unlock();
}

Engine& TheEngine() {
  static Engine* engine = [] {
    auto* e = new Engine;  // never destroyed: handles may be used until exit
    pthread_atfork(AtForkPrepare, AtForkParent, AtForkChild);
    return e;
  }();
  return *engine;
}

// Resets (and unbinds) a statement when the call is done with it, so that no
// read outlives the call.
class Use {
 public:
  explicit Use(sqlite3_stmt* st) : st_(st) {}
  ~Use() {
    if (st_) {
      sqlite3_reset(st_);
      sqlite3_clear_bindings(st_);
    }
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  sqlite3_stmt* operator*() const { return st_; }
  explicit operator bool() const { return st_ != nullptr; }

 private:
  sqlite3_stmt* st_;
};

sqlite3_stmt* Statement(Handle& h, int s) {
  if (!h.stmts[s]) {
    if (sqlite3_prepare_v3(h.db, kSql[s], -1, SQLITE_PREPARE_PERSISTENT, &h.stmts[s], nullptr) != SQLITE_OK) {
      h.stmts[s] = nullptr;
    }
  }
  return h.stmts[s];
}

// Record locks: byte `rec` of the sidecar, on the handle's own open file
// description.
std::uint64_t Load(std::uint64_t& counter) { return std::atomic_ref<std::uint64_t>(counter).load(); }

// Brackets a commit that may change or delete records (see storage.h).
class CountedWrite {
 public:
  // Inside a transaction nothing is seen before End: End counts.
  explicit CountedWrite(Handle& h, bool commits) : w_(commits && h.lockType == F_WRLCK ? h.writes : nullptr) {
    if (w_) std::atomic_ref<std::uint64_t>(w_->started).fetch_add(1);
  }
  ~CountedWrite() {
    if (w_) std::atomic_ref<std::uint64_t>(w_->finished).fetch_add(1);
  }
  CountedWrite(const CountedWrite&) = delete;
  CountedWrite& operator=(const CountedWrite&) = delete;

 private:
  storage::WriteCount* w_;
};

// A handle that writes must count its writes, or another program's locked
// read could take an older record for the one that stands. Where its count
// could not be mapped at Open (no room on the disk for it then), it tries
// again; while it still cannot, the write answers the disk's status.
int EnsureWriteCount(Handle& h) {
  if (h.writes || h.readOnly || h.lockType != F_WRLCK || h.lockFd < 0) return Success;
  h.writes = storage::MapWriteCount(h.lockFd, true);
  if (h.writes) return Success;
  return errno == ENOSPC || errno == EDQUOT ? DiskFull : IoError;
}

int TryLock(Handle& h, std::int64_t rec) {
  if (h.lockFd < 0 || storage::SetByteLock(h.lockFd, rec, h.lockType) == 0) return Success;
  return (errno == EAGAIN || errno == EACCES) ? RecordLocked : IoError;
}

void DropLock(Handle& h, std::int64_t rec) {
  if (h.lockFd >= 0) storage::SetByteLock(h.lockFd, rec, F_UNLCK);
}

// Giving back a lock of one's own open file description cannot fail.
int DropLocks(Handle& h, const std::vector<std::int64_t>& recs) {
  for (std::int64_t rec : recs) DropLock(h, rec);
  return Success;
}

// One statement without parameters (BEGIN IMMEDIATE, COMMIT, ROLLBACK); 0 or
// its status.
int Step(Handle& h, Stmt s) {
  Use st(Statement(h, s));
  if (!st) return IoError;
  const int rc = sqlite3_step(*st);
  return rc == SQLITE_DONE ? Success : storage::StatusOf(rc);
}

int StartTransaction(Handle& h) {
  if (int st = EnsureWriteCount(h); st != Success) return st;
  return Step(h, kBegin);
}

int FinishTransaction(Handle& h, bool commit) {
  int status = Success;
  {
    CountedWrite counted(h, commit);
    status = Step(h, commit ? kCommit : kRollback);
  }
  // A commit that failed (disk full, file size limit) leaves the
  // transaction open in SQLite: roll it back, whatever became of it.
  if (!sqlite3_get_autocommit(h.db)) Step(h, kRollback);
  return status;
}

void CloseHandle(Handle& h) {
  if (h.inTransaction) Step(h, kRollback);
  storage::UnmapWriteCount(h.writes);
  if (h.lockFd >= 0) ::close(h.lockFd);  // drops every lock of the handle
  for (sqlite3_stmt*& st : h.stmts) {
    sqlite3_finalize(st);
    st = nullptr;
  }
  sqlite3_close_v2(h.db);
}

Handle* FindHandle(Engine& e, const BlockState& s) {
  if (s.magic != callshape::kLocalMagic || s.generation != e.generation || s.pid != e.pid) return nullptr;
  auto it = e.handles.find(s.handleId);
  return it == e.handles.end() ? nullptr : it->second.get();
}

// Whether `path` names the file `st` is (as `statOf`, stat or lstat, sees it).
bool Names(const std::string& path, const struct stat& st, int (*statOf)(const char*, struct stat*)) {
  struct stat now {};
  return statOf(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// How often an Open takes its open mark again on a lock file that was
// replaced under it before it gives up (85).
constexpr int kMarkAttempts = 8;

// Opens the lock file of the record file `realPath` for `h` and takes its
// open mark there; `opened`: the record file as stat saw it before it was
// opened (null: not seen). The admin tool's copy or removal holds the mark
// the other way: the file is busy (85). Once marked, the record file must
// still be the one opened: one the admin tool removed meanwhile (its lock
// file last, while it held the mark) is not there (12). And the lock file
// must still be the one marked: marks and record locks taken on a lock file
// that another handle no longer finds by its name would keep nothing from
// it, so the mark is taken again on the lock file the name now gives.
int MarkOpen(Handle& h, const std::string& realPath, bool readOnly, const struct stat* opened) {
  const std::string lockPath = storage::LockSidecarPath(realPath);
  for (int attempt = 0; attempt < kMarkAttempts; ++attempt) {
    h.lockType = F_WRLCK;
    h.lockFd = storage::OpenLockSidecar(realPath);
    if (h.lockFd < 0 && readOnly && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      // A folder or lock file this program may not write: a reader still
      // locks, with read locks, where a lock file is there; where none is and
      // none can be made, no program can write the file either.
      h.lockFd = storage::OpenLockSidecarForReading(realPath);
      h.lockType = F_RDLCK;
      if (h.lockFd < 0 && errno == ENOENT) return Success;
    }
    if (h.lockFd < 0) {
      const int err = errno;
      // No lock file, and none made beside a record file that is gone.
      if (err == ENOENT) return FileNotFound;
      // A lock file that is a symbolic link (ELOOP) is refused like one we may not use.
      return err == EACCES || err == ELOOP || err == EPERM || err == EROFS ? PermissionError : IoError;
    }
    const bool marked = storage::SetByteLock(h.lockFd, storage::kOpenByte, F_RDLCK) == 0;
    const int err = errno;
    const bool fileNamed = marked && opened && Names(realPath, *opened, ::stat);
    struct stat lockFile {};
    if (fileNamed && ::fstat(h.lockFd, &lockFile) == 0 && Names(lockPath, lockFile, ::lstat)) return Success;
    ::close(h.lockFd);
    h.lockFd = -1;
    if (!marked) return err == EAGAIN || err == EACCES ? FileLocked : IoError;
    if (!fileNamed) return FileNotFound;
  }
  return FileLocked;
}

int OpenLocked(Engine& e, const std::string& realPath, bool readOnly, std::span<std::uint8_t, kPositionBlockSize> block) {
  auto h = std::make_unique<Handle>();
  struct stat opened {};
  const bool seen = ::stat(realPath.c_str(), &opened) == 0;
  int status = storage::OpenRecordDatabase(realPath, readOnly, e.busyTimeoutMs, &h->db, h->meta);
  if (status != Success) return status;
  status = MarkOpen(*h, realPath, readOnly, seen ? &opened : nullptr);
  if (status != Success) {
    sqlite3_close_v2(h->db);
    return status;
  }
  h->writes = storage::MapWriteCount(h->lockFd, h->lockType == F_WRLCK);
  h->readOnly = readOnly;
  h->id = e.nextId++;
  callshape::NewBlock(block, callshape::kLocalMagic, h->id, e.generation, e.pid);
  e.handles.emplace(h->id, std::move(h));
  return Success;
}

struct Call : callshape::CallOn<Handle> {
  int Read(std::uint16_t op, bool lock);
  int ReadBatch(std::uint16_t operation, const std::optional<std::span<const std::uint8_t>>& lastKey,
                std::uint16_t& count, bool& atEnd);
  void CopyOut(const void* bytes, std::int64_t rec, std::int64_t ver, bool lock, bool newlyLocked);
  int Insert();
  int Update();
  int Delete();
  int Stat();
};

int Call::Read(std::uint16_t op, bool lock) {
  if (int st = ReadChecks(op); st != Success) return st;
  const bool stepping = op == BtrOp::StepNext;

  const callshape::Seek seek = callshape::SeekOf(op);
  const int which = seek;
  const bool bindKey = callshape::SeeksByKey(seek);

  // A locked read takes the lock after it found the record, and then makes
  // sure the record is still the one it found (a writer may have finished in
  // between); otherwise it seeks again. The write count in the lock file
  // spares it reading again when no write came in between.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // No write under way before the seek ...
    const std::uint64_t started = lock && h.writes ? Load(h.writes->started) : 0;
    const bool quiet = lock && h.writes && Load(h.writes->finished) == started;
    Use seek(Statement(h, which));
    if (!seek) return IoError;
    if (bindKey) {
      sqlite3_bind_blob(*seek, 1, key.data(), static_cast<int>(KeyLen()), SQLITE_STATIC);
    } else if (stepping) {
      sqlite3_bind_int64(*seek, 1, state.physical);
    }
    int rc = sqlite3_step(*seek);
    if (rc == SQLITE_DONE) return op == BtrOp::GetEqual ? KeyNotFound : EndOfFile;
    if (rc != SQLITE_ROW) return storage::StatusOf(rc);
    const std::int64_t rec = sqlite3_column_int64(*seek, 0);
    const std::int64_t ver = sqlite3_column_int64(*seek, 2);
    const void* bytes = sqlite3_column_blob(*seek, 1);  // valid until the seek is reset
    if (static_cast<std::size_t>(sqlite3_column_bytes(*seek, 1)) != RecLen() || !bytes) return IoError;

    bool newlyLocked = false;
    if (lock && !h.Holds(rec)) {
      int st = TryLock(h, rec);
      if (st != Success) return st;
      newlyLocked = true;
      // ... and none started until the lock was taken: the seek's record is
      // the record as it stands. Otherwise read it again in a new snapshot:
      // the seek's snapshot may predate a writer that finished just before
      // the lock was taken.
      if (!quiet || Load(h.writes->started) != started) {
        sqlite3_reset(*seek);
        Use again(Statement(h, kById));
        if (!again) {
          DropLock(h, rec);
          return IoError;
        }
        sqlite3_bind_int64(*again, 1, rec);
        rc = sqlite3_step(*again);
        if (rc != SQLITE_ROW || sqlite3_column_int64(*again, 2) != ver) {
          DropLock(h, rec);
          if (rc == SQLITE_ROW || rc == SQLITE_DONE) continue;
          return storage::StatusOf(rc);
        }
        const void* fresh = sqlite3_column_blob(*again, 1);
        if (static_cast<std::size_t>(sqlite3_column_bytes(*again, 1)) != RecLen() || !fresh) {
          DropLock(h, rec);
          return IoError;
        }
        CopyOut(fresh, rec, ver, lock, newlyLocked);
        return Success;
      }
    }
    CopyOut(bytes, rec, ver, lock, newlyLocked);
    return Success;
  }
  return RecordLocked;
}

// A record found (and locked, when asked) goes to the caller.
void Call::CopyOut(const void* bytes, std::int64_t rec, std::int64_t ver, bool lock, bool newlyLocked) {
  std::memcpy(data.data(), bytes, RecLen());
  dataLength = static_cast<std::uint32_t>(RecLen());
  if (key.size() >= KeyLen()) std::memcpy(key.data(), bytes, KeyLen());
  if (newlyLocked || (lock && h.locks.single() != rec)) callshape::SetSingleLock(h, rec);
  Commit(rec, ver, rec);
}

int Call::ReadBatch(std::uint16_t operation, const std::optional<std::span<const std::uint8_t>>& lastKey,
                    std::uint16_t& count, bool& atEnd) {
  std::uint16_t most = 0;
  if (int st = BatchChecks(operation, count, most); st != Success) return st;
  callshape::BatchFill fill(RecLen(), KeyLen(), most, lastKey);
  {
    Use batch(Statement(h, kBatch));
    if (!batch) return IoError;
    sqlite3_bind_blob(*batch, 1, key.data(), static_cast<int>(KeyLen()), SQLITE_STATIC);
    for (;;) {
      const int rc = sqlite3_step(*batch);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return storage::StatusOf(rc);
      const void* bytes = sqlite3_column_blob(*batch, 1);
      if (static_cast<std::size_t>(sqlite3_column_bytes(*batch, 1)) != RecLen() || !bytes) return IoError;
      if (!fill.Add(sqlite3_column_int64(*batch, 0), sqlite3_column_int64(*batch, 2),
                    static_cast<const std::uint8_t*>(bytes))) {
        break;
      }
    }
  }
  return FinishBatch(fill, count, atEnd);
}

int Call::Insert() {
  if (int st = WriteChecks(); st != Success) return st;
  Use ins(Statement(h, h.meta.counted ? kInsert : kInsertUncounted));
  if (!ins) return IoError;
  sqlite3_bind_blob(*ins, 1, data.data(), static_cast<int>(KeyLen()), SQLITE_STATIC);
  sqlite3_bind_blob(*ins, 2, data.data(), static_cast<int>(RecLen()), SQLITE_STATIC);
  const int rc = sqlite3_step(*ins);
  if (rc != SQLITE_DONE) return storage::StatusOf(rc);
  const std::int64_t rec = sqlite3_last_insert_rowid(h.db);
  std::memcpy(key.data(), data.data(), KeyLen());
  Commit(rec, 1, rec);
  return Success;
}

int Call::Update() {
  std::int64_t rec = 0;
  if (int st = CurrentForWrite(rec, true); st != Success) return st;
  // First as an update that keeps the key (it writes the record's page
  // only); when that finds nothing, the key changed or the record did.
  int status = EnsureWriteCount(h);
  if (status == Success) {
    status = Conflict;
    CountedWrite counted(h, !h.inTransaction);  // the commit, while the lock is held
    for (Stmt which : {kUpdateData, kUpdate}) {
      Use upd(Statement(h, which));
      if (!upd) {
        status = IoError;
        break;
      }
      sqlite3_bind_blob(*upd, 1, data.data(), static_cast<int>(KeyLen()), SQLITE_STATIC);
      sqlite3_bind_blob(*upd, 2, data.data(), static_cast<int>(RecLen()), SQLITE_STATIC);
      sqlite3_bind_int64(*upd, 3, rec);
      sqlite3_bind_int64(*upd, 4, state.currentVer);
      const int rc = sqlite3_step(*upd);
      if (rc != SQLITE_DONE) {
        status = storage::StatusOf(rc);
        break;
      }
      if (sqlite3_changes(h.db) != 0) {
        status = Success;
        break;
      }
    }
  }
  return Wrote(rec, status, true);
}

int Call::Delete() {
  std::int64_t rec = 0;
  if (int st = CurrentForWrite(rec, false); st != Success) return st;
  int status = EnsureWriteCount(h);
  if (status == Success) {
    CountedWrite counted(h, !h.inTransaction);
    Use del(Statement(h, kDelete));
    if (!del) {
      status = IoError;
    } else {
      sqlite3_bind_int64(*del, 1, rec);
      sqlite3_bind_int64(*del, 2, state.currentVer);
      const int rc = sqlite3_step(*del);
      if (rc != SQLITE_DONE) status = storage::StatusOf(rc);
      else if (sqlite3_changes(h.db) == 0) status = Conflict;
    }
  }
  return Wrote(rec, status, false);
}

int Call::Stat() {
  if (dataLength > data.size() || dataLength < kStatLength) return DataBufferTooShort;
  std::int64_t records = 0, keys = 0;
  {
    Use q(Statement(h, h.meta.counted ? kCounts : kCounting));
    if (!q) return IoError;
    const int rc = sqlite3_step(*q);
    if (rc != SQLITE_ROW) return storage::StatusOf(rc);
    records = sqlite3_column_int64(*q, 0);
    keys = records - (h.meta.duplicates ? sqlite3_column_int64(*q, 1) : 0);
  }
  callshape::WriteStat(data.data(), h.meta.recordLength, h.meta.keyLength, h.meta.duplicates,
                       static_cast<std::uint64_t>(records), static_cast<std::uint64_t>(keys));
  dataLength = kStatLength;
  return Success;
}

int Dispatch(Engine& e, std::uint16_t operation, std::span<std::uint8_t, kPositionBlockSize> block,
             std::span<std::uint8_t> data, std::uint32_t& dataLength, std::span<std::uint8_t> key,
             std::int8_t keyNumber) {
  bool lock = false;
  std::uint16_t op = 0;
  if (!callshape::Decode(operation, op, lock)) return InvalidOperation;

  if (op == BtrOp::Reset) {
    for (auto& [id, h] : e.handles) CloseHandle(*h);
    e.handles.clear();
    ++e.generation;
    server::Reset();
    return Success;
  }
  if (op == BtrOp::Open) {
    const std::string_view logical = callshape::OpenPathOf(key);
    if (logical.empty()) return InvalidFileName;
    if (server::InUse()) return server::Open(logical, keyNumber == -2, block);
    const auto real = MapLogicalPath(logical);
    if (!real || real->back() == '/') return InvalidFileName;
    return OpenLocked(e, *real, keyNumber == -2, block);
  }

  const BlockState state = ReadBlock(block);
  if (state.magic == callshape::kServerMagic) return server::Call(op, lock, block, data, dataLength, key, keyNumber);
  Handle* h = FindHandle(e, state);
  if (!h) return FileNotOpen;
  if (NeedsKeyZero(op) && keyNumber != 0) return InvalidKeyNumber;

  Call call{{*h, state, block, data, dataLength, key}};
  switch (op) {
    case BtrOp::Close: {
      CloseHandle(*h);
      e.handles.erase(state.handleId);
      return Success;
    }
    case BtrOp::Insert:
    case BtrOp::Update:
    case BtrOp::Delete: {
      if (h->inTransaction && h->transactionLost != 0) return h->transactionLost;
      const int status = op == BtrOp::Insert ? call.Insert() : op == BtrOp::Update ? call.Update() : call.Delete();
      // A failed write that made SQLite give up the whole transaction (it may
      // on a full disk): nothing more is written in it, End answers this status.
      if (status != Success && h->inTransaction && sqlite3_get_autocommit(h->db)) h->transactionLost = status;
      return status;
    }
    case BtrOp::Stat: return call.Stat();
    case BtrOp::BeginTransaction:
    case BtrOp::EndTransaction:
    case BtrOp::AbortTransaction: return call.Transaction(op);
    case BtrOp::Unlock: return callshape::SetSingleLock(*h, 0);
    default: return call.Read(op, lock);
  }
}

}  // namespace

std::int16_t EngineCall(std::uint16_t operation, std::span<std::uint8_t, kPositionBlockSize> positionBlock,
                        std::span<std::uint8_t> dataBuffer, std::uint32_t& dataLength,
                        std::span<std::uint8_t> keyBuffer, std::int8_t keyNumber) {
  // A call from the wait hook of a call under way is refused (engine.h);
  // the hook hears that a wait is over once the engine is free again.
  const serverwait::Call under;
  if (under.Refused()) return InvalidOperation;
  Engine& e = TheEngine();
  std::lock_guard guard(e.mutex);
  return static_cast<std::int16_t>(Dispatch(e, operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyNumber));
}

std::int16_t EngineReadBatch(std::uint16_t operation, std::span<std::uint8_t, kPositionBlockSize> positionBlock,
                             std::span<std::uint8_t> dataBuffer, std::uint32_t& dataLength,
                             std::span<std::uint8_t> keyBuffer, const std::optional<std::span<const std::uint8_t>>& lastKey,
                             std::uint16_t& count, bool& atEnd) {
  const serverwait::Call under;
  if (under.Refused()) return InvalidOperation;
  Engine& e = TheEngine();
  std::lock_guard guard(e.mutex);
  const BlockState state = ReadBlock(positionBlock);
  if (state.magic == callshape::kServerMagic) {
    return static_cast<std::int16_t>(
        server::ReadBatch(operation, positionBlock, dataBuffer, dataLength, keyBuffer, lastKey, count, atEnd));
  }
  Handle* h = FindHandle(e, state);
  if (!h) return FileNotOpen;
  Call call{{*h, state, positionBlock, dataBuffer, dataLength, keyBuffer}};
  return static_cast<std::int16_t>(call.ReadBatch(operation, lastKey, count, atEnd));
}

std::int16_t EngineOpenPath(const std::string& realPath, std::span<std::uint8_t, kPositionBlockSize> positionBlock,
                            bool readOnly) {
  const serverwait::Call under;
  if (under.Refused()) return InvalidOperation;
  Engine& e = TheEngine();
  std::lock_guard guard(e.mutex);
  if (server::InUse()) return static_cast<std::int16_t>(server::OpenByName(realPath, readOnly, positionBlock));
  return static_cast<std::int16_t>(OpenLocked(e, realPath, readOnly, positionBlock));
}

std::int16_t SetEngineBusyTimeout(std::chrono::milliseconds timeout) {
  const serverwait::Call under;
  if (under.Refused()) return InvalidOperation;
  Engine& e = TheEngine();
  std::lock_guard guard(e.mutex);
  e.busyTimeoutMs = static_cast<int>(timeout.count());
  server::SetBusyTimeout(e.busyTimeoutMs);
  return Success;
}

}  // namespace brq

extern "C" int16_t BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                           void* keyBuffer, uint8_t keyLength, int8_t keyNumber) {
  brq::PositionBlock none{};
  std::span<std::uint8_t, brq::kPositionBlockSize> block(
      positionBlock ? static_cast<std::uint8_t*>(positionBlock) : none.data(), brq::kPositionBlockSize);
  if (!positionBlock && operation != brq::BtrOp::Reset) return brq::BtrStatus::FileNotOpen;
  std::uint32_t noLength = 0;
  std::uint32_t& length = dataLength ? *dataLength : noLength;
  std::span<std::uint8_t> data(static_cast<std::uint8_t*>(dataBuffer), dataBuffer ? length : 0);
  std::span<std::uint8_t> key(static_cast<std::uint8_t*>(keyBuffer), keyBuffer ? keyLength : 0);
  return brq::EngineCall(operation, block, data, length, key, keyNumber);
}

extern "C" int16_t BTRBATCH(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                            void* keyBuffer, uint8_t keyLength, const void* lastKey, uint8_t lastKeyLength,
                            uint16_t* count, uint8_t* atEnd) {
  if (!positionBlock) return brq::BtrStatus::FileNotOpen;
  std::span<std::uint8_t, brq::kPositionBlockSize> block(static_cast<std::uint8_t*>(positionBlock),
                                                          brq::kPositionBlockSize);
  std::uint32_t noLength = 0;
  std::uint32_t& length = dataLength ? *dataLength : noLength;
  std::span<std::uint8_t> data(static_cast<std::uint8_t*>(dataBuffer), dataBuffer ? length : 0);
  std::span<std::uint8_t> key(static_cast<std::uint8_t*>(keyBuffer), keyBuffer ? keyLength : 0);
  std::optional<std::span<const std::uint8_t>> last;
  if (lastKey) last.emplace(static_cast<const std::uint8_t*>(lastKey), lastKeyLength);
  std::uint16_t noCount = 1;
  std::uint16_t& wanted = count ? *count : noCount;
  bool end = false;
  const std::int16_t status = brq::EngineReadBatch(operation, block, data, length, key, last, wanted, end);
  if (status == brq::BtrStatus::Success && atEnd) *atEnd = end ? 1 : 0;
  return status;
}
