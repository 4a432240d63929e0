#pragma once
// Shared pieces of the engine tests and the admin tool's (tests/admin): a
// drive tree with record files (on the local disk or on the record server),
// a channel on a file through BTRCALL, a second program to talk to, and the
// server's side of its sessions.
//
// Tests on both homes are value-parameterised on `Home` (TEST_P on a fixture
// of TestWithParam<Home>, instantiated with BRQ_ON_BOTH_HOMES); a DriveTree
// made inside such a test puts its files on that test's home. Tests of what
// only the local files have (folders, permissions, the SQLite file itself)
// stay plain tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "admin/holders.h"
#include "admin/localfile.h"
#include "admin/recordcopy.h"
#include "admin/recordfile.h"
#include "engine/btrcall.h"
#include "engine/engine.h"
#include "tests/support/hangbound.h"
#include "tests/support/homes.h"
#include "tests/support/recordserver.h"

namespace brq::test {

// A temporary drive root (VENK_DRIVES) with D:\DAT\BRQ\ in it, in the folder
// `parent` (the system's temporary folder when empty); on the server home
// also a fresh database of the private record server (or of `server`), set
// as the record server of this process and of the programs it starts.
class DriveTree {
 public:
  explicit DriveTree(Home home = HomeOfThisTest(), PrivateRecordServer* server = nullptr,
                     const std::string& parent = {})
      : home_(home), server_(server ? server : home == Home::Server ? &PrivateRecordServer::Get() : nullptr) {
    std::string templ =
        ((parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent)) / "brqengine.XXXXXX")
            .string();
    root_ = ::mkdtemp(templ.data());
    std::filesystem::create_directories(root_ + "/D/DAT/BRQ");
    ::setenv("VENK_DRIVES", root_.c_str(), 1);
    if (home_ == Home::Server) {
      database_ = server_->CreateDatabase();
      const std::string setting = server_->Setting(database_);
      SetRecordServer(setting);
      ::setenv("BRQ_RECORD_SERVER", setting.c_str(), 1);
    }
  }
  ~DriveTree() {
    PositionBlock none{};
    std::uint32_t len = 0;
    EngineCall(BtrOp::Reset, none, {}, len, {}, 0);
    if (home_ == Home::Server) {
      SetRecordServer("");
      ::unsetenv("BRQ_RECORD_SERVER");
      server_->DropDatabase(database_);
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  DriveTree(const DriveTree&) = delete;
  DriveTree& operator=(const DriveTree&) = delete;

  const std::string& root() const { return root_; }
  Home home() const { return home_; }
  const std::string& database() const { return database_; }
  // The server of the files (null on the local disk).
  PrivateRecordServer* server() const { return server_; }
  // What names D:\DAT\BRQ\<name> for the admin routines and EngineOpenPath:
  // its real path, or its name on the server.
  std::string Real(std::string_view name) const {
    return (home_ == Home::Server ? std::string() : root_) + "/D/DAT/BRQ/" + std::string(name);
  }
  // Its logical path, with the root padded to seven characters as the
  // programs build it.
  static std::string Logical(std::string_view name) { return "D:\\DAT    \\BRQ\\" + std::string(name); }

  std::string Create(std::string_view name, int recordLength, int keyLength, bool duplicates = false) const {
    std::string error;
    const std::string path = Real(name);
    EXPECT_TRUE(CreateRecordFile(path, static_cast<std::uint16_t>(recordLength),
                                 static_cast<std::uint16_t>(keyLength), duplicates, error))
        << error;
    return path;
  }

 private:
  Home home_;
  PrivateRecordServer* server_;
  std::string root_;
  std::string database_;
};

// One open file, used as the record layer uses it: a 1024-byte record buffer,
// a key buffer as long as the key, key number 0.
struct Channel {
  PositionBlock block{};
  std::vector<std::uint8_t> data = std::vector<std::uint8_t>(1024, ' ');
  std::vector<std::uint8_t> key = std::vector<std::uint8_t>(255, ' ');
  std::uint32_t length = 0;
  std::uint16_t recordLength = 0;
  std::uint8_t keyLength = 0;

  int Open(const std::string& logical, std::int8_t mode = 0) {
    std::fill(block.begin(), block.end(), ' ');
    std::vector<std::uint8_t> name(255, ' ');
    std::memcpy(name.data(), logical.data(), std::min<std::size_t>(logical.size(), 255));
    std::uint32_t len = 0;
    int st = BTRCALL(BtrOp::Open, block.data(), data.data(), &len, name.data(), 255, mode);
    if (st != 0) return st;
    len = 32;
    std::vector<std::uint8_t> stat(48, 0);
    st = BTRCALL(BtrOp::Stat, block.data(), stat.data(), &len, name.data(), 255, 0);
    recordLength = static_cast<std::uint16_t>(stat[0] | (stat[1] << 8));
    keyLength = static_cast<std::uint8_t>(stat[18] | (stat[19] << 8));
    return st;
  }
  void SetKey(std::string_view text) {
    std::fill(key.begin(), key.end(), ' ');
    std::memcpy(key.data(), text.data(), std::min<std::size_t>(text.size(), keyLength));
  }
  void SetRecord(std::string_view text) {
    std::fill(data.begin(), data.end(), ' ');
    std::memcpy(data.data(), text.data(), std::min<std::size_t>(text.size(), data.size()));
  }
  // A record call with the key given (blank-filled to the key length).
  int Op(std::uint16_t op, std::string_view keyText = {}) {
    SetKey(keyText);
    length = recordLength;
    return BTRCALL(op, block.data(), data.data(), &length, key.data(), keyLength, 0);
  }
  // A write with the record given (blank-filled to the record length).
  int Write(std::uint16_t op, std::string_view record) {
    SetRecord(record);
    length = recordLength;
    return BTRCALL(op, block.data(), data.data(), &length, key.data(), keyLength, 0);
  }
  // Operations that take no buffers.
  int Plain(std::uint16_t op) {
    std::uint32_t len = 0;
    return BTRCALL(op, block.data(), nullptr, &len, nullptr, 0, 0);
  }
  std::string Record() const { return std::string(data.begin(), data.begin() + recordLength); }
  std::string Key() const { return std::string(key.begin(), key.begin() + keyLength); }
};

// Ends, from the server's side, the sessions of the program `pid` (its
// connections name it), and waits until they are gone.
inline void EndSessionsOf(const DriveTree& tree, pid_t pid) {
  EXPECT_EQ(tree.server()->Exec(tree.database(), "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity"
                                                 " WHERE application_name LIKE 'brq:" +
                                                     std::to_string(pid) + ":%'"),
            "");
}

// The server processes of this program's sessions (its connections name
// it), in SQL: "(SELECT pid ...)".
inline std::string SessionsOfThisProgram() {
  return "(SELECT pid FROM pg_stat_activity WHERE application_name LIKE 'brq:" + std::to_string(::getpid()) + ":%')";
}

// A session of the server's superuser in the test's database, held open
// across engine calls.
class AdminSession {
 public:
  explicit AdminSession(const DriveTree& tree)
      : pg_(PQconnectdb(tree.server()->SocketSetting(tree.database()).c_str())) {
    EXPECT_EQ(PQstatus(pg_), CONNECTION_OK) << PQerrorMessage(pg_);
  }
  ~AdminSession() { PQfinish(pg_); }
  AdminSession(const AdminSession&) = delete;
  AdminSession& operator=(const AdminSession&) = delete;
  // The first value `sql` answers ("" when none), or "error: " and why.
  std::string Exec(const std::string& sql) {
    PGresult* r = PQexec(pg_, sql.c_str());
    std::string out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
      if (PQntuples(r) > 0) out = PQgetvalue(r, 0, 0);
    } else if (PQresultStatus(r) != PGRES_COMMAND_OK) {
      out = std::string("error: ") + PQerrorMessage(pg_);
    }
    PQclear(r);
    return out;
  }
  // Sends `sql` without waiting for its answer; Finish waits for it: ""
  // or, when it failed, "error: " and why.
  void Send(const std::string& sql) { EXPECT_EQ(PQsendQuery(pg_, sql.c_str()), 1) << PQerrorMessage(pg_); }
  std::string Finish() {
    std::string out;
    while (PGresult* r = PQgetResult(pg_)) {
      if (out.empty() && PQresultStatus(r) == PGRES_FATAL_ERROR) out = std::string("error: ") + PQerrorMessage(pg_);
      PQclear(r);
    }
    return out;
  }
  // Asks `sql` until it answers `value` (false when it has not within
  // kHangBound): an event on the server, seen from here.
  bool AwaitValue(const std::string& sql, const std::string& value) {
    for (int waited = 0; waited < kHangBoundMs; waited += 10) {
      if (Exec(sql) == value) return true;
      ::poll(nullptr, 0, 10);
    }
    return false;
  }

 private:
  PGconn* pg_;
};

// Stat's number of records and of distinct keys.
struct Counts {
  std::uint32_t records = 0, keys = 0;
  bool operator==(const Counts&) const = default;
};

inline void PrintTo(const Counts& c, std::ostream* os) { *os << c.records << " records, " << c.keys << " keys"; }

inline Counts StatOf(Channel& ch) {
  std::vector<std::uint8_t> stat(32, 0);
  std::vector<std::uint8_t> key(255, ' ');
  std::uint32_t len = 32;
  EXPECT_EQ(BTRCALL(BtrOp::Stat, ch.block.data(), stat.data(), &len, key.data(), 255, 0), 0);
  auto le32 = [&](int at) {
    return static_cast<std::uint32_t>(stat[at] | (stat[at + 1] << 8) | (stat[at + 2] << 16) | (stat[at + 3] << 24));
  };
  return {le32(6), le32(22)};
}

inline std::vector<std::string> AllRecords(const std::string& path) {
  std::vector<std::string> out;
  std::string error;
  EXPECT_TRUE(ForEachRecord(path, [&](std::string_view r) { out.emplace_back(r); }, error)) << error;
  return out;
}

inline std::vector<std::int64_t> HeldLocks(const std::string& path) {
  std::vector<HeldLock> locks;
  std::string error;
  EXPECT_TRUE(ListHeldLocks(path, locks, error)) << error;
  std::vector<std::int64_t> ids;
  for (const auto& l : locks) ids.push_back(l.recordId);
  return ids;
}

inline bool Verifies(const std::string& path) {
  std::vector<std::string> problems;
  std::string error;
  const bool ok = VerifyRecordFile(path, problems, error);
  for (const auto& p : problems) ADD_FAILURE() << p;
  return ok && problems.empty();
}

// What SQL answers, run with the setting given: the first value of its
// first row ("" when none), or "!" and the SQLSTATE when it fails.
inline std::string Ask(const std::string& setting, const std::string& sql) {
  PGconn* pg = PQconnectdb(setting.c_str());
  std::string answer = "!connection";
  if (PQstatus(pg) == CONNECTION_OK) {
    PGresult* r = PQexec(pg, sql.c_str());
    if (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK) {
      answer = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    } else {
      const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
      answer = std::string("!") + (code ? code : "failed");
    }
    PQclear(r);
  }
  PQfinish(pg);
  return answer;
}

// The helper program engine_child, started with fork+exec and spoken to over
// pipes (its stdin and stdout). Reads wait on the pipe, never on a clock,
// bounded by kHangBound so that a hung child fails the test instead of
// hanging it.
class Child {
 public:
  // `startedAs`: the name it is started under (argv[0], the program's name
  // it takes), when not its own; `environment`: "NAME=VALUE" set for it in
  // this process's environment.
  explicit Child(std::vector<std::string> args = {}, std::string startedAs = {},
                 std::vector<std::string> environment = {}) {
    ::signal(SIGPIPE, SIG_IGN);  // a child that died fails the test; a write to it must not end the test
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::string exe = ENGINE_CHILD;
    std::vector<char*> argv;
    argv.push_back(startedAs.empty() ? exe.data() : startedAs.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
      const std::string_view name(*e, std::strcspn(*e, "="));
      if (std::ranges::none_of(environment, [&](const std::string& set) {
            return set.starts_with(name) && set.size() > name.size() && set[name.size()] == '=';
          })) {
        envp.push_back(*e);
      }
    }
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execve(exe.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Child() {
    if (to_ >= 0) ::close(to_);
    if (pid_ > 0) Kill();
    if (from_ >= 0) ::close(from_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  void Send(const std::string& line) {
    const std::string l = line + "\n";
    ASSERT_EQ(::write(to_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
  }
  // The next line, or "" when the child ended (or hung: kHangBound).
  std::string ReadLine() {
    while (true) {
      const auto nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      pollfd p{from_, POLLIN, 0};
      int ready;
      while ((ready = ::poll(&p, 1, kHangBoundMs)) < 0 && errno == EINTR) {
      }
      if (ready <= 0) return "";
      char chunk[4096];
      const ssize_t got = ::read(from_, chunk, sizeof chunk);
      if (got <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }
  std::string Ask(const std::string& line) {
    Send(line);
    return ReadLine();
  }
  int Status(const std::string& line) {
    const std::string answer = Ask(line);
    return answer.empty() ? -1000 : std::stoi(answer);
  }
  // Tells it to end; how it ended (waitpid's status). One that has not
  // ended within kHangBound is killed.
  int Quit() {
    Send("quit");
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    pollfd p{pidfd, POLLIN, 0};
    if (pidfd < 0 || ::poll(&p, 1, kHangBoundMs) <= 0) ::kill(pid_, SIGKILL);
    if (pidfd >= 0) ::close(pidfd);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  // SIGKILL, and wait until the kernel has taken the process down (its files
  // closed, its locks gone).
  void Kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
};

// What the engine writes to the user's journal about failed connections,
// caught while the object lives: each line as the journal takes it, its tag
// (the identifier journalctl -t finds), a colon and the message.
class CaughtLog {
 public:
  CaughtLog() {
    Lines().clear();
    SetConnectFailureLog([](const std::string& tag, const std::string& line) { Lines().push_back(tag + ": " + line); });
  }
  ~CaughtLog() { SetConnectFailureLog(nullptr); }
  CaughtLog(const CaughtLog&) = delete;
  CaughtLog& operator=(const CaughtLog&) = delete;
  // The lines written since the last look.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Lines());
    return out;
  }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
};

}  // namespace brq::test
