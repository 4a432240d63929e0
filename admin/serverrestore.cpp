// The restore of a dump of the record server's database (pg_dump -Fc): the
// dump's script, as pg_restore writes it for one transaction, run by psql
// inside the restore's own transaction, which first drops everything the
// database's owner has in it, and is committed only when pg_restore has
// read the dump whole and it holds every file's records. Only psql can run
// that script (it holds psql's own commands, \restrict), so the admin tool
// writes psql's input itself: what comes before the script, the script as
// pg_restore hands it on (its own BEGIN and COMMIT taken out), and the
// checks and the COMMIT. Nothing is done while any other session is
// connected to the database: a program that has a file open would go on
// writing into the restored data, or, once a new file took its file's id
// again, into another file; a brqadmin that waits for the restore to end
// does nothing before then, and does not count. Nor while another brqadmin
// is at work, whose work the restore would undo: refused at once. Once the
// COMMIT is sent, the server tells what became of it, on a new session once
// it answers again where the restore's has gone (the server restarted).
// pg_restore and psql are run by processes.h; what the dump holds is read
// by dumpcontents.h.
#include "admin/serverrestore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/dumpcontents.h"
#include "admin/interruptions.h"
#include "admin/makerlock.h"
#include "admin/processes.h"
#include "admin/serversql.h"
#include "engine/engine.h"
#include "engine/lines.h"
#include "engine/serverconnect.h"
#include "engine/serverlink.h"
#include "engine/serverwait.h"

namespace brq::server {

namespace {

constexpr const char* kNothingRestored = "; nothing was restored";
// How long sessions that are coming or going are given before the refusal.
constexpr std::int64_t kSessionsSettleMs = 3000;
// How often the server is asked again while it is still committing.
constexpr std::chrono::milliseconds kCommitPoll{100};
// How often a new session is tried once the restore's has gone, until the
// server answers again (it restarts).
constexpr std::chrono::milliseconds kAnswerAgainPause{500};
// What psql says once it has come to the COMMIT, with the transaction's id.
constexpr std::string_view kCommitting = "committing ";
// The service in the file of psql's own that hands it the sslpassword.
constexpr const char* kService = "brq_restore";

// The sessions connected to the database but this one, `keptPid` and those
// waiting for the makers' lock (kMakerWaitKey) with the rights of the
// database's owner (as DatabaseOwner's): how many programs, and the reason
// to refuse while there are any, each named. A session of another role
// holding that key is no brqadmin that waits as a maker does.
std::string OtherSessionsSql(int keptPid) {
  return "SELECT n, n || CASE WHEN n = 1 THEN ' program is' ELSE ' programs are' END ||"
         " ' connected to the database: ' || who || '; close every program on every workstation first' FROM"
         " (SELECT count(*) AS n, string_agg(client, ', ' ORDER BY client) AS who FROM (SELECT DISTINCT " +
         DescribeClientSql("a.application_name", "a.pid") +
         " AS client FROM pg_stat_activity a WHERE a.datname = current_database() AND a.usename IS NOT NULL"
         " AND coalesce(a.backend_type, 'client backend') = 'client backend' AND a.pid <> pg_backend_pid()"
         " AND a.pid <> " +
         std::to_string(keptPid) + " AND NOT (EXISTS(SELECT FROM pg_locks l WHERE l.pid = a.pid AND " +
         AdvisoryKeyHeldSql("l", kMakerWaitKey) +
         ") AND pg_has_role(a.usesysid, (SELECT datdba FROM pg_database WHERE datname = current_database()),"
         " 'USAGE'))) c) s";
}

// What psql runs after the dump's script, before the COMMIT: a dump of
// part of the database (the catalog without a file's record table, as
// pg_dump -t makes it) is refused. Then the transaction's id and psql's
// server process, on psql's standard output, tell that psql has come to
// the COMMIT (psql writes them out before it sends the next statement),
// which goes in one round trip with the last look at the makers' lock of
// the session `keptPid` (psql's "\;" joins the two into one query): it is
// refused once that lock is lost, whenever it was lost.
std::string BeforeTheCommit(int keptPid) {
  return "\\set SHOW_CONTEXT never\nRESET search_path;\n"
         "DO $brq_whole$ DECLARE missing text; BEGIN SELECT w.name || ', without its record table brq_rec_' || w.id"
         " INTO missing FROM (" +
         CatalogRowsWithoutTableSql() + ") w LIMIT 1; IF missing IS NOT NULL THEN " +
         RefusalSql(SqlText("not a whole dump of a record server's database: its catalog names ") + " || missing") +
         "; END IF; END $brq_whole$;\n"
         "SELECT pg_current_xact_id()::text AS brq_xid, pg_backend_pid() AS brq_pid \\gset\n\\echo " +
         std::string(kCommitting) + ":brq_xid :brq_pid\n" + MakerLockHeldCheck(keptPid) + " \\;\nCOMMIT;\n";
}

// The transaction's id psql said once it came to the COMMIT, and its
// server process, if it did.
struct Committing {
  std::string xid;
  std::string pid;
};
std::optional<Committing> CommitSent(const std::string& said) {
  std::optional<Committing> sent;
  ForEachLine(said, [&](std::string_view line) {
    if (!line.starts_with(kCommitting)) return;
    line.remove_prefix(kCommitting.size());
    const std::size_t blank = line.find(' ');
    sent = Committing{std::string(line.substr(0, blank)),
                      blank == std::string_view::npos ? std::string() : std::string(line.substr(blank + 1))};
  });
  return sent;
}

// What psql said on its standard error passed on to the admin tool's as it
// stands, but for the errors the restore's own statements raised: the
// first of those, without psql's words around it, in `own`.
void PassOn(const std::string& told, std::string& own) {
  const std::string mark = ":  " + std::string(kRefusalMark);
  ForEachLine(told, [&](std::string_view line) {
    const std::size_t at = line.find(mark);
    if (at != std::string_view::npos) {
      if (own.empty()) own = *OwnRefusal(line.substr(at + 3));
      return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  });
}

// The session the restore asks the server on: the one that holds the
// makers' lock, and once that one has gone, a new one.
class Asking {
 public:
  explicit Asking(PGconn* held) : held_(held) {}
  ~Asking() { PQfinish(own_); }
  Asking(const Asking&) = delete;
  Asking& operator=(const Asking&) = delete;
  // The server's answer to `sql` (with text parameters), or null with the
  // reason; `answered`, when given: whether the server answered (with an
  // error), rather than not at all. Once the session asked on has gone
  // (the server restarted, the connection cut), a new one is tried until
  // the server answers again, within the bound of a statement: a server
  // that restarts answers again within moments.
  PGresult* Ask(const std::string& sql, std::initializer_list<std::string> params, std::string& error,
                bool* answered = nullptr) {
    const char* values[4] = {};
    int n = 0;
    for (const auto& p : params) values[n++] = p.c_str();
    if (answered) *answered = false;
    std::optional<std::int64_t> deadline;
    while (true) {
      if (PGconn* pg = lost_ ? own_ : held_) {
        PGresult* r = ExecParams(pg, sql.c_str(), n, values, 0);
        if (PQresultStatus(r) == PGRES_TUPLES_OK) {
          if (answered) *answered = true;
          return r;
        }
        PQclear(r);
        error = Message(pg, "record server");
        if (PQstatus(pg) != CONNECTION_BAD) {
          if (answered) *answered = true;
          return nullptr;
        }
      }
      // A new session; between two tries, a pause.
      const bool again = deadline.has_value();
      if (!deadline) {
        deadline = serverwait::NowMs() + std::chrono::duration_cast<std::chrono::milliseconds>(kStatementBound).count();
      }
      lost_ = true;
      PQfinish(own_);
      own_ = nullptr;
      if (again && !serverwait::Sleep(kAnswerAgainPause)) {
        error = "the wait for the record server to answer again was given up";
        return nullptr;
      }
      std::string why;
      if (Connect(Setting(), own_, why) == BtrStatus::Success) continue;
      own_ = nullptr;
      if (serverwait::NowMs() >= *deadline) {
        error = "the record server did not answer again within " + std::to_string(kStatementBound.count()) +
                " s: " + why;
        return nullptr;
      }
    }
  }

 private:
  PGconn* held_;
  PGconn* own_ = nullptr;
  bool lost_ = false;  // the session held has gone
};

// What the database's owner has in it, as a mark that changes with any of
// it dropped or made: a restore's transaction that ended before its end
// has left another.
bool OwnersMark(Asking& asking, std::string& mark, std::string& error) {
  Result r(asking.Ask("WITH o AS (SELECT datdba FROM pg_database WHERE datname = current_database())"
                      " SELECT (SELECT count(*) || ':' || coalesce(sum(oid::bigint), 0) FROM pg_class"
                      "  WHERE relowner = (SELECT datdba FROM o)) || ':' ||"
                      " (SELECT count(*) || ':' || coalesce(sum(oid::bigint), 0) FROM pg_largeobject_metadata"
                      "  WHERE lomowner = (SELECT datdba FROM o))",
                      {}, error));
  if (!r.get() || r.Rows() != 1) return false;
  mark = r.Text(0, 0);
  return true;
}

// The names of the files in the catalog, in byte order.
bool CatalogNames(Asking& asking, std::vector<std::string>& names, std::string& error) {
  Result r(asking.Ask(std::string("SELECT name FROM ") + kCatalogTable, {}, error));
  if (!r.get()) return false;
  names.clear();
  for (int i = 0; i < r.Rows(); ++i) names.push_back(r.Text(i, 0));
  std::sort(names.begin(), names.end());
  return true;
}

// What became of the transaction `sent` once its COMMIT was sent, as the
// server tells it, on a new session where the one asked on has gone
// (Asking); while it is still being committed (a synchronous standby
// awaited, say), asked again within the bound of a statement, and then
// still under way: `why` says so, naming its server process and what that
// waits for. Not known where the server does not answer, or no longer
// knows the transaction (Forgotten): `why` says why.
enum class Became { Committed, RolledBack, UnderWay, NotKnown, Forgotten };
Became WhatBecameOf(Asking& asking, const Committing& sent, std::string& why) {
  const std::string& xid = sent.xid;
  const std::int64_t deadline =
      serverwait::NowMs() + std::chrono::duration_cast<std::chrono::milliseconds>(kStatementBound).count();
  while (true) {
    bool answered = false;
    Result r(asking.Ask("SELECT pg_xact_status($1::xid8)", {xid}, why, &answered));
    if (!r.get()) return answered ? Became::Forgotten : Became::NotKnown;
    if (r.Rows() != 1 || r.IsNull(0, 0)) {
      why = "the server no longer knows its transaction " + xid;
      return Became::Forgotten;
    }
    const std::string status = r.Text(0, 0);
    if (status == "committed") return Became::Committed;
    if (status == "aborted") return Became::RolledBack;
    if (serverwait::NowMs() >= deadline) {
      Result process(asking.Ask("SELECT coalesce(wait_event, '') FROM pg_stat_activity WHERE pid = $1::int",
                                {sent.pid}, why));
      if (!process.get() || process.Rows() != 1) {
        why = "its transaction " + xid + " was still being committed after " +
              std::to_string(kStatementBound.count()) + " s";
        return Became::NotKnown;
      }
      const std::string event = process.Text(0, 0);
      why = "its COMMIT is still under way on the server (server process " + sent.pid +
            (event.empty() ? std::string() : ", waiting for " + event) +
            "): what the database holds is known once that process has ended";
      return Became::UnderWay;
    }
    if (!serverwait::Sleep(kCommitPoll)) {
      why = "the wait for its COMMIT was given up";
      return Became::NotKnown;
    }
  }
}

}  // namespace

std::string RestoreScript::Feed(std::string_view chunk) {
  std::string out;
  partial_.append(chunk);
  const std::size_t rest = ForEachEndedLine(partial_, [&](std::string_view line) { Line(line, out); });
  partial_.erase(0, rest);
  return out;
}

bool RestoreScript::End(std::string& rest) {
  if (!partial_.empty()) {
    const std::string last = std::move(partial_);
    partial_.clear();
    Line(last, rest);
  }
  if (!begun_ || held_.empty()) return false;
  rest += held_.substr(held_.find('\n') + 1);
  return true;
}

void RestoreScript::Line(std::string_view line, std::string& out) {
  std::string_view bare = line;
  while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.remove_suffix(1);
  if (!begun_ && bare == "BEGIN;") {
    begun_ = true;
    return;
  }
  if (!held_.empty()) {
    if (bare.empty() || bare.starts_with("--") || bare.starts_with("\\")) {
      held_.append(line);
      return;
    }
    out += held_;
    held_.clear();
  }
  if (begun_ && bare == "COMMIT;") {
    held_.assign(line);
    if (held_.back() != '\n') held_ += '\n';
    return;
  }
  out.append(line);
}

std::string ProgramsConnectedGuard(int keptPid) {
  // The sessions' list is taken once in a transaction unless cleared. A
  // session that is coming (connected, its first statement not yet run) or
  // going (a program closed a moment ago, a second restore that found this
  // one at work) is given a moment before the refusal.
  return "DO $brq_guard$\n"
         "DECLARE connected bigint; refusal text;"
         " settled timestamptz := clock_timestamp() + interval '" +
         std::to_string(kSessionsSettleMs) +
         " ms';\n"
         "BEGIN\n"
         "  LOOP\n"
         "    PERFORM pg_stat_clear_snapshot();\n"
         "    " +
         OtherSessionsSql(keptPid) +
         " INTO connected, refusal;\n"
         "    EXIT WHEN connected = 0;\n"
         "    IF clock_timestamp() >= settled THEN\n"
         "      " +
         RefusalSql("refusal", "object_in_use") +
         ";\n"
         "    END IF;\n"
         "    PERFORM pg_sleep(0.1);\n"
         "  END LOOP;\n"
         "END $brq_guard$;\n";
}

bool Restore(const std::string& dump, Restored& restored, std::string& error, const std::function<void()>& kept) {
  restored = Restored();
  // The files the database holds before, by name: those the restore takes
  // away are told.
  std::vector<std::string> filesBefore;
  // Ctrl+C (which a terminal sends pg_restore and psql too) and SIGTERM
  // end the restore in order: pg_restore and psql end, and it says what
  // became of the restore.
  Interruptions interruptions;
  const auto stopped = [&] {
    error = std::string("the restore was interrupted") + kNothingRestored;
    return false;
  };
  // One brqadmin at work at a time, from before the first look to the end.
  // Another one at work is not waited for: what it has just made or copied
  // the restore would undo.
  MakerLock lock;
  if (!lock.Take(error, "restore", "a restore is the owner's work", MakerLock::Meeting::Refuse)) {
    error += kNothingRestored;
    return false;
  }
  PGconn* pg = lock.get();
  // What only reads or writes files' records waits for the restore
  // (RestoreAwaited) from before its first look at the sessions connected:
  // one that came after that look is counted as connected.
  {
    Result r(Query(pg, "SELECT pg_try_advisory_lock($1)::int", {std::to_string(kRestoreKey)}));
    if (!r.Ok() || r.Rows() != 1 || r.TextInt(0, 0) != 1) {
      error = (r.Ok() ? std::string("record server: another restore is at work") : Message(pg, "record server")) +
              kNothingRestored;
      return false;
    }
  }
  // Refused before anything changes: a dump pg_restore cannot read, not of
  // a record server's database, or without the catalog's rows.
  std::string contents, said;
  Ending listed;
  if (!RunCaptured({"pg_restore", "-l", "--", dump}, contents, said, listed, error)) {
    error += kNothingRestored;
    return false;
  }
  if (Interruptions::Seen()) return stopped();
  if (!listed.Ok()) {
    error = dump + ": " + RestoresReason(said, listed) + kNothingRestored;
    return false;
  }
  const ListedCatalog catalog = CatalogListed(contents);
  if (!catalog.table && catalog.rows) {
    error = dump + ": not a whole dump of a record server's database: it holds the rows of the catalog of record"
                   " files, " + kCatalogTable + ", without the table itself (made with --data-only?)" +
            kNothingRestored;
    return false;
  }
  if (!catalog.table) {
    error = dump + ": not a dump of a record server's database (it holds no catalog of record files, " +
            kCatalogTable + ")" + kNothingRestored;
    return false;
  }
  if (!catalog.rows) {
    error = dump + ": not a whole dump of a record server's database (it holds the catalog of record files, " +
            kCatalogTable + ", without its rows)" + kNothingRestored;
    return false;
  }
  if (!catalog.tablesWithoutRows.empty() && !FilesWithRows(dump, catalog.tablesWithoutRows, error)) {
    error += kNothingRestored;
    return false;
  }
  // ... and while anything else is connected: asked without an error, so
  // that a refusal leaves nothing in the server's log.
  // A session whose client has just closed it (a program closed a moment
  // ago, the brqadmin that held the lock before) ends on the server a
  // moment later: asked again for a little while before the refusal.
  const std::int64_t settled = serverwait::NowMs() + kSessionsSettleMs;
  while (true) {
    Result others(Exec(pg, OtherSessionsSql(0).c_str()));
    if (!others.Ok() || others.Rows() != 1) {
      error = Message(pg, "record server") + kNothingRestored;
      return false;
    }
    if (others.TextInt(0, 0) == 0) break;
    if (Interruptions::Seen()) return stopped();
    if (serverwait::NowMs() >= settled || !serverwait::Sleep(std::chrono::milliseconds(100))) {
      error = others.Text(0, 1) + kNothingRestored;
      return false;
    }
  }
  Asking asking(pg);
  std::string mark;
  if (lock.catalog() && !CatalogNames(asking, filesBefore, error)) {
    error += kNothingRestored;
    return false;
  }
  restored.filesBefore = filesBefore.size();
  if (!OwnersMark(asking, mark, error)) {
    error += kNothingRestored;
    return false;
  }

  std::string conninfo, password, sslpassword;
  if (!ClientSetting(Setting(), conninfo, password, sslpassword, error)) {
    error = "record server: " + error + kNothingRestored;
    return false;
  }
  std::vector<std::string> psqlEnvironment;
  if (!password.empty()) psqlEnvironment.push_back("PGPASSWORD=" + password);
  // The sslpassword reaches psql in a service file of its own, in memory:
  // libpq takes it from the connection string or a service file only.
  MemoryFile service("service");
  if (!sslpassword.empty()) {
    const bool ownService = conninfo.starts_with("service=") || conninfo.find(" service=") != std::string::npos;
    const bool fits = sslpassword.find_first_of("\r\n") == std::string::npos &&
                      sslpassword.find_first_not_of(" \t") == 0 && sslpassword.back() != ' ' &&
                      sslpassword.back() != '\t';
    if (ownService || !fits) {
      error = std::string("record server: the setting's sslpassword cannot be handed to psql apart from its command"
                          " line (") +
              (ownService ? "the setting names a service: put the sslpassword in it"
                          : "it begins or ends with a blank or holds a line end") +
              ")" + kNothingRestored;
      return false;
    }
    const std::string file = std::string("[") + kService + "]\nsslpassword=" + sslpassword + "\n";
    if (service.get() < 0 || !WriteAll(service.get(), file)) {
      error = std::string("no memory file: ") + std::strerror(errno) + kNothingRestored;
      return false;
    }
    conninfo = std::string("service=") + kService + " " + conninfo;
    psqlEnvironment.push_back("PGSERVICEFILE=/proc/self/fd/" + std::to_string(kGivenFd));
  }

  PipeSignalIgnored ignored;
  Fd scriptIn, scriptOut, psqlIn, psqlOut;
  if (!Pipe(scriptIn, scriptOut, error) || !Pipe(psqlIn, psqlOut, error)) {
    error += kNothingRestored;
    return false;
  }
  // pg_restore's script on its standard output; its messages on the admin
  // tool's standard error. psql's results (the script's SELECTs) go
  // nowhere: on its standard output there is only the mark that it has come
  // to the COMMIT; what it says on its standard error is passed on once it
  // has ended, the restore's own refusals in the admin tool's words.
  MemoryFile psqlSaid("psql"), psqlTold("psql-errors");
  if (psqlSaid.get() < 0 || psqlTold.get() < 0) {
    error = std::string("no memory file: ") + std::strerror(errno) + kNothingRestored;
    return false;
  }
  if (Interruptions::Seen()) return stopped();
  const pid_t restore =
      Start({"pg_restore", "--single-transaction", "-f", "-", "--", dump}, -1, scriptOut.get(), {}, error);
  const pid_t psql = restore < 0 ? -1
                                 : Start({"psql", "-X", "-q", "-w", "-v", "ON_ERROR_STOP=1", "-d", conninfo},
                                         psqlIn.get(), psqlSaid.get(), psqlEnvironment, error, psqlTold.get(),
                                         sslpassword.empty() ? -1 : service.get());
  scriptOut.Reset();
  psqlIn.Reset();
  if (psql < 0) {
    if (restore > 0) {
      ::kill(restore, SIGKILL);
      Ended(restore);
    }
    error += kNothingRestored;
    return false;
  }
  // One transaction, as the database's owner (whoever with its rights is
  // connected): the guard, everything of the owner's dropped (which holds
  // the tables from then on, so that no program takes one meanwhile), the
  // guard again, and the dump's content. A program holding a table holds
  // the drop back for no longer than a statement.
  const std::string guard = ProgramsConnectedGuard(lock.Pid());
  const std::string before = "\\o /dev/null\n\\set SHOW_CONTEXT never\nBEGIN;\nSET LOCAL ROLE " +
                             Quoted(pg, lock.owner().owner) + ";\n" + guard + "SET LOCAL lock_timeout = '" +
                             std::to_string(kStatementBound.count()) + "s';\nDROP OWNED BY CURRENT_USER;\n" + guard +
                             "\\set SHOW_CONTEXT errors\n";
  RestoreScript script;
  bool psqlTook = WriteAll(psqlOut.get(), before);
  char chunk[65536];
  while (psqlTook && !Interruptions::Seen()) {
    const ssize_t n = ::read(scriptIn.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // A psql that has stopped takes nothing more: pg_restore is stopped
    // too, its next write finding no reader.
    psqlTook = WriteAll(psqlOut.get(), script.Feed(std::string_view(chunk, static_cast<std::size_t>(n))));
  }
  const bool interrupted = Interruptions::Seen();
  if (interrupted) {
    // Stopped before the COMMIT (a terminal has sent pg_restore and psql
    // the signal as well): psql's statement under way is cancelled, and its
    // transaction rolled back once its input ends.
    ::kill(restore, SIGTERM);
    ::kill(psql, SIGINT);
  }
  scriptIn.Reset();
  const Ending wrote = Ended(restore);
  // The checks and the COMMIT only after a script read whole that was one
  // transaction; otherwise psql's input ends without them, and the
  // transaction is rolled back as psql ends.
  std::string rest;
  const bool whole = !interrupted && psqlTook && wrote.Ok() && script.End(rest);
  if (whole) WriteAll(psqlOut.get(), rest + BeforeTheCommit(lock.Pid()));
  psqlOut.Reset();
  const Ending ran = Ended(psql);
  std::string own;
  PassOn(psqlTold.Contents(), own);

  // Once psql has come to the COMMIT, whatever ended it (the connection
  // lost, the server restarted, psql killed, an interruption), only the
  // server knows what became of the restore: it is asked, on a new session
  // once it answers again where the restore's has gone.
  const auto sent = CommitSent(psqlSaid.Contents());
  bool rolledBack = false;
  if (sent) {
    std::string why;
    const Became became = WhatBecameOf(asking, *sent, why);
    // psql ends with 0 only once the server has answered its COMMIT.
    if (became == Became::Committed || (became != Became::RolledBack && ran.Ok())) {
      std::vector<std::string> after;
      if (CatalogNames(asking, after, restored.takenAwayUnknown)) {
        std::set_difference(filesBefore.begin(), filesBefore.end(), after.begin(), after.end(),
                            std::back_inserter(restored.takenAway));
      }
      if (kept) kept();
      return true;
    }
    const std::string afterTheCommit =
        Interruptions::Seen() ? std::string("the restore was interrupted after its COMMIT was sent")
                              : ran.Told("psql") + " after the restore's COMMIT was sent";
    switch (became) {
      case Became::UnderWay: error = afterTheCommit + "; " + why; return false;
      case Became::NotKnown:
        // The server can tell once it answers.
        error = afterTheCommit + "; whether the server kept it is not known (" + why +
                "): once it answers, SELECT pg_xact_status('" + sent->xid +
                "') there tells (committed: restored; aborted: nothing was restored)";
        return false;
      case Became::Forgotten:
        error = afterTheCommit + "; whether the server kept it is not known (" + why +
                "): compare what the database holds with the dump";
        return false;
      default: rolledBack = true;
    }
  }
  if (Interruptions::Seen()) {
    error = "the restore was interrupted";
  } else if (!own.empty()) {
    error = own;
  } else if (rolledBack) {
    error = ran.Told("psql") + " after the restore's COMMIT was sent; the server rolled it back";
  } else if (psqlTook && !wrote.Ok()) {
    error = wrote.signal != 0 ? wrote.Told("pg_restore")
                              : dump + ": pg_restore could not read it whole (exit code " +
                                    std::to_string(wrote.code) + ")";
  } else if (psqlTook && !whole) {
    error = dump + ": pg_restore's script was not one transaction";
  } else {
    error = ran.Told("psql");
  }
  // Nothing was restored only where the owner's things are as they were
  // (asked on a new session once the server answers again where the
  // restore's has gone): a script that ended the transaction early has
  // left its first part. Where the server does not answer, a transaction
  // whose COMMIT was never sent, or that the server rolled back, has kept
  // nothing: pg_restore's script, one transaction, ends none (its own
  // COMMIT is taken out), so only a script of another making could have.
  std::string now, why;
  if (!OwnersMark(asking, now, why)) {
    error += std::string(kNothingRestored) + ": " +
             (rolledBack ? "the server rolled its transaction back" : "its COMMIT was never sent") +
             " (the server could not be asked to confirm it: " + why + ")";
  } else if (now != mark) {
    error += "; but the restore's transaction had ended before the end of the dump's script, and what came"
             " before that was kept: restore again from a dump that restores whole";
  } else {
    error += kNothingRestored;
  }
  return false;
}

}  // namespace brq::server
