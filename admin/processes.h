#pragma once
// Starting and running the programs the restore runs (pg_restore, psql):
// a program from PATH started with an argument list (never through a
// shell) and waited for to its end, how it ended told; descriptors closed
// with their object, pipes, and files in memory that a program writes to or
// is handed; writes that stop once the reader is gone or the restore is
// interrupted, and SIGPIPE ignored meanwhile. What the programs write is
// the caller's to read. For the restore and the reading of a dump's
// contents (admin/).
#include <signal.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace brq::server {

// SIGPIPE ignored while the object lives (a psql that stopped early makes
// the writes to it fail instead of ending the admin tool).
class PipeSignalIgnored {
 public:
  PipeSignalIgnored();
  ~PipeSignalIgnored();
  PipeSignalIgnored(const PipeSignalIgnored&) = delete;
  PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

 private:
  struct sigaction saved_ {};
};

// The descriptor a program started with a file of its own (Start's `file`)
// finds it on.
inline constexpr int kGivenFd = 3;

// A program from PATH, started with the argument list given (never through
// a shell), its standard input, output and error the descriptors given
// (-1: the admin tool's own), `file` on kGivenFd when given, its SIGPIPE as
// a program's is by default, and `extra` ("NAME=VALUE") in its
// environment; its process id, or -1 with the reason.
pid_t Start(std::vector<std::string> args, int in, int out, const std::vector<std::string>& extra,
            std::string& error, int err = -1, int file = -1);

// How a program ended: its exit code, or the signal that ended it.
struct Ending {
  int code = 0;
  int signal = 0;
  bool Ok() const { return code == 0 && signal == 0; }
  std::string Told(const std::string& program) const;
};

// Waits for `pid` to end; how it ended.
Ending Ended(pid_t pid);

// Writes all of `bytes` to `fd`; false once the reader is gone, or the
// restore is interrupted while the write waits.
bool WriteAll(int fd, std::string_view bytes);

// A descriptor, closed with the object.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd = -1);

 private:
  int fd_;
};

// A pipe, both ends closed on exec.
bool Pipe(Fd& readEnd, Fd& writeEnd, std::string& error);

// A file in memory, closed on exec (a program is handed it with Start's
// `file`); everything written to it is read back whole.
class MemoryFile : public Fd {
 public:
  explicit MemoryFile(const char* name);
  std::string Contents() const;
};

// Runs a program from PATH to its end, what it writes kept, and how it
// ended in `ended`; false with the reason when it cannot be started.
bool RunCaptured(std::vector<std::string> args, std::string& out, std::string& err, Ending& ended,
                 std::string& error);

}  // namespace brq::server
