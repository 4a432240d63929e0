#pragma once
// The record files' second home, a PostgreSQL server reached through libpq,
// chosen by the installation's setting (engine.h). The engine calls in here
// under its own lock; the admin tool's whole-file work (admin/) uses the
// catalog's record tables and the connections. How a connection is made is
// serverconnect.h's, what goes over one serverlink.h's, a file's name
// servername.h's. For engine/ and admin/ only.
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
