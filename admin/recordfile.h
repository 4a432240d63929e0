#pragma once
// Whole-file work on record files: creating, describing, checking, copying,
// listing, and the locks held on them. Used by the admin tool brqadmin; the
// programs themselves only ever go through BTRCALL. Paths are real paths; when
// the installation's record server is in force (engine.h) they name files on
// the server: a logical path ("D:\BRQDAT\BRQ\BRQ-DATA.BTR") or its normalised
// form ("/D/BRQDAT/BRQ/BRQ-DATA.BTR").
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brq {

struct RecordFileInfo {
  std::uint16_t recordLength = 0;
  std::uint16_t keyLength = 0;
  bool duplicates = false;
  std::uint16_t pageSize = 0;
  std::uint64_t records = 0;
};

// Each returns true, or false with a one-line reason in `error`.

struct ServerChange;

// A new, empty record file (never over an existing one) with its lock sidecar.
// On the record server it also gives the programs' role (BRQ_PROGRAMS_ROLE,
// or "brq") what the programs need and nothing more: reading the catalog,
// and reading, adding, changing and removing the file's records. There
// only the database's owner (or a role with its rights) makes files, and
// the database is brought to this version's form first, as
// UpgradeServerForm brings it: `change`, when given, says what that found
// and left (see below).
bool CreateRecordFile(const std::string& path, std::uint16_t recordLength, std::uint16_t keyLength, bool duplicates,
                      std::string& error, ServerChange* change = nullptr);
bool ReadRecordFileInfo(const std::string& path, RecordFileInfo& info, std::string& error);
// Every record in key order (duplicates in the order they were inserted),
// or in the order they were inserted (the order of Step Next).
enum class RecordOrder { Key, Insertion };
// SQLite's own integrity check plus the file's rules: every record has the
// record length and its key is the record's head; collects every problem.
bool VerifyRecordFile(const std::string& path, std::vector<std::string>& problems, std::string& error);
// A consistent copy taken through SQLite while others may go on writing.
// The copy must not exist yet. Local files only.
bool BackupRecordFile(const std::string& path, const std::string& copy, std::string& error);

// A record file and its home: a local file (real path) or a file on the
// record server in force (engine.h).
struct RecordFileRef {
  std::string path;
  bool onServer = false;
};

// The form of the record server's database (RecordServer() must be set):
// what a database made by an earlier version still has that this version
// does without, and record tables that no file of the catalog owns.
struct ServerForm {
  bool catalog = false;  // false: no file was ever made there
  std::size_t files = 0;
  std::string programsRole;  // BRQ_PROGRAMS_ROLE, or "brq"
  // Left by the version that kept record counts: the triggers that kept
  // them (on `countedTables` record tables), their function, and the count
  // columns of the catalog.
  bool countingFunction = false;
  std::size_t countedTables = 0;
  bool countColumns = false;
  // The programs' role may change the catalog, or may not read it. It may
  // change it by a right granted to it by name (`programsChangeOwn`), or
  // through others (`programsChangeThrough`): PUBLIC, a role whose rights
  // it has, the catalog's owner.
  bool programsChangeCatalog = false;
  bool programsChangeOwn = false;
  std::vector<std::string> programsChangeThrough;
  bool programsCannotRead = false;
  // The roles whose default privileges give the programs' role rights on
  // what they make (the earlier version's set-up gave it such rights on
  // every table the database's owner made).
  std::vector<std::string> programsDefaultsOf;
  // Of those, the roles whose default privileges the role connected may
  // not change (not its own, nor of a role it is a member of): that role
  // (or a superuser) takes them, with the statements `revoke`.
  struct DefaultsOfOther {
    std::string role;
    std::string revoke;
  };
  std::vector<DefaultsOfOther> programsDefaultsOfOthers;
  // Record tables outside the catalog (a restore of a backup made before
  // their files leaves them): no program reads them.
  struct Outside {
    std::string table;
    std::uint64_t records = 0;
  };
  std::vector<Outside> outside;
  // Files of the catalog without their record table (a dump of part of the
  // database, restored by other means, leaves them): no program can open
  // them.
  struct Missing {
    std::string name;
    std::string table;
  };
  std::vector<Missing> missing;
  // In this version's form (with or without tables outside the catalog).
  bool Current() const {
    return !countingFunction && !countColumns && !programsChangeCatalog && !programsCannotRead &&
           programsDefaultsOf.empty();
  }
  // Whether an upgrade has something to change: all but the rights that
  // come to the programs' role through others, and the default privileges
  // of roles whose default privileges the role connected may not change.
  bool Upgradable() const {
    return countingFunction || countColumns || programsChangeOwn || programsCannotRead ||
           programsDefaultsOf.size() > programsDefaultsOfOthers.size();
  }
};
// What bringing the database to this version's form did: the form as it
// was found, and as it was left (read again once something was changed).
// `after` says what is left: rights that come to the programs' role
// through others, and default privileges of roles whose default privileges
// the role connected may not change, stay as they are.
struct ServerChange {
  ServerForm before;
  ServerForm after;
};
// Removes a record file (on the server: its records and its catalog row).
// A local one goes whole or stays whole: every part of it there (its -wal,
// -shm and lock file, storage::kFileParts) is first checked to be one this
// user may remove (its folder may be changed, and in a folder with the
// sticky bit the part or the folder is this user's, or the user is root),
// and nothing is removed where one may not, that part named with its
// owner; then the parts go, the lock file last (a program that opened it
// meanwhile finds the file gone). Should a removal fail even so, the reason
// names every part left.
bool RemoveRecordFile(const std::string& path, std::string& error);
// The same for a file of the home given, whichever home is in force.
bool RemoveRecordFile(const RecordFileRef& file, std::string& error);
// Where `path` is a part of a record file *.BTR (its -wal, -shm or lock
// file) whose record file is not there: what it is, that it is left without its
// record file, and that the user removes it; "" for any other file.
std::string LeftWithoutItsFile(const std::string& path);
// Whether there is anything by the name `path` (a dangling symbolic link
// too), or whether that cannot be told (any failure but "no such file").
bool Exists(const std::string& path);

struct HeldLock {
  std::int64_t recordId = 0;
  std::string key;     // Windows-1252; empty when the record is gone
  bool exists = false;
  int pid = 0;         // the holding process; 0 when it cannot be seen (another user's or machine's)
  std::string client;  // on the server: the holding program, its process and machine
};

}  // namespace brq
