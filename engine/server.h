#pragma once
// Inside the engine: the record files' second home, a PostgreSQL server
// reached through libpq, chosen by the installation's setting (engine.h).
// The engine calls in here under its own lock; the whole-file routines
// (recordfile.h) use the catalog and the connections. How a connection is
// made is serverconnect.h's, what goes over one serverlink.h's. Not for use
// outside engine/.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/serverlink.h"

namespace brq::server {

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

// The record table of file `id`: named from the number only.
std::string RecordTable(int fileId);

// The advisory lock key of a record (its id, wrapped to 32 bits).
std::int32_t LockKey(std::int64_t rec);

// How long a lock of a holder that has ended (HolderEnded) is waited for
// (the engine's locked reads and writes, brqadmin locks), and how often the
// server is asked meanwhile.
inline constexpr std::chrono::milliseconds kHolderWait{2000};
inline constexpr std::chrono::milliseconds kHolderPoll{50};

}  // namespace brq::server
