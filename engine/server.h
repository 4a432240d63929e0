#pragma once
// Inside the engine: the record files' second home, a PostgreSQL server
// reached through libpq, chosen by the installation's setting (engine.h).
// The engine calls in here under its own lock; the whole-file routines
// (recordfile.h) use the catalog and the connections. How a connection is
// made is serverconnect.h's. Not for use outside engine/.
#include <endian.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/serverconnect.h"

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

// A round trip made to the server (ServerExchanges counts them).
void Exchanged();
// Waits for the answer to what was sent on `pg`, in slices (serverwait) and
// never past the statement's bound and a margin (40 s) on the wait clock:
// one that has not come by then, a wait the hook gave up, or a socket that
// cannot be waited on end the connection, and libpq then answers with its
// loss, as for any connection lost.
void AwaitAnswer(PGconn* pg);
// libpq's PQgetResult, waited for as above.
PGresult* NextResult(PGconn* pg);
// What PQexec answers once the statement sent on `pg` (`sent`: it could be)
// is done, waited for as above: its last result, or the first error; null
// when nothing could be sent. Not for COPY, whose first result is the one.
PGresult* Answer(PGconn* pg, bool sent);
// libpq's PQexec and PQexecParams, waited for as above.
PGresult* Exec(PGconn* pg, const char* sql);
PGresult* ExecParams(PGconn* pg, const char* sql, int n, const char* const* values, int resultFormat);
// On a connection in nonblocking mode: waits until what libpq holds for the
// server has gone, as above; false when it could not (the connection is
// then given up).
bool Flushed(PGconn* pg);

// The engine's status for a failed statement (20 when the connection is gone).
int StatusOf(PGconn* pg, const PGresult* result);

// An answer of the server, owned. Its values come as the statement asked:
// in binary (BinaryInt: a bigint, BinaryBool) or as text (TextInt, Text).
class Result {
 public:
  Result() = default;
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  void Reset(PGresult* r) {
    PQclear(r_);
    r_ = r;
  }
  PGresult* get() const { return r_; }
  bool Ok() const { return PQresultStatus(r_) == PGRES_TUPLES_OK || PQresultStatus(r_) == PGRES_COMMAND_OK; }
  int Rows() const { return PQntuples(r_); }
  int Columns() const { return PQnfields(r_); }
  bool IsNull(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
  std::int64_t BinaryInt(int row, int col) const {
    std::uint64_t v = 0;
    std::memcpy(&v, PQgetvalue(r_, row, col), sizeof v);
    return static_cast<std::int64_t>(be64toh(v));
  }
  bool BinaryBool(int row, int col) const { return PQgetvalue(r_, row, col)[0] != 0; }
  long long TextInt(int row, int col) const { return std::atoll(PQgetvalue(r_, row, col)); }
  std::string Text(int row, int col) const { return PQgetvalue(r_, row, col); }
  std::string_view Bytes(int row, int col) const {
    return {PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col))};
  }

 private:
  PGresult* r_ = nullptr;
};

// The catalog of the files on a server (see server.cpp for the schema).
inline constexpr const char* kCatalogTable = "brq_file";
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
