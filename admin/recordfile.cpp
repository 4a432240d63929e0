#include "admin/recordfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

#include "admin/localdb.h"
#include "admin/messages.h"
#include "admin/serverfile.h"
#include "admin/serverrestore.h"
#include "admin/serversql.h"
#include "engine/engine.h"
#include "engine/server.h"
#include "engine/serverconnect.h"
#include "engine/servername.h"
#include "engine/storage.h"
#include "platform/base/cp1252.h"

namespace brq {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

namespace {

// What `part` of the record file `file` is, left without it.
std::string LeftAlone(const storage::FilePart& part, const std::string& file) {
  return std::string(part.what) + " of " + Printable(file.substr(file.rfind('/') + 1)) +
         ", left without its record file: remove it";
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

// Makes an empty file that must not exist yet; SQLite takes an empty file for
// a new database.
bool CreateEmpty(const std::string& path, mode_t mode, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) {
    error = path + ": " + (errno == EEXIST ? std::string("already exists") : std::strerror(errno));
    return false;
  }
  ::close(fd);
  return true;
}

bool MakeSidecar(const std::string& path, std::string& error) {
  const int fd = storage::OpenLockSidecar(path);
  if (fd < 0) {
    error = storage::LockSidecarPath(path) + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

bool Exec(sqlite3* db, const std::string& sql, std::string& error) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) == SQLITE_OK) return true;
  error = msg ? msg : "SQLite failure";
  sqlite3_free(msg);
  return false;
}

}  // namespace

bool CreateRecordFile(const std::string& path, std::uint16_t recordLength, std::uint16_t keyLength, bool duplicates,
                      std::string& error, ServerChange* change) {
  if (server::InUse()) return server::CreateFile(path, recordLength, keyLength, duplicates, error, change);
  if (recordLength < 1 || recordLength > kMaxRecordLength) {
    error = "the record length must be 1 to " + std::to_string(kMaxRecordLength);
    return false;
  }
  if (keyLength < 1 || keyLength > kMaxKeyLength || keyLength > recordLength) {
    error = "the key length must be 1 to " + std::to_string(kMaxKeyLength) + " and not above the record length";
    return false;
  }
  if (!Exists(path) && !NoPartLeft(path, error)) return false;
  if (!CreateEmpty(path, 0666, error)) return false;
  sqlite3* db = nullptr;
  bool ok = storage::OpenNewRecordDatabase(path, &db) == SQLITE_OK;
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
  ok = ok && MakeSidecar(path, error);
  if (!ok) {
    std::string ignored;
    RemoveRecordFile(path, ignored);
  }
  return ok;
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
  if (Exists(copy)) {
    error = copy + ": already exists";
    return false;
  }
  if (!NoPartLeft(copy, error)) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!CreateEmpty(copy, st.st_mode & 0666, error)) return false;
  sqlite3* dst = nullptr;
  bool ok = storage::OpenNewRecordDatabase(copy, &dst) == SQLITE_OK;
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
  ok = ok && MakeSidecar(copy, error);
  if (!ok) {
    std::string ignored;
    RemoveRecordFile(copy, ignored);
  }
  return ok;
}

namespace {

// The device and inode of a folder or file: two names with the same are one.
using Identity = std::pair<dev_t, ino_t>;
// A directory entry: the folder that holds it, and its name there. The
// names of one file reached through folders of other names share it; hard
// links do not.
using Entry = std::pair<Identity, std::string>;

// A name the walk reached a folder, file or link by; `linked`: through a
// drive folder that is a symbolic link.
struct Reached {
  std::string name;
  bool linked = false;
};

// The order in which a name is kept where the server holds none: one
// reached through no symbolic link first, then byte order.
bool KeptBefore(const Reached& a, const Reached& b) { return std::tie(a.linked, a.name) < std::tie(b.linked, b.name); }

const Reached& FirstKept(const std::vector<Reached>& names) {
  return *std::min_element(names.begin(), names.end(), KeptBefore);
}

// Why `first` is kept rather than `other` (`held`: the server holds it).
SecondName::Why WhyKept(bool held, const Reached& first, const Reached& other) {
  if (held) return SecondName::Why::OnServer;
  return !first.linked && other.linked ? SecondName::Why::NotALink : SecondName::Why::ByteOrder;
}

// Whether `name` lies below the folder `folder`.
bool Below(std::string_view name, const std::string& folder) {
  return name.size() > folder.size() && name.starts_with(folder) && name[folder.size()] == '/';
}

// Whether any of the sorted `names` lies below the folder `folder`.
bool AnyBelow(const std::set<std::string>& names, const std::string& folder) {
  const auto at = names.lower_bound(folder + "/");
  return at != names.end() && Below(*at, folder);
}

// What a walk of the drive folders has found, by every name it reached
// each by: record files (by their directory entries), folders, and links
// below the drive folders that may hide record files; and the folders it
// reached inside themselves (a folder mounted into itself), not walked
// again.
struct Walk {
  std::map<Identity, std::map<Entry, std::vector<Reached>>> files;
  std::map<Identity, std::vector<Reached>> folders;
  std::map<Entry, std::vector<Reached>> links, partsLeft;
  std::vector<SecondName> inside;
  std::vector<std::pair<Identity, std::string>> path;  // the folders being walked, outermost first
};

// The *.BTR files under the folder `dir` (reached as `at`, its device and
// inode `self`), and the symbolic links below it that may hide record
// files, none of them followed (see ListLocalRecordFiles). A folder reached
// before by another name is walked again: the names below it are names of
// the same files, and the server may hold any of them.
bool WalkRecordFiles(const std::string& dir, const Reached& at, const Identity& self, Walk& walk,
                     std::string& error) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    error = dir + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> entries;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry != "." && entry != "..") entries.push_back(entry);
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end());
  walk.path.emplace_back(self, at.name);
  bool ok = true;
  for (const std::string& entry : entries) {
    struct stat st {};
    const std::string path = dir + "/" + entry;
    if (::lstat(path.c_str(), &st) != 0) continue;
    const Reached here{at.name + "/" + entry, at.linked};
    // ".BTR" itself too, as the removal's *.BTR takes it.
    const bool recordFile = entry.ends_with(".BTR");
    if (S_ISLNK(st.st_mode)) {
      // A link to anything else names no record file.
      struct stat target {};
      if (recordFile || (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))) {
        walk.links[{self, entry}].push_back(here);
      }
    } else if (S_ISDIR(st.st_mode)) {
      const Identity id{st.st_dev, st.st_ino};
      const auto outer = std::find_if(walk.path.begin(), walk.path.end(), [&](const auto& p) { return p.first == id; });
      if (outer != walk.path.end()) {
        walk.inside.push_back({here.name, outer->second, SecondName::Why::ByteOrder, true});
        continue;
      }
      walk.folders[id].push_back(here);
      ok = WalkRecordFiles(path, here, id, walk, error) && ok;
    } else if (S_ISREG(st.st_mode) && recordFile) {
      walk.files[{st.st_dev, st.st_ino}][{self, entry}].push_back(here);
    } else if (S_ISREG(st.st_mode) && !LeftWithoutItsFile(path).empty()) {
      walk.partsLeft[{self, entry}].push_back(here);
    }
  }
  walk.path.pop_back();
  return ok;
}

// The name of each local register, and what the others are (see
// ListLocalRecordFiles), from what the walk found and the names of the
// server's files.
void ChooseNames(const Walk& walk, const std::vector<std::string>& onServer, LocalRecordFiles& files) {
  const std::set<std::string> held(onServer.begin(), onServer.end());
  // The names kept, with every name of a file held twice (no folder above
  // one is a second name as a whole); and of those, the ones the server holds.
  std::set<std::string> kept, keptHeld;
  std::vector<SecondName> fileSeconds;
  std::vector<std::pair<std::string, std::vector<std::vector<Reached>>>> apart;  // other entries, by the name kept
  for (const auto& [id, entries] : walk.files) {
    std::vector<Reached> all;
    for (const auto& [entry, names] : entries) all.insert(all.end(), names.begin(), names.end());
    std::vector<std::string> onIt;
    for (const Reached& r : all) {
      if (held.count(r.name) != 0) onIt.push_back(r.name);
    }
    if (onIt.size() > 1) {
      std::sort(onIt.begin(), onIt.end());
      for (const Reached& r : all) {
        HeldTwice twice{r.name, {}, onIt};
        for (const Reached& other : all) {
          if (other.name != r.name) twice.others.push_back(other.name);
        }
        std::sort(twice.others.begin(), twice.others.end());
        files.twice.push_back(std::move(twice));
        kept.insert(r.name);
        keptHeld.insert(r.name);
      }
      continue;
    }
    const Reached first = onIt.empty() ? FirstKept(all)
                                       : *std::find_if(all.begin(), all.end(),
                                                       [&](const Reached& r) { return r.name == onIt.front(); });
    files.names.push_back(first.name);
    kept.insert(first.name);
    if (!onIt.empty()) keptHeld.insert(first.name);
    std::vector<std::vector<Reached>> others;
    for (const auto& [entry, names] : entries) {
      bool own = false;
      for (const Reached& r : names) {
        if (r.name == first.name) {
          own = true;
        } else {
          fileSeconds.push_back({r.name, first.name, WhyKept(!onIt.empty(), first, r), false});
        }
      }
      if (!own) others.push_back(names);
    }
    if (!others.empty()) apart.emplace_back(first.name, std::move(others));
  }

  // A folder of several names: each name below which no file is kept is a
  // second name as a whole, of one below which files are kept.
  std::vector<SecondName> folders = walk.inside;
  for (const auto& [id, names] : walk.folders) {
    if (names.size() < 2) continue;
    std::vector<Reached> keeping, rest;
    for (const Reached& r : names) (AnyBelow(kept, r.name) ? keeping : rest).push_back(r);
    if (keeping.empty()) {
      keeping.push_back(FirstKept(rest));
      std::erase_if(rest, [&](const Reached& r) { return r.name == keeping.front().name; });
    }
    const Reached& first = FirstKept(keeping);
    const bool firstHeld = AnyBelow(keptHeld, first.name);
    for (const Reached& r : rest) folders.push_back({r.name, first.name, WhyKept(firstHeld, first, r), true});
  }
  // Nothing below a folder that is a second name is told apart.
  const auto byName = [](const SecondName& a, const SecondName& b) { return a.name < b.name; };
  std::sort(folders.begin(), folders.end(), byName);
  std::set<std::string> whole;
  const auto covered = [&](const std::string& name) {
    return std::any_of(whole.begin(), whole.end(), [&](const std::string& w) { return Below(name, w); });
  };
  for (const SecondName& folder : folders) {
    if (covered(folder.name)) continue;
    whole.insert(folder.name);
    files.seconds.push_back(folder);
  }
  for (const SecondName& second : fileSeconds) {
    if (!covered(second.name)) files.seconds.push_back(second);
  }
  // Of several names of one thing, the one told: not below a folder that is
  // a second name, then in the order a name is kept.
  const auto toldBy = [&](const std::vector<Reached>& names) {
    std::vector<Reached> open;
    for (const Reached& r : names) {
      if (!covered(r.name)) open.push_back(r);
    }
    return FirstKept(open.empty() ? names : open).name;
  };
  for (const auto& [entry, names] : walk.links) {
    if (std::any_of(names.begin(), names.end(), [&](const Reached& r) { return !covered(r.name); })) {
      files.links.push_back(toldBy(names));
    }
  }
  for (const auto& [entry, names] : walk.partsLeft) {
    if (std::any_of(names.begin(), names.end(), [&](const Reached& r) { return !covered(r.name); })) {
      files.partsLeft.push_back(toldBy(names));
    }
  }
  for (const auto& [name, others] : apart) {
    HardLinked linked{name, {}};
    for (const auto& names : others) linked.others.push_back(toldBy(names));
    std::sort(linked.others.begin(), linked.others.end());
    files.hardLinked.push_back(std::move(linked));
  }
  std::sort(files.names.begin(), files.names.end());
  std::sort(files.links.begin(), files.links.end());
  std::sort(files.partsLeft.begin(), files.partsLeft.end());
  std::sort(files.seconds.begin(), files.seconds.end(), byName);
  std::sort(files.hardLinked.begin(), files.hardLinked.end(),
            [](const HardLinked& a, const HardLinked& b) { return a.name < b.name; });
  std::sort(files.twice.begin(), files.twice.end(),
            [](const HeldTwice& a, const HeldTwice& b) { return a.name < b.name; });
}

}  // namespace

bool ListLocalRecordFiles(const std::string& root, const std::vector<std::string>& onServer, LocalRecordFiles& files,
                          std::string& error) {
  files = {};
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = root + ": not a folder";
    return false;
  }
  std::string base = root;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  Walk walk;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string drive = base + "/" + letter;
    if (::stat(drive.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    struct stat own {};
    const Reached at{std::string("/") + letter, ::lstat(drive.c_str(), &own) == 0 && S_ISLNK(own.st_mode)};
    const Identity id{st.st_dev, st.st_ino};
    walk.folders[id].push_back(at);
    if (!WalkRecordFiles(drive, at, id, walk, error)) return false;
  }
  ChooseNames(walk, onServer, files);
  return true;
}

bool ListLocalRecordFiles(const std::string& root, std::vector<std::string>& names, std::string& error) {
  names.clear();
  LocalRecordFiles files;
  if (!ListLocalRecordFiles(root, {}, files, error)) return false;
  names = std::move(files.names);
  return true;
}

bool ListServerRecordFiles(std::vector<std::string>& names, std::string& error) {
  if (!ServerSet(error)) return false;
  if (!server::ListFiles(names, error)) return false;
  std::sort(names.begin(), names.end());
  return true;
}

bool ReadServerForm(ServerForm& form, std::string& error) {
  if (!ServerSet(error)) return false;
  return server::ReadForm(form, error);
}

bool UpgradeServerForm(ServerChange& change, std::string& error) {
  if (!ServerSet(error)) return false;
  return server::Upgrade(change, error);
}

bool RestoreServerDump(const std::string& dump, std::size_t& filesBefore, std::string& error,
                       const std::function<void()>& restored) {
  if (!ServerSet(error)) return false;
  return server::Restore(dump, filesBefore, error, restored);
}

bool ServerOwnerConnected(std::string& error) { return ServerSet(error) && server::OwnerConnected(error); }

std::string LeftWithoutItsFile(const std::string& path) {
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

// Whether this user may remove `part` (whose lstat is `st`) from its
// folder; false with the reason.
bool Removable(const std::string& part, const struct stat& st, std::string& error) {
  const std::size_t slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : part.substr(0, slash);
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0 || ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    error = part + ": in a folder this user may not change (" + std::strerror(errno) + ")";
    return false;
  }
  const uid_t me = ::geteuid();
  if ((dir.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && dir.st_uid != me) {
    error = part + ": owned by another user (" + UserName(st.st_uid) +
            ") in a folder with the sticky bit, which this user may not remove";
    return false;
  }
  return true;
}

// A local record file removed (RemoveRecordFile): every part there checked
// first, so that the file goes whole or stays whole; the lock file last.
bool RemoveLocalRecordFile(const std::string& path, std::string& error) {
  std::vector<std::string> there;
  for (const storage::FilePart& part : storage::kFileParts) {
    const std::string p = path + part.suffix;
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      error = p + ": " + std::strerror(errno);
      return false;
    }
    if (!Removable(p, st, error)) return false;
    there.push_back(p);
  }
  for (auto it = there.begin(); it != there.end(); ++it) {
    if (::unlink(it->c_str()) == 0 || errno == ENOENT) continue;
    const int err = errno;
    const std::vector<std::string> left(it, there.end());
    error = *it + ": " + std::strerror(err) + "; " + Listed(left) + (left.size() == 1 ? " is" : " are") + " left";
    return false;
  }
  return true;
}

}  // namespace

bool RemoveRecordFile(const std::string& path, std::string& error) {
  if (server::InUse()) return server::Remove(path, error);
  return RemoveLocalRecordFile(path, error);
}

bool RemoveRecordFile(const RecordFileRef& file, std::string& error) {
  if (!file.onServer) return RemoveLocalRecordFile(file.path, error);
  return ServerSet(error) && server::Remove(file.path, error);
}

}  // namespace brq
