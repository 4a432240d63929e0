#pragma once
// Shared pieces of the admin tool's tests: brqadmin run as a tool runs it
// (the fixture Admin) and in the background (Background), a gate that holds
// a program at a point of its work (Gate), login roles of a test's own on
// the record server (LoginRole, ProgramsRoleNamed, DatabaseOwner), a local
// record file with records in it (LocalFile), the files the server holds
// (ServerFiles), a wait for a thing within the hang bound (Awaited), and a
// program found on PATH (FoundOnPath). Built on the engine tests' drive tree
// and programs (tests/engine/engine_support.h).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "admin/drivewalk.h"
#include "tests/engine/engine_support.h"

extern char** environ;

namespace brq::test {

struct AdminRun {
  int exit = -1;
  std::string out;
  std::string err;
  long peakKb = 0;  // the most memory the run held (resident), KiB
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Admin : public OnBothHomes {
 protected:
  AdminRun Call(std::vector<std::string> args, const std::string& input = "") {
    return Run(BRQADMIN, std::move(args), input);
  }
  // A program (a path, or a name looked up in PATH) run with `args`.
  AdminRun Run(std::string exe, std::vector<std::string> args, const std::string& input = "") {
    const std::string in = tree_.root() + "/stdin", out = tree_.root() + "/stdout", err = tree_.root() + "/stderr";
    std::ofstream(in, std::ios::binary) << input;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{exe.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    AdminRun r;
    if (posix_spawnp(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      rusage usage{};
      ::wait4(pid, &status, 0, &usage);
      r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      r.peakKb = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&fa);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
  }

  DriveTree tree_;
  const std::string file_ = tree_.Real("BRQ-DATA.BTR");
};

// A login role of the test's own, named `prefix` and the process id,
// dropped again with what it owns in the tree's database however the test
// ends.
class LoginRole {
 public:
  LoginRole(const DriveTree& tree, const std::string& prefix)
      : tree_(tree), name_(prefix + std::to_string(::getpid())) {
    EXPECT_EQ(tree.server()->Exec("postgres", "DROP ROLE IF EXISTS " + name_ + "; CREATE ROLE " + name_ + " LOGIN"),
              "");
  }
  ~LoginRole() {
    tree_.server()->Exec(tree_.database(), "DROP OWNED BY " + name_);
    tree_.server()->Exec("postgres", "DROP ROLE IF EXISTS " + name_);
  }
  LoginRole(const LoginRole&) = delete;
  LoginRole& operator=(const LoginRole&) = delete;
  const std::string& name() const { return name_; }

 protected:
  const DriveTree& tree_;

 private:
  std::string name_;
};

// A login role of the programs' kind named by BRQ_PROGRAMS_ROLE while it
// lives, dropped again however the test ends.
class ProgramsRoleNamed : public LoginRole {
 public:
  explicit ProgramsRoleNamed(const DriveTree& tree) : LoginRole(tree, "brq_form_") {
    ::setenv("BRQ_PROGRAMS_ROLE", name().c_str(), 1);
  }
  ~ProgramsRoleNamed() { ::unsetenv("BRQ_PROGRAMS_ROLE"); }
};

// The database owned by a role of the admin tool's own (not a superuser)
// while it lives, the admin tool connected as that role.
class DatabaseOwner : public LoginRole {
 public:
  explicit DatabaseOwner(const DriveTree& tree) : LoginRole(tree, "brq_dbowner_"), superuser_(::brq::RecordServer()) {
    EXPECT_EQ(tree.server()->Exec("postgres", "ALTER DATABASE " + tree.database() + " OWNER TO " + name()), "");
    const std::string setting = superuser_ + " user=" + name();
    SetRecordServer(setting);
    ::setenv("BRQ_RECORD_SERVER", setting.c_str(), 1);
  }
  ~DatabaseOwner() {
    PositionBlock none{};
    std::uint32_t len = 0;
    EngineCall(BtrOp::Reset, none, {}, len, {}, 0);
    SetRecordServer(superuser_);
    ::setenv("BRQ_RECORD_SERVER", superuser_.c_str(), 1);
    tree_.server()->Exec("postgres", "ALTER DATABASE " + tree_.database() + " OWNER TO brq");
  }

 private:
  std::string superuser_;
};

// A record file on the local disk at `path` (its folders made as needed),
// whatever home is in force, holding `records` (blank-filled to 20 bytes,
// keys of 4).
inline void LocalFile(const std::string& path, const std::vector<std::string>& records) {
  const std::string setting = ::brq::RecordServer();
  SetRecordServer("");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string error;
  EXPECT_TRUE(CreateRecordFile(path, 20, 4, false, error)) << error;
  PositionBlock block{};
  EXPECT_EQ(EngineOpenPath(path, block), 0);
  std::vector<std::uint8_t> record(20), key(4);
  std::uint32_t len = 0;
  for (const std::string& r : records) {
    std::fill(record.begin(), record.end(), ' ');
    std::copy(r.begin(), r.end(), record.begin());
    len = 20;
    EXPECT_EQ(EngineCall(BtrOp::Insert, block, record, len, key, 0), 0) << r;
  }
  EngineCall(BtrOp::Close, block, {}, len, {}, 0);
  SetRecordServer(setting);
}

inline std::vector<std::string> ServerFiles() {
  std::vector<std::string> names;
  std::string error;
  EXPECT_TRUE(ListServerRecordFiles(names, error)) << error;
  return names;
}

// Polls `done` every 10 ms up to the hang bound.
inline bool Awaited(const std::function<bool()>& done) {
  for (int waited = 0; waited < kHangBoundMs; waited += 10) {
    if (done()) return true;
    ::poll(nullptr, 0, 10);
  }
  return false;
}

// A program of this test run in the background, its output kept in files;
// waited for; killed if the test ends first. `ownGroup`: in a process group
// of its own, as a command a terminal runs (the programs it starts in it
// too), which Interrupt sends Ctrl+C. `held`: held at its first line on
// its standard output, a pipe filled to the brim before it starts, until
// the test takes what it writes (Ended): the admin tool writes its first
// report line once it has done its first file, and waits there on nothing
// of its own (no bound, no transaction open), holding the makers' lock.
class Background {
 public:
  enum class Output { File, HeldAtItsFirstLine };
  Background(const std::string& exe, std::vector<std::string> args, const std::string& dir, bool ownGroup = false,
             const std::string& name = "bg", Output output = Output::File)
      : out_(dir + "/" + name + ".out"), err_(dir + "/" + name + ".err") {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    int pipeIn = -1;
    if (output == Output::HeldAtItsFirstLine) {
      int fds[2];
      EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
      pipe_ = fds[0];
      pipeIn = fds[1];
      ::fcntl(pipeIn, F_SETPIPE_SZ, 4096);  // as small as a pipe goes; any size will do
      // Filled without waiting, byte by byte at its end; then the program's
      // writes wait as a program's do.
      const int flags = ::fcntl(pipeIn, F_GETFL);
      ::fcntl(pipeIn, F_SETFL, flags | O_NONBLOCK);
      const std::string filler(4096, '#');
      for (std::size_t chunk : {filler.size(), std::size_t{1}}) {
        for (ssize_t n; (n = ::write(pipeIn, filler.data(), chunk)) > 0 || (n < 0 && errno == EINTR);) {
          filled_ += static_cast<std::size_t>(std::max<ssize_t>(n, 0));
        }
      }
      EXPECT_EQ(errno, EAGAIN);
      ::fcntl(pipeIn, F_SETFL, flags);
      posix_spawn_file_actions_adddup2(&fa, pipeIn, 1);
    } else {
      posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
      posix_spawnattr_setpgroup(&attributes, 0);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, exe.c_str(), &fa, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&fa);
    if (pipeIn >= 0) ::close(pipeIn);
    group_ = ownGroup;
  }
  ~Background() {
    if (pipe_ >= 0) ::close(pipe_);
    if (pid_ <= 0 || ended_) return;
    ::kill(group_ ? -pid_ : pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  pid_t pid() const { return pid_; }
  // Ctrl+C, as a terminal sends it: to the whole process group.
  void Interrupt() { ::kill(-pid_, SIGINT); }
  // Whether it has ended (not waited for).
  bool Done() {
    if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  // What it wrote so far on its standard output (held: nothing before
  // Ended), and on its standard error.
  std::string Said() const { return pipe_ >= 0 ? std::string() : ReadFile(out_); }
  std::string Told() const { return ReadFile(err_); }
  // Waited for to its end (held: what it writes taken, the filler left
  // out, so that it goes on).
  AdminRun Ended() {
    AdminRun r;
    if (pipe_ >= 0) {
      std::string all;
      char chunk[4096];
      for (ssize_t n; (n = ::read(pipe_, chunk, sizeof chunk)) != 0;) {
        if (n > 0) all.append(chunk, static_cast<std::size_t>(n));
        if (n < 0 && errno != EINTR) break;
      }
      r.out = all.substr(std::min(filled_, all.size()));
    }
    if (!ended_ && ::waitpid(pid_, &status_, 0) == pid_) ended_ = true;
    if (ended_) r.exit = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    if (pipe_ < 0) r.out = ReadFile(out_);
    r.err = ReadFile(err_);
    return r;
  }

 private:
  pid_t pid_ = -1;
  bool group_ = false;
  bool ended_ = false;
  int status_ = 0;
  int pipe_ = -1;           // the standard output's pipe, held
  std::size_t filled_ = 0;  // the bytes it was filled with
  std::string out_, err_;
};

// Where `program` is found on PATH ("" when nowhere).
inline std::string FoundOnPath(const std::string& program) {
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string dir; std::getline(path, dir, ':');) {
    const std::string file = dir + "/" + program;
    if (!dir.empty() && ::access(file.c_str(), X_OK) == 0) return file;
  }
  return {};
}

// A gate that holds a program (OnPath's shell lines, Hold) the first time
// it comes to it, until the test opens it: a FIFO the program opens to read.
// However the test ends, a program held there goes on.
class Gate {
 public:
  explicit Gate(const std::string& dir) : fifo_(dir + "/gate"), held_(dir + "/held"), passed_(dir + "/passed") {
    std::filesystem::create_directories(dir);
    EXPECT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
  }
  ~Gate() {
    const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  // The shell lines that hold the program the first time: marked as held,
  // then the wait.
  std::string Hold() const {
    return "if [ ! -e '" + passed_ + "' ]; then : > '" + passed_ + "'; : > '" + held_ + "'; exec 9< '" + fifo_ +
           "'; exec 9<&-; fi";
  }
  bool Held() const { return std::filesystem::exists(held_); }
  // Lets the program held (or about to be) go on.
  void Open() { std::ofstream(fifo_) << ""; }

 private:
  std::string fifo_, held_, passed_;
};

}  // namespace brq::test
