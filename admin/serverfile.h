#pragma once
// The files in the record server's catalog, one file at a time: a file
// made (empty, or filled and checked in the same transaction), its
// description, its records pulled in order on a connection of their own,
// removed, verified, the locks held on its records; and the names of every
// file in the catalog. What localfile.h does for local files, on the
// server: localfile.cpp calls it where the installation has one. `path` is
// the file's name on the server or its logical path (see server::FileName).
// The catalog as a whole (its form, the programs' role's rights on it) is
// servercatalog.h's.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/recordfile.h"
#include "engine/serverconnect.h"

namespace brq::server {

// A new file. Every file made (here and by CreateFilled) gives the
// programs' role (BRQ_PROGRAMS_ROLE, or "brq") what the programs need and
// nothing more: reading the catalog, and reading, adding, changing and
// removing the file's records. Only the database's owner (or a role with
// its rights) makes files: another role is refused and nothing is made.
// Before the file, the database is brought to this version's form, as by
// Upgrade (servercatalog.h): `change`, when given, says what that found
// and left.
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
// What a pull of one record gives: the record, the end, or a failure.
enum class Pulled { Record, End, Failed };
// The records of a file, pulled one at a time in the order given, on a
// connection of their own (one statement: one snapshot of the file), never
// all held in memory; given up before the end with the object.
class FileRecords {
 public:
  FileRecords();
  ~FileRecords();
  FileRecords(const FileRecords&) = delete;
  FileRecords& operator=(const FileRecords&) = delete;
  bool Open(const std::string& path, RecordOrder order, std::string& error);
  // Once opened: the next record (valid until the next pull), the end, or
  // the failure (with the reason).
  Pulled Next(std::string_view& record, std::string& error);

 private:
  struct Pull;
  std::unique_ptr<Pull> pull_;
};
bool Remove(const std::string& path, std::string& error);
bool Verify(const std::string& path, std::vector<std::string>& problems, std::string& error);
// The names of every file in the catalog (none when it holds no catalog yet).
bool ListFiles(std::vector<std::string>& names, std::string& error);
bool ListLocks(const std::string& path, std::vector<HeldLock>& locks, std::string& error);

}  // namespace brq::server
