#pragma once
// Inside the engine: recordfile.h's whole-file work on the record server.
// `path` is the file's name on the server or its logical path (see
// server::FileName). Not for use outside engine/.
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
// The database's form (ServerForm, recordfile.h); RecordServer() must be
// set (ServerSet), as for Upgrade and OwnerConnected. The rights of the
// programs' role are read whoever is connected, that role too; a
// superuser's are not looked at (it has them all).
bool ReadForm(ServerForm& form, std::string& error);
// Brings a database made by an earlier version to this version's form, in
// one transaction (nothing to do when it has that form already, or holds no
// catalog). Record tables outside the catalog are not touched. Only the
// database's owner (or a role with its rights) may: another role is refused
// and nothing is changed. Another brqadmin at work (making, copying or
// restoring, or upgrading) is waited for within the bound of a statement.
bool Upgrade(ServerChange& change, std::string& error);
// Whether the role the record server's setting connects as is the
// database's owner, a member of it with its rights, or a superuser: the
// roles that may create files there, copy files to it and upgrade it;
// false with the reason.
bool OwnerConnected(std::string& error);
bool ListLocks(const std::string& path, std::vector<HeldLock>& locks, std::string& error);

// The role the programs connect as: BRQ_PROGRAMS_ROLE, or "brq".
std::string ProgramsRole();

}  // namespace brq::server
