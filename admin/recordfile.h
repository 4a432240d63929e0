#pragma once
// What the admin tool's whole-file work on record files shares, whichever
// the home of a file, local or on the record server: a file's shape
// (RecordFileInfo), the orders its records are read in (RecordOrder), a
// file named with its home (RecordFileRef), the record server's form and
// its change to this version's (ServerForm, ServerChange), and a record
// lock held on a file (HeldLock). Types only, with no code behind them: the
// server's side (serverfile.h) and the local one (localfile.h, holders.h,
// recordcopy.h) include it, and it includes none of them. The programs
// themselves only ever go through BTRCALL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brq {

struct RecordFileInfo {
  std::uint16_t recordLength = 0;
  std::uint16_t keyLength = 0;
  bool duplicates = false;
  std::uint16_t pageSize = 0;
  std::uint64_t records = 0;
};

// Every record in key order (duplicates in the order they were inserted),
// or in the order they were inserted (the order of Step Next).
enum class RecordOrder { Key, Insertion };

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

struct HeldLock {
  std::int64_t recordId = 0;
  std::string key;     // Windows-1252; empty when the record is gone
  bool exists = false;
  int pid = 0;         // the holding process; 0 when it cannot be seen (another user's or machine's)
  std::string client;  // on the server: the holding program, its process and machine
};

}  // namespace brq