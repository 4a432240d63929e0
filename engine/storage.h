#pragma once
// How a record file sits in SQLite and beside it (its parts, the lock file's
// protocol), defined once for the engine and the admin tool's whole-file
// work. For engine/ and admin/ only.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brq::storage {

// PRAGMA application_id of every record file: "BRQ1".
inline constexpr std::int32_t kApplicationId = 0x42525131;

struct FileMeta {
  std::uint16_t recordLength = 0;
  std::uint16_t keyLength = 0;
  bool duplicates = false;
  // The file keeps its own counts (see kCountsSchema). Files made before
  // that have none until a read-write open adds them; a read-only handle on
  // such a file counts the records instead.
  bool counted = false;
};

// What a record file holds beside its records. `meta` is one row: the
// description, and the counts that make Stat cost the same at any size:
//   top_id   the highest record id ever given out, as far as it is no longer
//            the highest id in `rec` (a delete of the last record keeps it);
//            an insert takes max(max(id), top_id) + 1, so ids are never reused
//   deleted  records deleted so far; the number of records is
//            max(max(id), top_id) - deleted, since ids are handed out one by
//            one and only a delete takes one away
//   dupes    records whose key another record has already (0 without
//            duplicates); the number of distinct keys is records - dupes
// The triggers keep `deleted`, `top_id` and `dupes` in the statement that
// changes `rec`, so they are always in the same transaction as the change;
// an insert and an update that keeps its key write no page but the record's.
// The record table itself: id INTEGER PRIMARY KEY (no AUTOINCREMENT and its
// extra table write), k the key, data the record, ver its version (80).
inline constexpr const char* kRecordSchema =
    "CREATE TABLE rec(id INTEGER PRIMARY KEY, k BLOB NOT NULL, data BLOB NOT NULL, ver INTEGER NOT NULL);";
inline constexpr const char* kCountsSchema =
    "CREATE TRIGGER rec_deleted AFTER DELETE ON rec BEGIN"
    " UPDATE meta SET deleted = deleted + 1, top_id = max(top_id, OLD.id),"
    " dupes = dupes - EXISTS(SELECT 1 FROM rec WHERE k = OLD.k); END;";
// Files with duplicates only: an insert or a key change may add or take
// away a duplicate.
inline constexpr const char* kDuplicateCountsSchema =
    "CREATE TRIGGER rec_inserted AFTER INSERT ON rec"
    " WHEN EXISTS(SELECT 1 FROM rec WHERE k = NEW.k AND id <> NEW.id) BEGIN"
    " UPDATE meta SET dupes = dupes + 1; END;"
    "CREATE TRIGGER rec_rekeyed AFTER UPDATE OF k ON rec WHEN OLD.k IS NOT NEW.k BEGIN"
    " UPDATE meta SET dupes = dupes + EXISTS(SELECT 1 FROM rec WHERE k = NEW.k AND id <> NEW.id)"
    " - EXISTS(SELECT 1 FROM rec WHERE k = OLD.k); END;";
// The number of records and of duplicates, in constant time.
inline constexpr const char* kCountsQuery =
    "SELECT max(coalesce((SELECT max(id) FROM rec), 0), top_id) - deleted, dupes FROM meta";
// ... and by counting, for a file that keeps no counts.
inline constexpr const char* kCountingQuery = "SELECT count(*), count(*) - count(DISTINCT k) FROM rec";

// Opens an existing record file the way the engine does (synchronous=FULL,
// the busy timeout) and reads its description; a read-write open adds the
// counts to a file made before them. A read-only open also works where the
// folder cannot be written (read-only media). Returns an engine status:
// 0, 11 a path Linux cannot take (too long), 12 missing (also a loop of
// symbolic links), 30 not ours, 94 no permission, 2 other failure. On
// failure *db is null. `why`, when given, says on 30 what makes it no record
// file of ours (the header, the description ...).
int OpenRecordDatabase(const std::string& path, bool readOnly, int busyTimeoutMs, sqlite3** db, FileMeta& meta,
                       std::string* why = nullptr);
// A file just made for a record file (empty, or the place of a copy),
// opened read-write through the file layer every record file is opened
// through (vfs.h), for the admin tool to make the record file in it:
// sqlite3_open_v2's result, the handle in *db, to be closed whatever it is.
// The one call here only the admin tool makes: the file layer is the
// engine's own and is not exported, so a file is made through it here.
int OpenNewRecordDatabase(const std::string& path, sqlite3** db);

// The parts of a record file on the disk: the file itself and what the
// engine and SQLite keep beside it under its name and a suffix, in the order
// a removal takes them (RemoveRecordFile), the lock file last, so that the
// file is kept from the programs until all else is gone. `what` names the
// part in a message ("the lock file" of X.BTR).
struct FilePart {
  const char* suffix;
  const char* what;
};
inline constexpr FilePart kWalPart{"-wal", "SQLite's write-ahead log"};  // records committed, not yet in the file
inline constexpr FilePart kShmPart{"-shm", "SQLite's shared-memory index"};  // the log's index, shared by handles
inline constexpr FilePart kRecordsPart{"", "the record file"};  // the records, a SQLite database
inline constexpr FilePart kLockPart{".lck", "the lock file"};  // the open mark, the record locks, the write count
inline constexpr FilePart kFileParts[] = {kWalPart, kShmPart, kRecordsPart, kLockPart};

// What a record file begins with: SQLite's header, "SQLite format 3" and
// its NUL, and at kApplicationIdAt the application id (big-endian).
inline constexpr std::string_view kDatabaseMagic{"SQLite format 3", 16};
inline constexpr std::size_t kApplicationIdAt = 68;

// The first `n` bytes of the file `path` (fewer where it is shorter or
// cannot be read), read without waiting on it. Compiled into each side that
// uses it, and not exported by the engine.
[[gnu::visibility("hidden")]] inline std::string FirstBytes(const std::string& path, std::size_t n) {
  std::string head(n, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  const ssize_t got = fd < 0 ? -1 : ::read(fd, head.data(), n);
  if (fd >= 0) ::close(fd);
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return head;
}

// How a lock file is opened for a handle: read-write, close-on-exec, never
// through a symbolic link.
inline constexpr int kLockFileFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
// "<file>.lck", opened with kLockFileFlags; created with the database's
// permissions when missing. -1 on failure (errno set).
int OpenLockSidecar(const std::string& path);
// A lock file `fd` just made beside the record file whose stat is `file`:
// given the file's permissions, not narrowed by the umask (whoever may use
// the file may lock in it), and its count's page allocated. For whoever
// makes one (OpenLockSidecar, the admin tool's for the owner).
void PrepareSidecar(int fd, const struct stat& file);
// For a read-only handle where the sidecar cannot be written: opened for
// reading (its locks are then read locks, which keep writers out as well).
// -1 with errno ENOENT when there is none and none can be made.
int OpenLockSidecarForReading(const std::string& path);
std::string LockSidecarPath(const std::string& path);
// Byte 0 of the lock file (no record has the id 0) says who has the file
// open: every handle holds a read lock on it for as long as it has the file
// open, and the admin tool's copy and removal of a file hold a write lock on
// it, which they get only while no handle has the file open, and which
// keeps handles from opening it meanwhile (their Open answers 85).
inline constexpr off_t kOpenByte = 0;
// Sets (F_RDLCK, F_WRLCK) or gives back (F_UNLCK) the lock of byte `at` on
// the lock file's open file description `fd`, without waiting; 0, or -1
// with errno (EAGAIN where another description holds a lock in the way).
int SetByteLock(int fd, off_t at, short type);

// The lock file's first 16 bytes count the writes that change or delete
// records, as two 64-bit numbers: writes started and writes finished. A
// writer counts one started just before its commit and one finished just
// after, while it still holds the records' locks. A locked read that sees no
// write under way before its seek and none started by the time it holds the
// lock knows that the record it found is still the record as it stands, and
// need not read it again. A writer that dies inside its commit leaves the
// two apart: locked reads of that file then always read again.
struct WriteCount {
  std::uint64_t started;
  std::uint64_t finished;
};
// Maps the count of the lock file `fd`; null when it cannot be mapped.
// Writable: its page allocated first, so that no store into it can meet a
// full disk (errno ENOSPC or EDQUOT when the disk has no room for it now).
// Read-only: only a count whose page is there already.
WriteCount* MapWriteCount(int fd, bool writable);
void UnmapWriteCount(WriteCount* count);

// Engine status for a SQLite result code of a failed step.
int StatusOf(int sqliteResult);

}  // namespace brq::storage
