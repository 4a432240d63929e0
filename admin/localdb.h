#pragma once
// A local record file opened for the admin tool's whole-file work (Db), and
// a statement on it (Query), each closing itself; and how long that work
// waits for a program's lock on the file (kAdminBusyTimeoutMs). For the
// sources of admin/ that read local record files through SQLite
// (localfile.cpp, holders.cpp, recordcopy.cpp); brqadmin's commands and the
// tests go through their calls instead.
#include <sqlite3.h>

#include <string>

#include "admin/messages.h"
#include "engine/engine.h"
#include "engine/storage.h"

namespace brq {

// SQLite's busy timeout in whole-file work: how long it waits for a lock
// that a program holds on the file.
constexpr int kAdminBusyTimeoutMs = 2000;

// Where the engine cannot open the local record file `path` for an I/O or
// permission failure: each part of it there (the file, its -wal and -shm)
// that this user may not read, named with its owner and mode; else, where
// a -wal or -shm is not there, the folder this user may not make it in; ""
// where neither is the case. In localfile.cpp.
std::string PartsRefused(const std::string& path);

// An open record file for whole-file work; closes itself. Where it cannot
// be opened, the reason names the part of it that this user may not read
// (PartsRefused) rather than the engine's status.
class Db {
 public:
  bool Open(const std::string& path, std::string& error) {
    std::string why;
    const int status = storage::OpenRecordDatabase(path, false, kAdminBusyTimeoutMs, &db_, meta_, &why);
    if (status == BtrStatus::Success) return true;
    const bool refused = status == BtrStatus::IoError || status == BtrStatus::PermissionError ||
                         status == BtrStatus::AccessDenied;
    if (const std::string parts = refused ? PartsRefused(path) : std::string(); !parts.empty()) {
      error = path + ": " + parts;
    } else {
      error = path + ": " + StatusText(status) + (why.empty() ? "" : ": " + why);
    }
    return false;
  }
  ~Db() { sqlite3_close_v2(db_); }
  sqlite3* get() const { return db_; }
  const storage::FileMeta& meta() const { return meta_; }
  std::string Error() const { return sqlite3_errmsg(db_); }

 private:
  sqlite3* db_ = nullptr;
  storage::FileMeta meta_;
};

class Query {
 public:
  Query(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK; }
  ~Query() { sqlite3_finalize(st_); }
  bool ok() const { return ok_; }
  sqlite3_stmt* operator*() const { return st_; }

 private:
  sqlite3_stmt* st_ = nullptr;
  bool ok_ = false;
};

}  // namespace brq
