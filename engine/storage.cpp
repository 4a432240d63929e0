// How a record file sits in SQLite and beside it (storage.h): an existing
// file opened and its description read, the lock file opened or made, its
// byte locks and its write count, and SQLite's results as engine statuses.
#include "engine/storage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/vfs.h"

namespace brq::storage {

namespace {

// Whether a read works on a read-only connection: in WAL mode it needs the
// WAL index beside the file, which it cannot make in a folder it may not
// write.
bool ReadOnlyWorks(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master LIMIT 1", -1, &st, nullptr) != SQLITE_OK) {
    return (sqlite3_errcode(db) & 0xFF) != SQLITE_CANTOPEN && (sqlite3_errcode(db) & 0xFF) != SQLITE_READONLY;
  }
  const int rc = sqlite3_step(st) & 0xFF;
  sqlite3_finalize(st);
  return rc != SQLITE_CANTOPEN && rc != SQLITE_READONLY;
}

bool HasWalContent(const std::string& path) {
  struct stat st {};
  return ::stat((path + kWalPart.suffix).c_str(), &st) == 0 && st.st_size > 0;
}

// A path as a URI path: %, ? and # escaped.
std::string UriPath(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static const char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
      out += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

bool ReadIntPragma(sqlite3* db, const char* sql, std::int64_t& value, int& rc) {
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return false;
  rc = sqlite3_step(st);
  const bool ok = rc == SQLITE_ROW;
  if (ok) value = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return ok;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool HasCounts(sqlite3* db) {
  sqlite3_stmt* q = nullptr;
  const bool ok = sqlite3_prepare_v2(db, "SELECT top_id, deleted, dupes FROM meta", -1, &q, nullptr) == SQLITE_OK;
  sqlite3_finalize(q);
  return ok;
}

// A file made before the counts gets them: the columns, their values as the
// records stand, and the triggers, all in one transaction. Another program may
// be doing the same: whoever comes second finds them there. Fails (and
// changes nothing) when the file stays busy; the handle then counts.
bool AddCounts(sqlite3* db, bool duplicates) {
  if (!Exec(db, "BEGIN IMMEDIATE")) return false;
  if (HasCounts(db)) return Exec(db, "COMMIT") || (Exec(db, "ROLLBACK"), false);
  std::string sql =
      "ALTER TABLE meta ADD COLUMN top_id INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE meta ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE meta ADD COLUMN dupes INTEGER NOT NULL DEFAULT 0;"
      "UPDATE meta SET top_id = max(coalesce((SELECT max(id) FROM rec), 0),"
      " coalesce((SELECT max(seq) FROM sqlite_sequence WHERE name = 'rec'), 0));"
      "UPDATE meta SET deleted = top_id - (SELECT count(*) FROM rec),"
      " dupes = (SELECT count(*) - count(DISTINCT k) FROM rec);";
  sql += kCountsSchema;
  if (duplicates) sql += kDuplicateCountsSchema;
  if (Exec(db, sql.c_str()) && Exec(db, "COMMIT")) return true;
  Exec(db, "ROLLBACK");
  return false;
}

}  // namespace

int StatusOf(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT: return BtrStatus::DuplicateKey;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return BtrStatus::FileLocked;
    case SQLITE_FULL: return BtrStatus::DiskFull;
    case SQLITE_READONLY: return BtrStatus::AccessDenied;
    case SQLITE_PERM:
    case SQLITE_AUTH: return BtrStatus::PermissionError;
    case SQLITE_NOTADB: return BtrStatus::NotARecordFile;
    default: return BtrStatus::IoError;
  }
}

namespace {

// What the first bytes of a file that SQLite would not take for a database
// say of it.
std::string HeaderOf(const std::string& path) {
  if (FirstBytes(path, kDatabaseMagic.size()) != kDatabaseMagic) return "its first bytes are no database header";
  return "its database header is damaged";
}

}  // namespace

int OpenRecordDatabase(const std::string& path, bool readOnly, int busyTimeoutMs, sqlite3** out, FileMeta& meta,
                       std::string* why) {
  *out = nullptr;
  auto notOurs = [&](const std::string& reason) {
    if (why) *why = reason;
    return BtrStatus::NotARecordFile;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return BtrStatus::FileNotFound;
    if (errno == ENAMETOOLONG) return BtrStatus::InvalidFileName;
    if (errno == EACCES) return BtrStatus::PermissionError;
    return BtrStatus::IoError;
  }
  if (!S_ISREG(st.st_mode)) return notOurs("not a plain file");
  if (st.st_size == 0) return notOurs("the file is empty");
  if (::access(path.c_str(), R_OK) != 0) return BtrStatus::PermissionError;

  sqlite3* db = nullptr;
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, RecordFileVfs());
  if (rc == SQLITE_OK && readOnly && !ReadOnlyWorks(db) && !HasWalContent(path)) {
    // A folder nobody may write (read-only media) and no WAL index there: a
    // file that is not being written cannot change while it is read.
    sqlite3_close(db);
    db = nullptr;
    rc = sqlite3_open_v2(("file:" + UriPath(path) + "?immutable=1").c_str(), &db, flags | SQLITE_OPEN_URI,
                         RecordFileVfs());
  }
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    if ((rc & 0xFF) == SQLITE_NOTADB) return notOurs(HeaderOf(path));
    return rc == SQLITE_CANTOPEN ? BtrStatus::PermissionError : StatusOf(rc);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, busyTimeoutMs);

  auto fail = [&](int status) {
    sqlite3_close(db);
    return status;
  };
  auto failNotOurs = [&](const std::string& reason) {
    sqlite3_close(db);
    return notOurs(reason);
  };
  auto failDamaged = [&] { return failNotOurs("its database is damaged (" + std::string(sqlite3_errmsg(db)) + ")"); };
  std::int64_t appId = 0;
  if (!ReadIntPragma(db, "PRAGMA application_id", appId, rc)) {
    if ((rc & 0xFF) == SQLITE_NOTADB) return failNotOurs(HeaderOf(path));
    if ((rc & 0xFF) == SQLITE_CORRUPT) return failNotOurs("its database header is damaged");
    return fail(StatusOf(rc));
  }
  if (appId != kApplicationId) {
    return failNotOurs("a database of another program (application id " + std::to_string(appId) + ")");
  }

  sqlite3_stmt* q = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT record_length, key_length, duplicates FROM meta", -1, &q, nullptr);
  if (rc != SQLITE_OK) {
    if ((rc & 0xFF) == SQLITE_CORRUPT) return failDamaged();
    return failNotOurs("its description (table meta) is missing or damaged (" + std::string(sqlite3_errmsg(db)) + ")");
  }
  rc = sqlite3_step(q);
  if (rc != SQLITE_ROW) {
    sqlite3_finalize(q);
    if (rc == SQLITE_DONE) return failNotOurs("its description (table meta) is empty");
    if ((rc & 0xFF) == SQLITE_CORRUPT) return failDamaged();
    return fail(StatusOf(rc));
  }
  const std::int64_t rl = sqlite3_column_int64(q, 0), kl = sqlite3_column_int64(q, 1), dup = sqlite3_column_int64(q, 2);
  sqlite3_finalize(q);
  if (rl < 1 || rl > kMaxRecordLength || kl < 1 || kl > kMaxKeyLength || kl > rl) {
    return failNotOurs("its description is damaged (record length " + std::to_string(rl) + ", key length " +
                       std::to_string(kl) + ")");
  }
  meta.recordLength = static_cast<std::uint16_t>(rl);
  meta.keyLength = static_cast<std::uint16_t>(kl);
  meta.duplicates = dup != 0;
  meta.counted = HasCounts(db) || (!readOnly && AddCounts(db, meta.duplicates));

  char* err = nullptr;
  rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, &err);
  sqlite3_free(err);
  if (rc != SQLITE_OK) return fail(StatusOf(rc));
  *out = db;
  return BtrStatus::Success;
}

int OpenNewRecordDatabase(const std::string& path, sqlite3** db) {
  return sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE, RecordFileVfs());
}

std::string LockSidecarPath(const std::string& path) { return path + kLockPart.suffix; }

int SetByteLock(int fd, off_t at, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  fl.l_pid = 0;
  return ::fcntl(fd, F_OFD_SETLK, &fl);
}

namespace {

// The count's page allocated (and the file made long enough): a page the
// engine maps is never one the disk has yet to find room for, where the
// first store into it on a full disk would be a SIGBUS.
bool AllocateWriteCount(int fd) { return AllocateAhead(fd, 0, sizeof(WriteCount)); }

}  // namespace

WriteCount* MapWriteCount(int fd, bool writable) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return nullptr;
  if (writable) {
    if (!AllocateWriteCount(fd)) return nullptr;
  } else if (st.st_size < static_cast<off_t>(sizeof(WriteCount)) || ::lseek(fd, 0, SEEK_DATA) != 0) {
    // A reader cannot allocate: a count that is not there yet (a file
    // system hole, which even a read would have to allocate on a tmpfs) is
    // not mapped, and every locked read reads again.
    return nullptr;
  }
  void* p = ::mmap(nullptr, sizeof(WriteCount), writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<WriteCount*>(p);
}

void UnmapWriteCount(WriteCount* count) {
  if (count) ::munmap(count, sizeof(WriteCount));
}

int OpenLockSidecarForReading(const std::string& path) {
  return ::open(LockSidecarPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

void PrepareSidecar(int fd, const struct stat& file) {
  ::fchmod(fd, file.st_mode & 0666);
  AllocateWriteCount(fd);  // where the disk is full now, the first handle that writes tries again
}

int OpenLockSidecar(const std::string& path) {
  const std::string lck = LockSidecarPath(path);
  int fd = ::open(lck.c_str(), kLockFileFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  fd = ::open(lck.c_str(), kLockFileFlags | O_CREAT | O_EXCL, st.st_mode & 0666);
  if (fd >= 0) {
    PrepareSidecar(fd, st);
    return fd;
  }
  if (errno == EEXIST) return ::open(lck.c_str(), kLockFileFlags);
  return -1;
}

}  // namespace brq::storage
