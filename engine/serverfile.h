#pragma once
// Inside the engine: recordfile.h's whole-file work on the record server.
// `path` is the file's name on the server or its logical path (see
// server::FileName). Not for use outside engine/.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/recordfile.h"

namespace brq::server {

// The key of the lock that lets one maker of the catalog (a brqadmin that
// makes or copies a file, or upgrades) work at a time, in the one-bigint
// advisory key space that the files' own locks use: theirs are the file
// ids (from 1 up), so a negative key is nobody's.
inline constexpr std::int64_t kMakerLockKey = -1112691505;

// A new file. Every file made (here and by CreateFilled) gives the
// programs' role (BRQ_PROGRAMS_ROLE, or "brq") what the programs need and
// nothing more: reading the catalog, and reading, adding, changing and
// removing the file's records. Only the database's owner (or a role with
// its rights) makes files: another role is refused and nothing is made.
// Before the file, the database is brought to this version's form, as by
// Upgrade: `change`, when given, says what that found and left.
bool CreateFile(const std::string& path, std::uint16_t recordLength, std::uint16_t keyLength, bool duplicates,
                std::string& error, ServerChange* change = nullptr);
// A record handed on (false: stop), and a walk of records (false: it failed).
using RecordSink = std::function<bool(std::string_view record)>;
using RecordWalk = std::function<bool(const std::function<void(std::string_view record)>& visit)>;
// A new file of the shape given, made and filled in one server transaction,
// so that no workstation ever sees it empty or part-filled: `fill` hands its
// records to `put` in the order they go in (Step Next's order); then `check`
// is given a walk of what the file holds, in key order, and says whether it
// is what it should be. Nothing is left of the file unless both succeed.
bool CreateFilled(const std::string& path, const RecordFileInfo& shape,
                  const std::function<bool(const RecordSink& put)>& fill,
                  const std::function<bool(const RecordWalk& walk)>& check, std::string& error,
                  ServerChange* change = nullptr);
bool ReadFileInfo(const std::string& path, RecordFileInfo& info, std::string& error);
bool ForEach(const std::string& path, const std::function<void(std::string_view record)>& visit, std::string& error,
             RecordOrder order);
bool Remove(const std::string& path, std::string& error);
bool Verify(const std::string& path, std::vector<std::string>& problems, std::string& error);
// The names of every file in the catalog (none when it holds no catalog yet).
bool ListFiles(std::vector<std::string>& names, std::string& error);
// The database's form, and the change to this version's (recordfile.h).
bool ReadForm(ServerForm& form, std::string& error);
bool Upgrade(ServerChange& change, std::string& error);
// Whether the role connected is the database's owner or has its rights.
bool OwnerConnected(std::string& error);
bool ListLocks(const std::string& path, std::vector<HeldLock>& locks, std::string& error);

// The role the programs connect as: BRQ_PROGRAMS_ROLE, or "brq".
std::string ProgramsRole();

// The restore of a dump (recordfile.h, serverrestore.cpp).
bool Restore(const std::string& dump, std::string& error);
// What the restore runs before it changes anything and again once it holds
// the tables: a statement that fails (SQLSTATE 55006, object_in_use) while
// any session of the programs' role other than its own is connected to the
// database, naming how many programs and which (DescribeClientSql), and
// does nothing otherwise; what the server knows of its sessions is asked
// anew each time, within a transaction too.
std::string ProgramsConnectedGuard();

}  // namespace brq::server
