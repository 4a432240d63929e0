// Starting and running the record server's client programs for the
// restore (processes.h): posix_spawnp from PATH, waitpid, pipes and files
// in memory.
#include "admin/processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "admin/interruptions.h"

extern char** environ;

namespace brq::server {

PipeSignalIgnored::PipeSignalIgnored() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &saved_);
}

PipeSignalIgnored::~PipeSignalIgnored() { ::sigaction(SIGPIPE, &saved_, nullptr); }

pid_t Start(std::vector<std::string> args, int in, int out, const std::vector<std::string>& extra,
            std::string& error, int err, int file) {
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

std::string Ending::Told(const std::string& program) const {
  if (signal != 0) {
    return program + " was killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
  }
  return program + " ended with exit code " + std::to_string(code);
}

Ending Ended(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return {0, WTERMSIG(status)};
  return {WEXITSTATUS(status), 0};
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR && !Interruptions::Seen()) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void Fd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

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

MemoryFile::MemoryFile(const char* name) : Fd(::memfd_create(name, MFD_CLOEXEC)) {}

std::string MemoryFile::Contents() const {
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

bool RunCaptured(std::vector<std::string> args, std::string& out, std::string& err, Ending& ended,
                 std::string& error) {
  MemoryFile said("out"), told("err");
  if (said.get() < 0 || told.get() < 0) {
    error = std::string("no memory file: ") + std::strerror(errno);
    return false;
  }
  const pid_t pid = Start(std::move(args), -1, said.get(), {}, error, told.get());
  if (pid < 0) return false;
  ended = Ended(pid);
  out = said.Contents();
  err = told.Contents();
  return true;
}

}  // namespace brq::server
