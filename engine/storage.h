#pragma once
// Inside the engine: how a record file sits in SQLite, shared by the engine
// and the whole-file routines. Not for use outside engine/.
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace brq::storage {

// PRAGMA application_id of every record file: "BRQ1".
inline constexpr std::int32_t kApplicationId = 0x42525131;

struct FileMeta {
  std::uint16_t recordLength = 0;
  std::uint16_t keyLength = 0;
  bool duplicates = false;
};

// Opens an existing record file the way the engine does (synchronous=FULL,
// the busy timeout) and reads its description. Returns an engine status:
// 0, 12 missing, 30 not ours, 94 no permission, 2 other failure. On failure
// *db is null.
int OpenRecordDatabase(const std::string& path, bool readOnly, int busyTimeoutMs, sqlite3** db, FileMeta& meta);

// "<file>.lck", opened read-write, close-on-exec, never through a symbolic
// link; created with the database's permissions when missing. -1 on failure
// (errno set).
int OpenLockSidecar(const std::string& path);
std::string LockSidecarPath(const std::string& path);

// Engine status for a SQLite result code of a failed step.
int StatusOf(int sqliteResult);

}  // namespace brq::storage
