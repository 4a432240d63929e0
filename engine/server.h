#pragma once
// Inside the engine: the record files' second home, a PostgreSQL server
// reached through libpq, chosen by the installation's setting (engine.h).
// The engine calls in here under its own lock; the whole-file routines
// (recordfile.h) use the catalog and the connections. Not for use outside
// engine/.
#include <libpq-fe.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace brq::server {

// Whether files are opened on the server (a setting is in force).
bool InUse();
// The setting in force ("" for the embedded engine).
std::string Setting();

// Open (0) of a logical path on the server.
int Open(std::string_view logical, bool readOnly, std::span<std::uint8_t, kPositionBlockSize> block);
// Open by the file's name on the server, or by its logical path.
int OpenByName(const std::string& name, bool readOnly, std::span<std::uint8_t, kPositionBlockSize> block);
// Every other operation on a block that names a server handle.
int Call(std::uint16_t op, bool lock, std::span<std::uint8_t, kPositionBlockSize> block,
         std::span<std::uint8_t> data, std::uint32_t& dataLength, std::span<std::uint8_t> key, std::int8_t keyNumber);
// A batch (EngineReadBatch) on a block that names a server handle.
int ReadBatch(std::uint16_t operation, std::span<std::uint8_t, kPositionBlockSize> block, std::span<std::uint8_t> data,
              std::uint32_t& dataLength, std::span<std::uint8_t> key,
              const std::optional<std::span<const std::uint8_t>>& lastKey, std::uint16_t& count, bool& atEnd);
// Reset (28): closes every server handle of the process.
void Reset();
// In a forked child: the parent's connections are not ours.
void ForgetAfterFork();
void SetBusyTimeout(int milliseconds);

// A file's name on the server, its one form: the logical path as the
// programs' Open maps it, from the drive letter on, in UTF-8
// ("/D/DAT/BRQ/BRQ-DATA.BTR": drive letter upper-case, trailing blanks of
// each folder dropped). From a logical path as the programs give it
// (Windows-1252 bytes); nothing for a path Open refuses (11).
std::optional<std::string> NameOfLogical(std::string_view logical);
// From what the admin tool is given (UTF-8): a logical path
// ("D:\HDAT\ÅÄÖ.BTR") or a name in that form ("/D/HDAT/ÅÄÖ.BTR"), both
// naming the file the programs open. Nothing for a character Windows-1252
// has not, or a name no logical path gives (LogicalPathOf: "/D/../X.BTR",
// "/d/X.BTR").
std::optional<std::string> FileName(std::string_view pathOrName);

// A new connection with the installation's setting and the engine's session
// settings (time-outs); null with libpq's message in `error`.
PGconn* Connect(const std::string& setting, std::string& error);

// The engine's status for a failed statement (20 when the connection is gone).
int StatusOf(PGconn* pg, const PGresult* result);

// The catalog of the files on a server (see server.cpp for the schema).
inline constexpr const char* kCatalogTable = "brq_file";
// The record table of file `id`: named from the number only.
std::string RecordTable(int fileId);

// Whether the client holding a record lock is a process of this machine
// that has ended, from the holder's application name; then waits (bounded)
// until the server has dropped its session. True when the lock came free.
bool WaitForEndedHolder(PGconn* pg, int fileId, std::int64_t rec);

// The advisory lock key of a record (its id, wrapped to 32 bits).
std::int32_t LockKey(std::int64_t rec);

// The client a holder's application name names: "pid 1234 on host h (program)",
// or the name as it stands.
std::string DescribeClient(const std::string& applicationName, int* localPid);

}  // namespace brq::server
