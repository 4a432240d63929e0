// The restore of a dump of the record server's database (pg_dump -Fc): the
// dump's script, as pg_restore writes it, run by psql in one transaction
// that first drops everything the admin tool's role owns in the database,
// and committed only when pg_restore has read the dump whole. Only psql
// can run that script (it holds psql's own commands, \restrict), so the
// admin tool writes psql's input itself: what comes before the script, the
// script as pg_restore hands it on, and the COMMIT. Nothing is done while a
// program is connected to the database: a program that has a file open
// would go on writing into the restored data, or, once a new file took its
// file's id again, into another file.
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

extern char** environ;

namespace brq::server {

namespace {

// `text` as an SQL string, whatever standard_conforming_strings says.
std::string Literal(std::string_view text) {
  std::string out = "E'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out += c;
    out += c;
  }
  return out + "'";
}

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

// A program from PATH, started with the argument list given (never through
// a shell), its standard input and output the descriptors given (-1: the
// admin tool's own), its SIGPIPE as a program's is by default, and `extra`
// ("NAME=VALUE") in its environment; its process id, or -1 with the reason.
pid_t Start(std::vector<std::string> args, int in, int out, const std::vector<std::string>& extra,
            std::string& error) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (in >= 0) posix_spawn_file_actions_adddup2(&files, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&files, out, 1);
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

constexpr const char* kNothingRestored = "; nothing was restored";
// What psql says once it has come to the COMMIT.
constexpr const char* kCommitting = "committing";

}  // namespace

std::string ProgramsConnectedGuard() {
  // The sessions' list is taken once in a transaction unless cleared.
  return "DO $brq_guard$\n"
         "DECLARE n bigint; who text;\n"
         "BEGIN\n"
         "  PERFORM pg_stat_clear_snapshot();\n"
         "  SELECT count(*), string_agg(client, ', ' ORDER BY client) INTO n, who FROM (\n"
         "    SELECT DISTINCT " +
         DescribeClientSql("a.application_name", "a.pid") +
         " AS client\n"
         "    FROM pg_stat_activity a WHERE a.datname = current_database() AND a.usename = " +
         Literal(ProgramsRole()) +
         "\n"
         "    AND a.pid <> pg_backend_pid()) s;\n"
         "  IF n > 0 THEN\n"
         "    RAISE EXCEPTION USING ERRCODE = 'object_in_use', MESSAGE = n || CASE WHEN n = 1 THEN ' program is'"
         " ELSE ' programs are' END || ' connected to the database: ' || who ||"
         " '; close every program on every workstation first';\n"
         "  END IF;\n"
         "END $brq_guard$;\n";
}

bool Restore(const std::string& dump, std::string& error) {
  const std::string guard = ProgramsConnectedGuard();
  // Refused before anything starts while a program is connected. This
  // session is gone before psql's starts: the guard there counts every
  // other one of the programs' role.
  {
    PGconn* pg = nullptr;
    DatabaseOwner owner;
    if (Connect(Setting(), pg, error, nullptr, &owner) != BtrStatus::Success) {
      error = "record server: " + error + kNothingRestored;
      return false;
    }
    if (!owner.rights) {
      PQfinish(pg);
      error = owner.Refused("a restore is the owner's work") + kNothingRestored;
      return false;
    }
    Result r(Exec(pg, guard.c_str()));
    if (!r.Ok()) {
      const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
      const char* primary = PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY);
      if (state && std::string_view(state) == "55006" && primary) {
        error = primary;
      } else {
        std::string m = PQerrorMessage(pg);
        while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
        error = "record server: " + m;
      }
      PQfinish(pg);
      error += kNothingRestored;
      return false;
    }
    PQfinish(pg);
  }
  std::string conninfo, password;
  if (!ClientSetting(Setting(), conninfo, password, error)) {
    error = "record server: " + error + kNothingRestored;
    return false;
  }
  std::vector<std::string> psqlEnvironment;
  if (!password.empty()) psqlEnvironment.push_back("PGPASSWORD=" + password);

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
  Fd said(::memfd_create("psql", MFD_CLOEXEC));
  if (said.get() < 0) said.Reset(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  const pid_t restore = Start({"pg_restore", "-f", "-", "--", dump}, -1, scriptOut.get(), {}, error);
  const pid_t psql =
      restore < 0 ? -1
                  : Start({"psql", "-X", "-q", "-w", "-v", "ON_ERROR_STOP=1", "-d", conninfo}, psqlIn.get(), said.get(),
                          psqlEnvironment, error);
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
  // One transaction: the guard, everything of the admin tool's role
  // dropped (which holds the tables from then on, so that no program takes
  // one meanwhile), the guard again, and the dump's content. A program
  // holding a table holds the drop back for no longer than a statement.
  const std::string before = "\\o /dev/null\n\\set SHOW_CONTEXT never\nBEGIN;\n" + guard +
                             "SET LOCAL lock_timeout = '" + std::to_string(kStatementBound.count()) +
                             "s';\nDROP OWNED BY CURRENT_USER;\n" + guard + "\\set SHOW_CONTEXT errors\n";
  bool psqlTook = WriteAll(psqlOut.get(), before);
  char chunk[65536];
  while (psqlTook) {
    const ssize_t n = ::read(scriptIn.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // A psql that has stopped takes nothing more: pg_restore is stopped
    // too, its next write finding no reader.
    psqlTook = WriteAll(psqlOut.get(), std::string_view(chunk, static_cast<std::size_t>(n)));
  }
  scriptIn.Reset();
  const int restored = Ended(restore);
  // COMMIT only after a script read whole; otherwise psql's input ends
  // without it, and the transaction is rolled back as psql ends.
  const bool committing =
      psqlTook && restored == 0 && WriteAll(psqlOut.get(), "\\echo " + std::string(kCommitting) + "\nCOMMIT;\n");
  psqlOut.Reset();
  const int ran = Ended(psql);
  // Whether psql came to the COMMIT: only then can a connection lost leave
  // the outcome unknown.
  std::string mark(64, '\0');
  const ssize_t got = ::pread(said.get(), mark.data(), mark.size(), 0);
  mark.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  if (committing && ran == 0) return true;
  if (committing && ran == 2 && mark == std::string(kCommitting) + "\n") {
    error = "the connection to the record server was lost at the restore's COMMIT: whether it was kept is not known";
  } else if (psqlTook && restored != 0) {
    error = dump + ": pg_restore could not read it whole (exit code " + std::to_string(restored) + ")" +
            kNothingRestored;
  } else {
    error = "psql ended with exit code " + std::to_string(ran) + kNothingRestored;
  }
  return false;
}

}  // namespace brq::server
