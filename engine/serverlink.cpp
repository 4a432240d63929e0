// What goes over a connection to the record server: every answer waited
// for in slices and within its bound, never blocked in libpq; the round
// trips counted; a failure as the engine's status.
#include "engine/serverlink.h"

#include <poll.h>
#include <sys/socket.h>

#include <atomic>

#include "engine/engine.h"
#include "engine/serverwait.h"

namespace brq::server {

namespace {

using namespace BtrStatus;

// Btrieve's "record manager inactive": the connection cannot go on.
constexpr int kServerGone = ServerGone;

// Every round trip to the server (ServerExchanges).
std::atomic<std::uint64_t> exchanges{0};

// How long an answer is waited for: the server ends every statement at its
// bound and answers a moment later, so an answer that has not come by then
// never will (the server's process for the session has stopped, while its
// machine still answers the probes).
constexpr std::int64_t kAnswerBoundMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(kStatementBound + std::chrono::seconds(10)).count();

}  // namespace

void Exchanged() { exchanges.fetch_add(1, std::memory_order_relaxed); }

void AwaitAnswer(PGconn* pg) {
  const std::int64_t deadline = serverwait::NowMs() + kAnswerBoundMs;
  while (PQisBusy(pg)) {
    const int fd = PQsocket(pg);
    if (fd < 0) return;
    if (serverwait::Until(fd, POLLIN, deadline) != serverwait::Outcome::Ready) ::shutdown(fd, SHUT_RDWR);
    if (PQconsumeInput(pg) == 0) return;
  }
}

PGresult* NextResult(PGconn* pg) {
  AwaitAnswer(pg);
  return PQgetResult(pg);
}

bool Flushed(PGconn* pg) {
  const std::int64_t deadline = serverwait::NowMs() + kAnswerBoundMs;
  while (true) {
    const int left = PQflush(pg);
    if (left <= 0) return left == 0;
    const int fd = PQsocket(pg);
    if (fd < 0) return false;
    if (serverwait::Until(fd, POLLIN | POLLOUT, deadline) != serverwait::Outcome::Ready) {
      ::shutdown(fd, SHUT_RDWR);
      return false;
    }
    if (PQconsumeInput(pg) == 0) return false;
  }
}

PGresult* Answer(PGconn* pg, bool sent) {
  if (!sent) return nullptr;
  PGresult* kept = nullptr;
  while (PGresult* r = NextResult(pg)) {
    if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
      PQclear(r);
    } else {
      PQclear(kept);
      kept = r;
    }
  }
  return kept;
}

PGresult* Exec(PGconn* pg, const char* sql) { return Answer(pg, PQsendQuery(pg, sql) == 1); }

PGresult* ExecParams(PGconn* pg, const char* sql, int n, const char* const* values, int resultFormat) {
  return Answer(pg, PQsendQueryParams(pg, sql, n, nullptr, values, nullptr, nullptr, resultFormat) == 1);
}

int StatusOf(PGconn* pg, const PGresult* r) {
  if (!r || PQstatus(pg) == CONNECTION_BAD) return kServerGone;
  const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  // libpq's own failure, no answer of the server: the connection cannot go on.
  if (!state) return kServerGone;
  // After a FATAL error the server ends the session.
  const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
  if (severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0)) return kServerGone;
  const std::string_view s(state);
  if (s == "23505") return DuplicateKey;
  if (s == "55P03" || s == "40P01" || s == "40001" || s == "57014") return FileLocked;
  if (s == "53100") return DiskFull;
  if (s == "42501") return PermissionError;
  if (s == "25006") return AccessDenied;
  if (s.starts_with("08") || s.starts_with("57P")) return kServerGone;
  return IoError;
}

}  // namespace brq::server

namespace brq {

std::uint64_t ServerExchanges() { return server::exchanges.load(std::memory_order_relaxed); }

}  // namespace brq
