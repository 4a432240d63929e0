#include "engine/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/engine.h"

namespace brq::storage {

namespace {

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

int OpenRecordDatabase(const std::string& path, bool readOnly, int busyTimeoutMs, sqlite3** out, FileMeta& meta) {
  *out = nullptr;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return BtrStatus::FileNotFound;
    if (errno == EACCES) return BtrStatus::PermissionError;
    return BtrStatus::IoError;
  }
  if (!S_ISREG(st.st_mode)) return BtrStatus::NotARecordFile;
  if (::access(path.c_str(), R_OK) != 0) return BtrStatus::PermissionError;

  sqlite3* db = nullptr;
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    return rc == SQLITE_CANTOPEN ? BtrStatus::PermissionError : StatusOf(rc);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, busyTimeoutMs);

  auto fail = [&](int status) {
    sqlite3_close(db);
    return status;
  };
  std::int64_t appId = 0;
  if (!ReadIntPragma(db, "PRAGMA application_id", appId, rc)) {
    return fail((rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT ? BtrStatus::NotARecordFile
                                                                               : StatusOf(rc));
  }
  if (appId != kApplicationId) return fail(BtrStatus::NotARecordFile);

  sqlite3_stmt* q = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT record_length, key_length, duplicates FROM meta", -1, &q, nullptr);
  if (rc != SQLITE_OK) return fail(BtrStatus::NotARecordFile);
  rc = sqlite3_step(q);
  if (rc != SQLITE_ROW) {
    sqlite3_finalize(q);
    return fail(rc == SQLITE_DONE ? BtrStatus::NotARecordFile : StatusOf(rc));
  }
  const std::int64_t rl = sqlite3_column_int64(q, 0), kl = sqlite3_column_int64(q, 1), dup = sqlite3_column_int64(q, 2);
  sqlite3_finalize(q);
  if (rl < 1 || rl > kMaxRecordLength || kl < 1 || kl > kMaxKeyLength || kl > rl) return fail(BtrStatus::NotARecordFile);
  meta.recordLength = static_cast<std::uint16_t>(rl);
  meta.keyLength = static_cast<std::uint16_t>(kl);
  meta.duplicates = dup != 0;

  char* err = nullptr;
  rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, &err);
  sqlite3_free(err);
  if (rc != SQLITE_OK) return fail(StatusOf(rc));
  *out = db;
  return BtrStatus::Success;
}

std::string LockSidecarPath(const std::string& path) { return path + ".lck"; }

int OpenLockSidecar(const std::string& path) {
  const std::string lck = LockSidecarPath(path);
  constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::open(lck.c_str(), kFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  const mode_t mode = st.st_mode & 0666;
  fd = ::open(lck.c_str(), kFlags | O_CREAT | O_EXCL, mode);
  if (fd >= 0) {
    ::fchmod(fd, mode);  // not narrowed by the umask: whoever may use the file may lock in it
    return fd;
  }
  if (errno == EEXIST) return ::open(lck.c_str(), kFlags);
  return -1;
}

}  // namespace brq::storage
