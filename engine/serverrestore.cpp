// The restore of a dump of the record server's database (pg_dump -Fc): the
// dump's script, as pg_restore writes it for one transaction, run by psql
// inside the restore's own transaction, which first drops everything the
// database's owner has in it, and is committed only when pg_restore has
// read the dump whole. Only psql can run that script (it holds psql's own
// commands, \restrict), so the admin tool writes psql's input itself: what
// comes before the script, the script as pg_restore hands it on (its own
// BEGIN and COMMIT taken out), and the COMMIT. Nothing is done while any
// other session is connected to the database: a program that has a file
// open would go on writing into the restored data, or, once a new file
// took its file's id again, into another file; nor while another brqadmin
// is at work, whose files would land half in the old database and half in
// the restored one.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/serverconnect.h"
#include "engine/serverfile.h"
#include "engine/serverlink.h"
#include "engine/serverwait.h"

extern char** environ;

namespace brq::server {

namespace {

// SIGPIPE ignored while the object lives (a psql that stopped early makes
// the writes to it fail instead of ending the admin tool).
class PipeSignalIgnored {
 public:
  PipeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~PipeSignalIgnored() { ::sigaction(SIGPIPE, &saved_, nullptr); }
  PipeSignalIgnored(const PipeSignalIgnored&) = delete;
  PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

 private:
  struct sigaction saved_ {};
};

// The descriptor a program started with a file of its own (Start's `file`)
// finds it on.
constexpr int kGivenFd = 3;

// A program from PATH, started with the argument list given (never through
// a shell), its standard input, output and error the descriptors given
// (-1: the admin tool's own), `file` on kGivenFd when given, its SIGPIPE as
// a program's is by default, and `extra` ("NAME=VALUE") in its
// environment; its process id, or -1 with the reason.
pid_t Start(std::vector<std::string> args, int in, int out, const std::vector<std::string>& extra,
            std::string& error, int err = -1, int file = -1) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (in >= 0) posix_spawn_file_actions_adddup2(&files, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&files, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&files, err, 2);
  if (file >= 0) posix_spawn_file_actions_adddup2(&files, file, kGivenFd);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> added = extra;
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) {
    const std::string_view name(*e, std::strcspn(*e, "="));
    bool replaced = false;
    for (const auto& x : added) {
      replaced = replaced || (x.starts_with(name) && x.size() > name.size() && x[name.size()] == '=');
    }
    if (!replaced) envp.push_back(*e);
  }
  for (auto& x : added) envp.push_back(x.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &files, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  if (rc == 0) return pid;
  error = args[0] + " cannot be started: " + std::strerror(rc);
  return -1;
}

// Waits for `pid` to end; its exit code, or 128 + the signal that ended it.
int Ended(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Writes all of `bytes` to `fd`; false once the reader is gone.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A descriptor, closed with the object.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// A pipe, both ends closed on exec.
bool Pipe(Fd& readEnd, Fd& writeEnd, std::string& error) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  readEnd.Reset(fds[0]);
  writeEnd.Reset(fds[1]);
  return true;
}

// A file in memory, closed on exec (a program is handed it with Start's
// `file`); everything written to it is read back whole.
class MemoryFile : public Fd {
 public:
  explicit MemoryFile(const char* name) : Fd(::memfd_create(name, MFD_CLOEXEC)) {}
  std::string Contents() const {
    std::string all;
    char chunk[65536];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(get(), chunk, sizeof chunk, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return all;
      all.append(chunk, static_cast<std::size_t>(n));
      at += n;
    }
  }
};

// Runs a program from PATH to its end, what it writes kept: its exit code,
// or -1 with the reason when it cannot be started.
int RunCaptured(std::vector<std::string> args, std::string& out, std::string& err, std::string& error) {
  MemoryFile said("out"), told("err");
  if (said.get() < 0 || told.get() < 0) {
    error = std::string("no memory file: ") + std::strerror(errno);
    return -1;
  }
  const pid_t pid = Start(std::move(args), -1, said.get(), {}, error, told.get());
  if (pid < 0) return -1;
  const int code = Ended(pid);
  out = said.Contents();
  err = told.Contents();
  return code;
}

// pg_restore's reason, of what it wrote to its standard error: its last
// error without the program's name, else all it said in one line.
std::string RestoresReason(const std::string& said, int code) {
  constexpr std::string_view kError = "pg_restore: error: ";
  std::string reason, all;
  for (std::size_t from = 0; from < said.size();) {
    std::size_t to = said.find('\n', from);
    if (to == std::string::npos) to = said.size();
    const std::string_view line(said.data() + from, to - from);
    if (line.starts_with(kError)) reason = line.substr(kError.size());
    if (!line.empty()) all += (all.empty() ? "" : " ") + std::string(line);
    from = to + 1;
  }
  if (!reason.empty()) return reason;
  return all.empty() ? "pg_restore ended with exit code " + std::to_string(code) : all;
}

// Whether the table of contents pg_restore -l lists holds the record-file
// catalog: a line "ID; OID OID TABLE SCHEMA brq_file OWNER".
bool HoldsCatalog(const std::string& contents) {
  for (std::size_t from = 0; from < contents.size();) {
    std::size_t to = contents.find('\n', from);
    if (to == std::string::npos) to = contents.size();
    std::vector<std::string_view> words;
    std::string_view line(contents.data() + from, to - from);
    from = to + 1;
    while (!line.empty() && line.front() != ';') {
      const std::size_t blank = line.find(' ');
      words.push_back(line.substr(0, blank));
      line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
    }
    if (words.size() >= 6 && words[3] == "TABLE" && words[5] == kCatalogTable) return true;
  }
  return false;
}

constexpr const char* kNothingRestored = "; nothing was restored";
// How long sessions that are ending are given to go before the refusal.
constexpr std::int64_t kSessionsSettleMs = 3000;
// What psql says once it has come to the COMMIT.
constexpr const char* kCommitting = "committing";
// The service in the file of psql's own that hands it the sslpassword.
constexpr const char* kService = "brq_restore";

// The sessions connected to the database but this one and `keptPid`: how
// many programs, and the reason to refuse while there are any, each named.
std::string OtherSessionsSql(int keptPid) {
  return "SELECT n, n || CASE WHEN n = 1 THEN ' program is' ELSE ' programs are' END ||"
         " ' connected to the database: ' || who || '; close every program on every workstation first' FROM"
         " (SELECT count(*) AS n, string_agg(client, ', ' ORDER BY client) AS who FROM (SELECT DISTINCT " +
         DescribeClientSql("a.application_name", "a.pid") +
         " AS client FROM pg_stat_activity a WHERE a.datname = current_database() AND a.usename IS NOT NULL"
         " AND coalesce(a.backend_type, 'client backend') = 'client backend' AND a.pid <> pg_backend_pid()"
         " AND a.pid <> " +
         std::to_string(keptPid) + ") c) s";
}

// What the database's owner has in it, as a mark that changes with any of
// it dropped or made: a restore's transaction that ended before its end
// has left another.
bool OwnersMark(PGconn* pg, std::string& mark) {
  Result r(Exec(pg,
                "WITH o AS (SELECT datdba FROM pg_database WHERE datname = current_database())"
                " SELECT (SELECT count(*) || ':' || coalesce(sum(oid::bigint), 0) FROM pg_class"
                "  WHERE relowner = (SELECT datdba FROM o)) || ':' ||"
                " (SELECT count(*) || ':' || coalesce(sum(oid::bigint), 0) FROM pg_largeobject_metadata"
                "  WHERE lomowner = (SELECT datdba FROM o))"));
  if (!r.Ok() || r.Rows() != 1) return false;
  mark = r.Text(0, 0);
  return true;
}

}  // namespace

std::string RestoreScript::Feed(std::string_view chunk) {
  std::string out;
  for (std::size_t from = 0; from < chunk.size();) {
    const std::size_t end = chunk.find('\n', from);
    if (end == std::string_view::npos) {
      partial_.append(chunk.substr(from));
      break;
    }
    if (partial_.empty()) {
      Line(chunk.substr(from, end + 1 - from), out);
    } else {
      partial_.append(chunk.substr(from, end + 1 - from));
      Line(partial_, out);
      partial_.clear();
    }
    from = end + 1;
  }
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
  // The sessions' list is taken once in a transaction unless cleared.
  return "DO $brq_guard$\n"
         "DECLARE connected bigint; refusal text;\n"
         "BEGIN\n"
         "  PERFORM pg_stat_clear_snapshot();\n"
         "  " +
         OtherSessionsSql(keptPid) +
         " INTO connected, refusal;\n"
         "  IF connected > 0 THEN\n"
         "    RAISE EXCEPTION USING ERRCODE = 'object_in_use', MESSAGE = refusal;\n"
         "  END IF;\n"
         "END $brq_guard$;\n";
}

bool Restore(const std::string& dump, std::size_t& filesBefore, std::string& error) {
  filesBefore = 0;
  // One brqadmin at work at a time, from before the first look to the end.
  MakerLock lock;
  if (!lock.Take(error, "a restore is the owner's work")) {
    error += kNothingRestored;
    return false;
  }
  PGconn* pg = lock.get();
  // Refused before anything changes: a dump pg_restore cannot read, or not
  // of a record server's database.
  std::string contents, said;
  const int listed = RunCaptured({"pg_restore", "-l", "--", dump}, contents, said, error);
  if (listed < 0) {
    error += kNothingRestored;
    return false;
  }
  if (listed != 0) {
    error = dump + ": " + RestoresReason(said, listed) + kNothingRestored;
    return false;
  }
  if (!HoldsCatalog(contents)) {
    error = dump + ": not a dump of a record server's database (it holds no catalog of record files, " +
            kCatalogTable + ")" + kNothingRestored;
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
    if (serverwait::NowMs() >= settled || !serverwait::Sleep(std::chrono::milliseconds(100))) {
      error = others.Text(0, 1) + kNothingRestored;
      return false;
    }
  }
  std::string mark;
  if (lock.catalog()) {
    Result files(Exec(pg, (std::string("SELECT count(*) FROM ") + kCatalogTable).c_str()));
    if (!files.Ok() || files.Rows() != 1) {
      error = Message(pg, "record server") + kNothingRestored;
      return false;
    }
    filesBefore = static_cast<std::size_t>(files.TextInt(0, 0));
  }
  if (!OwnersMark(pg, mark)) {
    error = Message(pg, "record server") + kNothingRestored;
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
  // tool's standard error, as psql's. psql's results (the script's SELECTs)
  // go nowhere: on its standard output there is only the mark that it has
  // come to the COMMIT.
  MemoryFile psqlSaid("psql");
  if (psqlSaid.get() < 0) psqlSaid.Reset(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  const pid_t restore =
      Start({"pg_restore", "--single-transaction", "-f", "-", "--", dump}, -1, scriptOut.get(), {}, error);
  const pid_t psql = restore < 0 ? -1
                                 : Start({"psql", "-X", "-q", "-w", "-v", "ON_ERROR_STOP=1", "-d", conninfo},
                                         psqlIn.get(), psqlSaid.get(), psqlEnvironment, error, -1,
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
  while (psqlTook) {
    const ssize_t n = ::read(scriptIn.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // A psql that has stopped takes nothing more: pg_restore is stopped
    // too, its next write finding no reader.
    psqlTook = WriteAll(psqlOut.get(), script.Feed(std::string_view(chunk, static_cast<std::size_t>(n))));
  }
  scriptIn.Reset();
  const int restored = Ended(restore);
  // COMMIT only after a script read whole that was one transaction;
  // otherwise psql's input ends without it, and the transaction is rolled
  // back as psql ends.
  std::string rest;
  const bool whole = psqlTook && restored == 0 && script.End(rest);
  const bool committing =
      whole && WriteAll(psqlOut.get(), rest + "\\echo " + std::string(kCommitting) + "\nCOMMIT;\n");
  psqlOut.Reset();
  const int ran = Ended(psql);
  // Whether psql came to the COMMIT: only then can a connection lost leave
  // the outcome unknown.
  const std::string came = psqlSaid.Contents();
  if (committing && ran == 0) return true;
  if (committing && ran == 2 && came == std::string(kCommitting) + "\n") {
    error = "the connection to the record server was lost at the restore's COMMIT: whether it was kept is not known";
    return false;
  }
  if (psqlTook && restored != 0) {
    error = dump + ": pg_restore could not read it whole (exit code " + std::to_string(restored) + ")";
  } else if (psqlTook && restored == 0 && !whole) {
    error = dump + ": pg_restore's script was not one transaction";
  } else {
    error = "psql ended with exit code " + std::to_string(ran);
  }
  // Nothing was restored only where the owner's things are as they were:
  // a script that ended the transaction early has left its first part.
  std::string now;
  if (!OwnersMark(pg, now)) {
    error += "; whether part of it was kept is not known (" + Message(pg, "record server") + "): brqadmin form tells";
  } else if (now != mark) {
    error += "; but the restore's transaction had ended before the end of the dump's script, and what came"
             " before that was kept: restore again from a dump that restores whole";
  } else {
    error += kNothingRestored;
  }
  return false;
}

}  // namespace brq::server
