#pragma once
// The record manager behind BTRCALL, in its checked C++ form.
//
// Each record file is one SQLite database (WAL, synchronous=FULL) holding
// fixed-length records with one key: the first key-length bytes of the record,
// ordered byte by byte. Record locks live beside the file in "<file>.lck" as
// open-file-description locks (byte n locks record n), so they work between
// handles of one process as between processes, and the kernel drops them when
// a process ends however it ends; the lock file's first bytes count the
// writes in progress and done (engine/storage.h), which spares most locked
// reads a second read. Everything runs inside the calling process. A full
// disk never ends the program: nothing the engine or SQLite maps is left for
// the disk to find room for later (engine/vfs.h; also on kernels before
// Linux 5.14, which cannot make a mapping resident on request: there the
// blocks are allocated before they are mapped), a call that finds no room
// answers 18 (Open too, where the WAL index of a program that died must be
// rebuilt), and the file takes writes again once there is room.
//
// The second home: a PostgreSQL server shared by several workstations. The
// installation names it in the environment variable BRQ_RECORD_SERVER, a
// libpq connection string ("host=srv dbname=brq user=brq sslmode=verify-full")
// or "service=NAME" from the libpq service file; passwords only through
// libpq's own means (password file, service file, peer or certificate). A
// connect_timeout there (or in the service entry) replaces the connect bound
// of 10 s below; 0 or a negative number, which libpq takes for no bound, and
// an empty one, which libpq's own waiting connect refuses ("invalid integer
// value") and the engine's connect passes over, leave it at 10 s: the setting
// may choose another bound, never none. It is read when the program first
// calls the engine; unset or empty, every file is a local SQLite file as
// above. With it, every Open finds its file in the server's catalog under
// the logical path normalised as the mapping does, from the drive letter on
// ("/D/DAT/BRQ/BRQ-DATA.BTR", whatever the drive root), and each handle is a
// connection of its own. Everything this header says holds on both homes, word
// for word, except where a paragraph says "On the server".
//
// On the server, Open answers 12 also when the database holds no catalog, 161
// when the server takes no more connections (all its connection slots, or all
// those of its role, are taken), and 20 (as when the record manager is not
// started) when the server cannot be reached or refuses the connection, its
// role, its password or its database. The cause of every failure to connect
// (libpq's message, never a password) goes to the user's journal (syslog(3),
// facility user) and to standard error. In the journal it is tagged with the
// program's name: the name it was started under without the ".EXE" of an
// installed program ("BRQV0100", found by journalctl -t BRQV0100; the admin
// tool's "brqadmin"), the same name the server's views and the admin tool's
// list of locks give the program. 94 when the role may not read the catalog,
// 11 only for a path that does not map, and the local causes of 30 (a file
// that is not ours) do not arise. A server on the network is reached over TLS
// with its certificate checked against the root certificate (sslmode
// verify-full) unless the setting or PGSSLMODE names another mode; a setting
// that names a service takes the mode of its service entry (libpq's: write
// verify-full there). A server's own socket needs no TLS. Files are made on
// the server by the admin tool, never by Open.
//
// On the server every failure is known where it happens, and no call answers
// 0 for work the server did not keep. A connection lost in any way (ended by
// the server, the server stopped or crashed, the network) answers 20, once:
// at the call that finds it lost, or, where that call answers otherwise (it
// found the loss dropping a batch read ahead before its own work, rolling
// back a transaction after a refused statement, or giving back a lock after
// its own work was done), at the next call, before it connects again; Close
// of such a handle answers 0 and frees it. The session's locks went with it,
// and an open transaction is undone: its later writes and End answer 20 and
// Abort 0 (an End or Abort that is the call answering the loss answers 20);
// End or Abort ends it either way, as below, without the server. The handle
// connects again on its next call, and only to the file it opened: should
// the file have been made anew meanwhile (a restore of the database makes
// every file anew) or removed, the handle no longer names a file, and that
// call and every later one but Close answer 3 (End and Abort too), reading
// and writing nothing; Close answers 0 and frees it, and the program opens
// the file again (12 when it is gone for good). A 20 from a write or from
// End may come after the server committed the work (the answer was lost,
// not the work): a program that must know reads the record again. No call
// waits past bounded time-outs (connecting 10 s, a statement 30 s), so a
// server gone away gives 20, never a hang: every answer is waited for at
// most 40 s (the statement's bound and a margin), also where the server's
// process for the session has stopped while its machine still answers (the
// statement's bound then never runs out on the server), and one that has
// not come by then is given up as a wait the hook gave up (below),
// answering 20. A transaction left idle for 60 s is ended by the server as a
// lost connection, and its locks go with it.
// The server probes a quiet workstation after 15 s and ends a connection whose
// probes (three, 5 s apart) or data go unanswered for 30 s, so the locks of a
// workstation that lost its power or its network go within about 35 s. Once a
// handle has made a call of a kind, each further one is a single round trip
// to the server: a read, a locked read (also of another record while one is
// held, whose lock goes back in the same round trip), an insert, an unlock,
// and the update or delete of the record the handle holds locked outside a
// transaction with the release of its lock (ServerExchanges counts them).
//
// Open (0): the key buffer holds the file's logical path in Windows-1252,
// for example "D:\BRQDAT \BRQ\BRQ-DATA.BTR": the bytes up to the first NUL or
// the key length, whichever comes first, with trailing blanks dropped; blanks
// inside the path stay (a padded root component is trimmed by the mapping).
// 11: no path, one that does not map to a real path, or one too long for
// Linux once mapped; 12: no such file (also a loop of symbolic links on the
// way); 30: not a record file of ours; 94: no permission. Key number -2
// opens the file read-only (writes give 46), and works where the folder
// cannot be written (read-only media); every other open mode opens it
// read-write. The data buffer and data length are not used (no owner names).
// A local file answers 85 while the admin tool copies or removes it (it does
// that only while no handle has the file open), and 12 once it has removed it.
//
// Stat (15) writes 32 bytes, 16-bit and 32-bit integers little-endian: 0-1
// record length, 2-3 page size, 4-5 number of keys (1), 6-9 number of records;
// key 0 from byte 16: 16-17 position (1), 18-19 key length, 20-21 flags
// (1 = duplicates allowed), 22-25 number of distinct keys; the rest is 0.
//
// Every read (5, 8-13, 24) returns the record and its key (Step Next too, when
// the key buffer has room) and makes it the current record of the position
// block; Update (3) and Delete (4) act on that record: 8 when there is none,
// 80 when another handle changed or deleted it since, 84 when another handle
// holds its lock. Step Next goes on in the order the records were inserted,
// from the current position (from the start after Open). Stat costs the same
// however many records the file holds (the file keeps its counts).
// On the server, no counts are kept (a write touches its record and nothing
// else): Stat counts the file's records, and the distinct keys of a file
// with duplicates, when it is asked, in one round trip whose time grows with
// the file (bench/README.md: a few ms at 20 000 records, tens at 300 000).
// Its counts are always those of the records as they stand.
//
// Record locks. A locked read (a read + 200) takes the no-wait lock of the
// record it finds (84 at once when another handle, of this process or
// another, holds it) and gives the record as it is once locked. A handle
// holds at most one such lock; it lasts until the first of:
//   - a successful Update (3) or Delete (4) of that record by the handle
//     (inside a transaction the lock of a written record stays until the
//     transaction ends; a failed write keeps the lock),
//   - Unlock (27) of the handle (Unlock answers 0 also when nothing is held),
//   - a successful locked read of another record (a failed one keeps it),
//   - the end of a transaction the lock was taken in (End or Abort, done or
//     failed; a lock taken before Begin stays),
//   - Close (1) of the handle, Reset (28), or the end of the process, however
//     it ends (the kernel drops the locks).
// On the server the locks are the handle's session-level advisory locks
// (file id, record id), answered at once like the local ones, and the server
// drops them when the session ends: at Close and Reset before the call
// returns; when a holder's process ends, as soon as the server sees its
// connection close. A holder of the same machine (each names its machine by
// its machine id, so cloned workstations are told apart) whose process has
// ended counts as gone at the next try: the engine waits for the server to
// end its session, at most 2 s, asking every 50 ms. One of another machine
// counts as gone once its connection is seen closed (within the bound
// above). Should the server refuse the release of a lock, Unlock answers
// that status (an update or delete that gave the lock back with it answers
// 0 for the write it kept); the record stays locked, the handle holds it,
// and the release is made again at the handle's next Unlock, write or End
// or Abort, or at Close or Reset, which end the session.
// On the server an update or delete that gives the record's lock back hands
// it to the write's own transaction first, which the server drops when the
// write is committed: until then another handle's locked read meets 84, and
// afterwards it gets the record as written.
// A plain read neither waits for a lock nor takes or releases one. A write of
// a record takes its lock for the time of the write, so a write meets 84
// while another handle holds the record.
//
// Transactions, per handle. Begin (19) starts a writing transaction (37
// when one is open, 85 when another writer keeps the file busy past the busy
// timeout): other handles see none of its writes until End and cannot lock
// or write the records it wrote. End (20) makes every write of it durable at
// once; Abort (21) undoes them and forgets the handle's current record
// (Update then answers 8). Both answer 39 when no transaction is open. After
// End or Abort, done or failed, no transaction is open and the locks taken
// in the transaction are gone. An End that fails (18 disk full, 2 an I/O
// error such as the file size limit, 85) has rolled the whole transaction
// back, as Abort would: nothing of it is in the file, no transaction is open
// (a following Abort answers 39, a following Begin starts afresh), no lock of
// it is held, and the current record is forgotten. A write inside a
// transaction that fails leaves the transaction open with what came before;
// should the failure have undone the whole transaction (SQLite may, on a
// full disk), every later write in it and End answer that status and Abort
// answers 0. Close and Reset abort an open transaction; so does the end of
// the process.
// On the server, Begin takes the file's lock for the transaction, which
// keeps out every other handle's Begin, Insert and Delete of the file: they
// meet 85 after the busy timeout while the transaction is open. An Update
// goes on beside it (other handles still cannot lock or write the records it
// wrote), and so do reads and Stat. A write inside a transaction that fails
// with 4, 5, 8, 22, 46, 80 or 84 leaves the transaction open with what came
// before; any other failure (85, 20, 2), of a write or of any other call the
// server refuses inside the transaction (a locked read waiting for a holder,
// say), has undone the whole transaction on the server, as described above
// for SQLite: it is rolled back there at once, reads and the release of locks
// go on working, and its later writes and End answer that status (Abort 0).
// End succeeds only on the server's COMMIT.
//
// Reset (28) needs no valid position block: it aborts every transaction of
// the process, drops all its locks and closes all its handles (their
// position blocks then answer 3), and answers 0, also when nothing was open.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brq {

inline constexpr std::size_t kPositionBlockSize = 128;
inline constexpr std::size_t kStatLength = 32;  // the file, then key 0
inline constexpr std::uint16_t kPageSize = 4096;
inline constexpr std::uint16_t kMaxRecordLength = 4096;
inline constexpr std::uint16_t kMaxKeyLength = 255;

namespace BtrOp {
enum : std::uint16_t {
  Open = 0,
  Close = 1,
  Insert = 2,
  Update = 3,
  Delete = 4,
  GetEqual = 5,
  GetGreater = 8,
  GetGreaterOrEqual = 9,
  GetLessThan = 10,
  GetLessOrEqual = 11,
  GetFirst = 12,
  GetLast = 13,
  Stat = 15,
  BeginTransaction = 19,
  EndTransaction = 20,
  AbortTransaction = 21,
  StepNext = 24,
  Unlock = 27,
  Reset = 28,
  SingleLockNoWait = 200,  // added to a read
};
}  // namespace BtrOp

namespace BtrStatus {
enum : std::int16_t {
  Success = 0,
  InvalidOperation = 1,
  IoError = 2,           // also a damaged record
  FileNotOpen = 3,       // the position block names no open handle of this process (or one whose file went)
  KeyNotFound = 4,
  DuplicateKey = 5,
  InvalidKeyNumber = 6,
  NoCurrentRecord = 8,   // update or delete before a record was read
  EndOfFile = 9,
  InvalidFileName = 11,
  FileNotFound = 12,
  DiskFull = 18,
  KeyBufferTooShort = 21,
  ServerGone = 20,       // the record server cannot be reached, or the connection was lost
  DataBufferTooShort = 22,  // also a write whose length is not the record length
  NotARecordFile = 30,
  TransactionActive = 37,
  NoTransaction = 39,
  AccessDenied = 46,     // write on a read-only handle or file
  Deadlock = 78,         // not given by this engine; the record layer names it
  Conflict = 80,         // the record changed or vanished since it was read
  RecordLocked = 84,
  FileLocked = 85,       // the file stayed busy past the busy timeout
  PermissionError = 94,
  ServerFull = 161,      // the record server takes no more connections (Btrieve: no more users)
};
}  // namespace BtrStatus

using PositionBlock = std::array<std::uint8_t, kPositionBlockSize>;

// The checked form of BTRCALL. `dataLength` works as in BTRCALL and must not
// exceed dataBuffer.size() (22 otherwise); the key length is keyBuffer.size()
// (at most 255). The engine never touches a byte outside the spans. A call
// that fails changes nothing: not the buffers, the data length, the position
// block nor any lock; the one exception is an End or Abort Transaction that
// fails, which ends the transaction as described above. Thread-safe: one lock
// around the engine, held for the whole of a call, its waits included (what a
// call from a second thread meets: "Threads" below).
std::int16_t EngineCall(std::uint16_t operation, std::span<std::uint8_t, kPositionBlockSize> positionBlock,
                        std::span<std::uint8_t> dataBuffer, std::uint32_t& dataLength,
                        std::span<std::uint8_t> keyBuffer, std::int8_t keyNumber);

// Batches, for a walk that reads each record once (the query's listing, the
// print): one call gives the records that Get Greater (8) would give one
// call after another, each call from the key of the record before (on a file
// with duplicates, the first record of each key), starting after the key in
// the key buffer (at least the key length; 21 otherwise):
//   - at most `count` records (1 for a count of 0), and no more than the data
//     buffer holds: `dataLength` is its room in bytes, at least one record
//     length (22 otherwise);
//   - with `lastKey`, none after the first record whose key comes after
//     `lastKey` (that one is given): keys and `lastKey` compare as byte
//     strings, the first differing byte deciding, and a key that begins
//     with the whole of a shorter `lastKey` comes after it.
// On 0 the records lie back to back in the data buffer, each the record
// length long; `count` says how many, `dataLength` how many bytes. The key
// buffer holds the key of the last one, and that record is the block's
// current record, as after the last of those reads. `atEnd` tells that no
// record follows the last one given (a walk need not ask again; Get Greater
// from its key would answer 9); false when that is not known. 9 when no
// record follows the key; 1 for an operation other than 8 (a lock, +200,
// included).
// What a batch promises: its records are read at one moment, each as it
// stood then; what another handle changes, adds or deletes afterwards is not
// in it (only a later read sees it). A batch takes no lock, waits for none
// and gives none back: a record another handle holds locked is given as it
// is stored, and a lock the handle holds stays. A record to be changed is
// read again with a lock (a read + 200) before it is written. Inside a
// transaction a batch sees the transaction's own writes, as every read does.
// On the server a batch is one round trip. A walk is read ahead there:
// once a batch that goes on from the one before it (from the key of its last
// record, with the same last key) is given and records follow, the next
// batch is asked for at once, outside a transaction, and read while the
// walk works through this one; the walk's next batch takes it, so it holds
// the records as they stood when it was sent, as the batch before was given:
// that may be long before the call that takes it (minutes, where the program
// showed a box during the walk). Any other call on the handle first drops it
// unread. A batch that fails changes nothing, as any call. It may hold fewer
// records than asked for and still not be the last.
std::int16_t EngineReadBatch(std::uint16_t operation, std::span<std::uint8_t, kPositionBlockSize> positionBlock,
                             std::span<std::uint8_t> dataBuffer, std::uint32_t& dataLength,
                             std::span<std::uint8_t> keyBuffer, const std::optional<std::span<const std::uint8_t>>& lastKey,
                             std::uint16_t& count, bool& atEnd);

// Open by real path (UTF-8), for the admin tool; otherwise as Open (0).
std::int16_t EngineOpenPath(const std::string& realPath, std::span<std::uint8_t, kPositionBlockSize> positionBlock,
                            bool readOnly = false);

// How long a write waits for another writer of the same file before it gives
// 85. Applies to files opened afterwards; 2 s unless changed. 0, or 1 when
// called from the wait hook (below), which changes nothing.
std::int16_t SetEngineBusyTimeout(std::chrono::milliseconds timeout);

// The record server in force: BRQ_RECORD_SERVER as read at the first call,
// or what SetRecordServer gave; "" for the local files.
std::string RecordServer();
// For the admin tool and the tests: the home of the files opened (and made,
// listed, verified: admin/) from now on; "" for the local files.
// Handles already open stay where they are.
void SetRecordServer(const std::string& setting);
// For the tests and the benchmark: how many round trips this process has
// made to the record server (a statement sent and its answer waited for;
// statements sent together count once; a batch read ahead counts when it is
// sent).
std::uint64_t ServerExchanges();
// For the tests: where the cause of a failed connection to the record
// server is written, one line each with the tag it has in the journal (the
// program's name, as above), instead of the user's journal (syslog(3));
// null: the journal again.
void SetConnectFailureLog(void (*log)(const std::string& tag, const std::string& line));
// For the tests: what looks up the server's host name (its addresses,
// numeric, best first; none with the reason), in place of the system's
// resolver; null: the resolver again. The name is looked up in a thread of
// its own while the connecting call waits in its slices (see below), within
// the connect bound; a lookup still under way when the bound is reached is
// left to end on its own.
using HostLookup = std::vector<std::string> (*)(const std::string& host, std::string& error);
void SetHostLookup(HostLookup lookup);

// Waiting for the record server. A call holding the engine's lock (for a
// call that waits for it, see "Threads" below) never blocks for longer than
// a slice at a time: connecting, and every answer the call waits for, are
// waited for in slices (poll(2) on the connection's socket). Once a call
// has waited a whole slice, the hook is called with Waiting after every
// slice it goes on waiting (the program lets its window's events through:
// it paints, and shows that the server is waited for), and once with Ended
// when the call returns. The hook answers false to give the wait up (the
// program is leaving): the call then answers 20 at once, as for a lost
// connection (its connection is closed, an open transaction undone, a write
// under way may or may not have been kept, as engine.h says for 20), and
// the next call connects again.
// A call of the engine made from the hook (while a call of the same thread
// waits) is refused with 1 and changes nothing.
// Threads. The slices are those of the thread whose call waits for the
// server, and the hook is called on that thread. A call from another thread
// while a call is under way waits on the engine's lock, blocked in the system
// and not in slices, until that call returns: on the server through all of
// its waits (each up to the connect bound of 10 s, an answer's 40 s, or the
// 2 s of a lock whose holder has ended), on the local disk as long as the call
// takes (a write that waits for another writer: up to the busy timeout); the
// hook hears nothing of that wait and cannot give it up. Once it holds the
// lock, its own waits for the server go in slices as above. The programs call
// the engine from one thread, their window's, whose hook lets the window's
// events through.
// `steadyMs` is the clock the waits' bounds are measured with (the connect
// bound of 10 s, an answer's 40 s, and the remembered failure below); null:
// the system's steady clock. Without a hook, the waits are the same and
// nobody hears of them.
// A server that did not answer within the connect bound is remembered as
// such for 60 s by the user's programs that name it by the same setting (a
// file of the user's own in the user's runtime folder, XDG_RUNTIME_DIR):
// meanwhile, connecting to it answers 20 at once, the cause in the journal,
// instead of waiting the whole bound again; afterwards it is asked again,
// and once it answers it is used as before. A server that refuses or is
// not there answers at once anyway and is not remembered.
enum class ServerWait { Waiting, Ended };
using ServerWaitHook = bool (*)(ServerWait state);
void SetServerWaitHook(ServerWaitHook hook, std::chrono::milliseconds slice,
                       std::int64_t (*steadyMs)() = nullptr);

}  // namespace brq
