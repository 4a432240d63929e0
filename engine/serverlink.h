#pragma once
// What goes over a connection to the record server, for the engine's handles
// (server.cpp), connecting (serverconnect.cpp) and the admin tool's
// whole-file work (admin/): statements and their answers, waited for in
// slices (serverwait.h) within their bound, the round trips counted, the
// engine's status for a failure, and an answer owned. For engine/ and admin/
// only.
#include <endian.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace brq::server {

// The catalog of the files on a server (see server.cpp for the schema).
inline constexpr const char* kCatalogTable = "brq_file";
// Whether the database holds the catalog, in SQL: one row, 1 or 0.
inline std::string CatalogThereSql() {
  return std::string("SELECT (to_regclass('") + kCatalogTable + "') IS NOT NULL)::int";
}

// The bound of a statement on the server (every session's statement_timeout).
inline constexpr std::chrono::seconds kStatementBound{30};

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

}  // namespace brq::server
