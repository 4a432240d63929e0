// Record files whole, one at a time (localfile.h): a local one made (where
// no program looks, and put in place whole), read, checked, backed up and
// removed through SQLite and the lock file's protocol; a file of the
// record server in force is passed to serverfile.h.
#include "admin/localfile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "admin/localdb.h"
#include "admin/lockfiles.h"
#include "admin/messages.h"
#include "admin/serverfile.h"
#include "admin/serversql.h"
#include "engine/engine.h"
#include "engine/serverconnect.h"
#include "engine/storage.h"

namespace brq {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

namespace {

// What `part` of the record file `file` is, left without it, and what the
// user does about it.
std::string LeftAlone(const storage::FilePart& part, const std::string& file, const char* todo = "remove it") {
  return std::string(part.what) + " of " + Printable(file.substr(file.rfind('/') + 1)) +
         ", left without its record file: " + todo;
}

// False, naming it, where a part of a record file `path` that is not there
// yet is there on its own: SQLite would take a log left there for the new
// file's own (and fail on it), and a lock file left there may be open in a
// program still.
bool NoPartLeft(const std::string& path, std::string& error) {
  for (const storage::FilePart& part : storage::kFileParts) {
    if (*part.suffix == '\0' || !Exists(path + part.suffix)) continue;
    error = path + part.suffix + ": " + LeftAlone(part, path);
    return false;
  }
  return true;
}

// The folder that holds `path`.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// What a NewRecordFile's own name adds to the name of the file it is made
// for, before its six letters or digits.
constexpr std::string_view kUnfinished = ".unfinished-";
constexpr std::size_t kUnfinishedLetters = 6;

// Six letters or digits, at random.
std::string RandomLetters() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kUnfinishedLetters] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(::random());
  }
  std::string out;
  for (unsigned char b : bytes) out += kLetters[b % (sizeof kLetters - 1)];
  return out;
}

// Where the file name `name` is a NewRecordFile's own name: the name of the
// record file it was made for ("X.BTR"); else "".
std::string UnfinishedFor(std::string_view name) {
  const std::size_t at = name.rfind(kUnfinished);
  if (at == std::string_view::npos) return {};
  const std::string_view file = name.substr(0, at), letters = name.substr(at + kUnfinished.size());
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!file.ends_with(".BTR") || letters.size() != kUnfinishedLetters ||
      !std::all_of(letters.begin(), letters.end(), letter)) {
    return {};
  }
  return std::string(file);
}

bool Exec(sqlite3* db, const std::string& sql, std::string& error) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) == SQLITE_OK) return true;
  error = msg ? msg : "SQLite failure";
  sqlite3_free(msg);
  return false;
}

}  // namespace

bool CreateRecordFile(NewRecordFile& made, const std::string& path, std::uint16_t recordLength,
                      std::uint16_t keyLength, bool duplicates, std::string& error) {
  if (recordLength < 1 || recordLength > kMaxRecordLength) {
    error = "the record length must be 1 to " + std::to_string(kMaxRecordLength);
    return false;
  }
  if (keyLength < 1 || keyLength > kMaxKeyLength || keyLength > recordLength) {
    error = "the key length must be 1 to " + std::to_string(kMaxKeyLength) + " and not above the record length";
    return false;
  }
  if (!made.Make(path, 0666, error)) return false;
  sqlite3* db = nullptr;
  bool ok = storage::OpenNewRecordDatabase(made.unfinished(), &db) == SQLITE_OK;
  if (!ok) error = path + ": " + sqlite3_errmsg(db);
  ok = ok && Exec(db,
                  "PRAGMA page_size=" + std::to_string(kPageSize) + ";" +
                      "PRAGMA application_id=" + std::to_string(storage::kApplicationId) + ";" +
                      "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                      "BEGIN;"
                      "CREATE TABLE meta(record_length INTEGER NOT NULL, key_length INTEGER NOT NULL,"
                      " duplicates INTEGER NOT NULL, top_id INTEGER NOT NULL DEFAULT 0,"
                      " deleted INTEGER NOT NULL DEFAULT 0, dupes INTEGER NOT NULL DEFAULT 0);"
                      "INSERT INTO meta(record_length, key_length, duplicates) VALUES(" +
                      std::to_string(recordLength) + "," + std::to_string(keyLength) + "," +
                      (duplicates ? "1" : "0") + ");" + storage::kRecordSchema +
                      (duplicates ? "CREATE INDEX" : "CREATE UNIQUE INDEX") + " rec_k ON rec(k);" +
                      storage::kCountsSchema + (duplicates ? storage::kDuplicateCountsSchema : "") + "COMMIT;",
                  error);
  sqlite3_close_v2(db);
  return ok;
}

bool CreateRecordFile(const std::string& path, std::uint16_t recordLength, std::uint16_t keyLength, bool duplicates,
                      std::string& error, ServerChange* change) {
  if (server::InUse()) return server::CreateFile(path, recordLength, keyLength, duplicates, error, change);
  NewRecordFile made;
  return CreateRecordFile(made, path, recordLength, keyLength, duplicates, error) && made.PutInPlace(error);
}

bool ReadRecordFileInfo(const std::string& path, RecordFileInfo& info, std::string& error) {
  if (server::InUse()) return server::ReadFileInfo(path, info, error);
  Db db;
  if (!db.Open(path, error)) return false;
  Query count(db.get(), db.meta().counted ? storage::kCountsQuery : storage::kCountingQuery);
  if (!count.ok() || sqlite3_step(*count) != SQLITE_ROW) {
    error = path + ": " + db.Error();
    return false;
  }
  info.recordLength = db.meta().recordLength;
  info.keyLength = db.meta().keyLength;
  info.duplicates = db.meta().duplicates;
  info.pageSize = kPageSize;
  info.records = static_cast<std::uint64_t>(sqlite3_column_int64(*count, 0));
  return true;
}

bool VerifyRecordFile(const std::string& path, std::vector<std::string>& problems, std::string& error) {
  if (server::InUse()) return server::Verify(path, problems, error);
  Db db;
  if (!db.Open(path, error)) return false;
  Query check(db.get(), "PRAGMA integrity_check");
  if (!check.ok()) {
    error = path + ": " + db.Error();
    return false;
  }
  while (sqlite3_step(*check) == SQLITE_ROW) {
    const std::string line = reinterpret_cast<const char*>(sqlite3_column_text(*check, 0));
    if (line != "ok") problems.push_back(line);
  }
  Query index(db.get(), "SELECT \"unique\" FROM pragma_index_list('rec') WHERE name = 'rec_k'");
  if (!index.ok() || sqlite3_step(*index) != SQLITE_ROW) {
    problems.push_back("the key index is missing");
  } else if ((sqlite3_column_int(*index, 0) != 0) == db.meta().duplicates) {
    problems.push_back("the key index does not match the duplicates setting");
  }
  Query meta(db.get(), "SELECT count(*) FROM meta");
  if (!meta.ok() || sqlite3_step(*meta) != SQLITE_ROW || sqlite3_column_int(*meta, 0) != 1) {
    problems.push_back("the file description is not one row");
  } else {
    // The counts the file keeps against the records as they are.
    Query kept(db.get(), storage::kCountsQuery), counted(db.get(), storage::kCountingQuery);
    if (!kept.ok() || !counted.ok() || sqlite3_step(*kept) != SQLITE_ROW || sqlite3_step(*counted) != SQLITE_ROW) {
      problems.push_back("the file keeps no record count");
    } else {
      for (int col : {0, 1}) {
        const auto k = sqlite3_column_int64(*kept, col), c = sqlite3_column_int64(*counted, col);
        if (k != c) {
          problems.push_back(std::string(col == 0 ? "records" : "duplicate keys") + ": the file says " +
                             std::to_string(k) + ", there are " + std::to_string(c));
        }
      }
    }
  }
  Query rows(db.get(), "SELECT id, k, data, ver FROM rec ORDER BY id");
  if (!rows.ok()) {
    error = path + ": " + db.Error();
    return false;
  }
  const std::size_t recLen = db.meta().recordLength, keyLen = db.meta().keyLength;
  int rc;
  while ((rc = sqlite3_step(*rows)) == SQLITE_ROW) {
    const std::string id = std::to_string(sqlite3_column_int64(*rows, 0));
    const std::string_view k(static_cast<const char*>(sqlite3_column_blob(*rows, 1)),
                             static_cast<std::size_t>(sqlite3_column_bytes(*rows, 1)));
    const std::string_view data(static_cast<const char*>(sqlite3_column_blob(*rows, 2)),
                                static_cast<std::size_t>(sqlite3_column_bytes(*rows, 2)));
    if (sqlite3_column_type(*rows, 1) != SQLITE_BLOB || sqlite3_column_type(*rows, 2) != SQLITE_BLOB) {
      problems.push_back("record " + id + ": key or data not stored as bytes");
    }
    if (data.size() != recLen) {
      problems.push_back("record " + id + ": length " + std::to_string(data.size()) + ", not " +
                         std::to_string(recLen));
    } else if (k != data.substr(0, keyLen)) {
      problems.push_back("record " + id + ": key is not the head of the record");
    }
    if (sqlite3_column_int64(*rows, 3) < 1) problems.push_back("record " + id + ": bad version");
  }
  if (rc != SQLITE_DONE) {
    error = path + ": " + db.Error();
    return false;
  }
  return true;
}

bool BackupRecordFile(const std::string& path, const std::string& copy, std::string& error) {
  if (server::InUse()) {
    error = "backup: local record files only (copy a server file with brqadmin copy)";
    return false;
  }
  Db src;
  if (!src.Open(path, error)) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  NewRecordFile made;
  if (!made.Make(copy, st.st_mode & 0666, error)) return false;
  sqlite3* dst = nullptr;
  bool ok = storage::OpenNewRecordDatabase(made.unfinished(), &dst) == SQLITE_OK;
  if (ok) {
    sqlite3_busy_timeout(dst, kAdminBusyTimeoutMs);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src.get(), "main");
    ok = b != nullptr;
    if (ok) {
      int rc;
      int tries = 0;
      while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++tries > 40) break;
        sqlite3_sleep(50);
      }
      sqlite3_backup_finish(b);
      ok = rc == SQLITE_DONE;
    }
    if (!ok) error = copy + ": " + sqlite3_errmsg(dst);
    ok = ok && Exec(dst, "PRAGMA journal_mode=WAL", error);
  } else {
    error = copy + ": " + sqlite3_errmsg(dst);
  }
  sqlite3_close_v2(dst);
  return ok && made.PutInPlace(error);
}

bool NewRecordFile::Make(const std::string& path, mode_t mode, std::string& error) {
  RemoveUnfinished();
  path_ = path;
  unfinished_.clear();
  placed_ = false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    error = path + ": already exists";
    return false;
  }
  if (errno != ENOENT) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!NoPartLeft(path, error)) return false;
  // An empty file, which SQLite takes for a new database; a name taken
  // already is another's, and left alone.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = path + std::string(kUnfinished) + RandomLetters();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      ::close(fd);
      unfinished_ = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  error = path + ": " + std::strerror(errno);
  return false;
}

bool NewRecordFile::PutInPlace(std::string& error) {
  // The log written into the file, and closed with the last handle: what
  // is left of a log is under the name of its own, which the file leaves.
  sqlite3* db = nullptr;
  bool ok = storage::OpenNewRecordDatabase(unfinished_, &db) == SQLITE_OK;
  if (ok) {
    sqlite3_busy_timeout(db, kAdminBusyTimeoutMs);
    sqlite3_stmt* checkpoint = nullptr;
    ok = sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &checkpoint, nullptr) == SQLITE_OK &&
         sqlite3_step(checkpoint) == SQLITE_ROW && sqlite3_column_int(checkpoint, 0) == 0;
    sqlite3_finalize(checkpoint);
  }
  if (!ok) error = path_ + ": its log cannot be written into it: " + sqlite3_errmsg(db);
  sqlite3_close_v2(db);
  struct stat log {};
  if (ok && ::lstat((unfinished_ + storage::kWalPart.suffix).c_str(), &log) == 0 && log.st_size > 0) {
    error = path_ + ": its log cannot be written into it";
    ok = false;
  }
  if (!ok) return false;
  // In place only where nothing is there.
  if (::renameat2(AT_FDCWD, unfinished_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) {
      error = path_ + ": " + (errno == EEXIST ? std::string("already exists") : std::strerror(errno));
      return false;
    }
    // A file system that does not take RENAME_NOREPLACE: linked into
    // place, which never replaces a file either.
    if (::link(unfinished_.c_str(), path_.c_str()) != 0) {
      error = path_ + ": " + (errno == EEXIST ? std::string("already exists") : std::strerror(errno));
      return false;
    }
    ::unlink(unfinished_.c_str());
  }
  placed_ = true;
  // The new name kept on the disk as the records are: the folder flushed.
  if (const int dir = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  RemoveUnfinished();
  const storage::OwnedSidecar lock = storage::OpenLockSidecarForOwner(path_);
  if (lock.fd >= 0) ::close(lock.fd);
  return true;
}

std::string NewRecordFile::Told(std::string error) const {
  if (unfinished_.empty()) return error;
  for (std::size_t at = 0; (at = error.find(unfinished_, at)) != std::string::npos; at += path_.size()) {
    error.replace(at, unfinished_.size(), path_);
  }
  return error;
}

void NewRecordFile::RemoveUnfinished() {
  if (unfinished_.empty()) return;
  for (const storage::FilePart& part : storage::kFileParts) {
    // Once in place, the file itself has left the name.
    if (placed_ && *part.suffix == '\0') continue;
    ::unlink((unfinished_ + part.suffix).c_str());
  }
}

namespace {

// A file or folder as a refusal names it: "PATH (WHAT, owned by U, mode 0600)".
std::string OwnedAs(const std::string& path, const std::string& what, const struct stat& st) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return path + " (" + what + ", owned by " + UserName(st.st_uid) + ", mode " + mode + ")";
}

}  // namespace

std::string PartsRefused(const std::string& path) {
  std::vector<std::string> unread, missing;
  // The parts SQLite opens (the lock file is the engine's own).
  for (const storage::FilePart& part : {storage::kWalPart, storage::kShmPart, storage::kRecordsPart}) {
    const std::string p = path + part.suffix;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
      if (errno == ENOENT && *part.suffix != '\0') missing.push_back(p);
    } else if (::faccessat(AT_FDCWD, p.c_str(), R_OK, AT_EACCESS) != 0 && errno == EACCES) {
      unread.push_back(OwnedAs(p, part.what, st));
    }
  }
  if (!unread.empty()) return "permission denied on " + Listed(unread);
  const std::string folder = FolderOf(path);
  struct stat dir {};
  if (missing.empty() || ::stat(folder.c_str(), &dir) != 0 ||
      ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 || errno != EACCES) {
    return {};
  }
  return "permission denied on " + OwnedAs(folder, "the folder", dir) + ", where SQLite makes " + Listed(missing);
}

std::string LeftWithoutItsFile(const std::string& path) {
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  for (const storage::FilePart& part : storage::kFileParts) {
    const std::string_view suffix = part.suffix;
    if (!name.ends_with(suffix)) continue;
    const std::string file = UnfinishedFor(name.substr(0, name.size() - suffix.size()));
    if (file.empty() || !Exists(path)) continue;
    return (suffix.empty() ? std::string() : std::string(part.what) + " of ") + "an unfinished " + Printable(file) +
           " that a brqadmin was making: remove it once no brqadmin is at work";
  }
  for (const storage::FilePart& part : storage::kFileParts) {
    const std::string_view suffix = part.suffix;
    if (suffix.empty() || !path.ends_with(suffix)) continue;
    const std::string file = path.substr(0, path.size() - suffix.size());
    if (!file.ends_with(".BTR") || Exists(file) || !Exists(path)) return {};
    return LeftAlone(part, file);
  }
  return {};
}

namespace {

// Why this user may not remove `part` (whose lstat is `st`) from its
// folder; "" where it may.
std::string WhyNotRemovable(const std::string& part, const struct stat& st) {
  const std::string folder = FolderOf(part);
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0 || ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return std::string("in a folder this user may not change (") + std::strerror(errno) + ")";
  }
  const uid_t me = ::geteuid();
  if ((dir.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && dir.st_uid != me) {
    return "owned by another user (" + UserName(st.st_uid) +
           ") in a folder with the sticky bit, which this user may not remove";
  }
  return {};
}

// A local record file removed (RemoveRecordFile): every part there checked
// first, so that the file goes whole or stays whole, and every part that
// may not go named; the lock file last. Once the record file itself has
// gone, a part after it that cannot go (the lock file, with a file system
// mounted on it) leaves the file removed: that part is told in `left`
// where it is given, else it is the failure.
bool RemoveLocalRecordFile(const std::string& path, std::string& error, std::string* left) {
  struct Part {
    std::string path;
    const storage::FilePart* part;
  };
  std::vector<Part> there;
  // The parts that may not go, by why: those alike named together.
  std::vector<std::pair<std::string, std::vector<std::string>>> refused;
  for (const storage::FilePart& part : storage::kFileParts) {
    const std::string p = path + part.suffix;
    struct stat st {};
    std::string why;
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      why = std::strerror(errno);
    } else {
      why = WhyNotRemovable(p, st);
    }
    if (why.empty()) {
      there.push_back({p, &part});
      continue;
    }
    const auto alike = std::find_if(refused.begin(), refused.end(), [&](const auto& r) { return r.first == why; });
    if (alike == refused.end()) {
      refused.push_back({why, {p}});
    } else {
      alike->second.push_back(p);
    }
  }
  if (!refused.empty()) {
    error.clear();
    for (const auto& [why, parts] : refused) error += (error.empty() ? "" : "; ") + Listed(parts) + ": " + why;
    return false;
  }
  bool recordsGone = false;
  std::vector<std::string> partsLeft;
  for (auto it = there.begin(); it != there.end(); ++it) {
    if (::unlink(it->path.c_str()) == 0 || errno == ENOENT) {
      recordsGone = recordsGone || *it->part->suffix == '\0';  // the record file itself
      continue;
    }
    const int err = errno;
    if (recordsGone) {
      partsLeft.push_back(it->path + ": " + std::strerror(err) + "; " +
                          LeftAlone(*it->part, path,
                                    err == EBUSY ? "unmount what is mounted on it, then remove it" : "remove it"));
      continue;
    }
    std::vector<std::string> names;
    for (auto at = it; at != there.end(); ++at) names.push_back(at->path);
    error = it->path + ": " + std::strerror(err) + "; " + Listed(names) + (names.size() == 1 ? " is" : " are") +
            " left";
    return false;
  }
  std::string told;
  for (const std::string& part : partsLeft) told += (told.empty() ? "" : "; ") + part;
  if (left) {
    *left = told;
    return true;
  }
  error = told;
  return told.empty();
}

}  // namespace

bool RemoveRecordFile(const std::string& path, std::string& error, std::string* left) {
  if (left) left->clear();
  if (server::InUse()) return server::Remove(path, error);
  return RemoveLocalRecordFile(path, error, left);
}

bool RemoveRecordFile(const RecordFileRef& file, std::string& error, std::string* left) {
  if (left) left->clear();
  if (!file.onServer) return RemoveLocalRecordFile(file.path, error, left);
  return ServerSet(error) && server::Remove(file.path, error);
}

}  // namespace brq
