// A second program for the engine tests: it works on a record file as told
// over stdin, one command a line, and answers each with one line on stdout.
//
//   engine_child                 commands: open PATH | readonly PATH | op N [KEY]
//                                | write N TEXT | fsize BYTES (a file size
//                                limit, -1 none) | nocaps (no override of file
//                                permissions, as any user) | spawn |
//                                catch (what would go to the journal about a
//                                failed connection is kept instead) | caught
//                                (the lines kept since, as the journal takes
//                                them, "TAG: LINE", joined by " | "; "none") |
//                                quit (answers: the status, "spawned PID", or
//                                what was caught)
//   engine_child idle            a program started by a lock holder: answers
//                                "idle PID LCK" (LCK: its open .lck files),
//                                then waits for stdin to end
//   engine_child writer PATH N   inserts records N, N+1 ... and after each one
//                                updates the record COUNTER, answering "done I"
//                                once both are written
//   engine_child counter PATH N  N times: a locked read of the record CNTR
//                                (again while another holds it) and an update
//                                of it with its number plus one; answers
//                                "at I" after every 100th round, then
//                                "counted N", or "failed STATUS" at the first
//                                read or update that fails otherwise
//   engine_child inserter PATH TEXT N
//                                answers "ready" once PATH is open, waits for
//                                a line on stdin, then inserts the records
//                                "0000 TEXT", "0001 TEXT" ... up to N-1 (again
//                                after 85, as a program would), answering
//                                "inserted N", or "failed STATUS" at the first
//                                insert that fails
#include <dirent.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/btrcall.h"
#include "engine/engine.h"

namespace {

struct Channel {
  brq::PositionBlock block{};
  std::vector<std::uint8_t> data = std::vector<std::uint8_t>(1024, ' ');
  std::vector<std::uint8_t> key = std::vector<std::uint8_t>(255, ' ');
  std::uint32_t recordLength = 0;
  std::uint8_t keyLength = 0;

  int Open(const std::string& path, bool readOnly = false) {
    int st = brq::EngineOpenPath(path, block, readOnly);
    if (st != 0) return st;
    std::uint32_t len = 32;
    st = BTRCALL(brq::BtrOp::Stat, block.data(), data.data(), &len, key.data(), 255, 0);
    recordLength = data[0] | (data[1] << 8);
    keyLength = static_cast<std::uint8_t>(data[18] | (data[19] << 8));
    return st;
  }
  int Op(unsigned op, const std::string& keyText) {
    std::fill(key.begin(), key.end(), ' ');
    std::memcpy(key.data(), keyText.data(), std::min<std::size_t>(keyText.size(), keyLength));
    std::uint32_t len = recordLength;
    return BTRCALL(static_cast<std::uint16_t>(op), block.data(), data.data(), &len, key.data(), keyLength, 0);
  }
  int Write(unsigned op, const std::string& text) {
    std::fill(data.begin(), data.end(), ' ');
    std::memcpy(data.data(), text.data(), std::min<std::size_t>(text.size(), recordLength));
    std::uint32_t len = recordLength;
    return BTRCALL(static_cast<std::uint16_t>(op), block.data(), data.data(), &len, key.data(), keyLength, 0);
  }
};

// The journal's lines the engine wrote since the last look (catch).
std::vector<std::string>& Caught() {
  static std::vector<std::string> lines;
  return lines;
}

int CountLockFiles() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = d ? readdir(d) : nullptr) {
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t got = readlink(link.c_str(), target, sizeof target - 1);
    if (got > 4 && std::string(target, static_cast<std::size_t>(got)).ends_with(".lck")) ++n;
  }
  if (d) closedir(d);
  return n;
}

// Run as root, the tests would not see a folder's permissions: drop the
// capabilities that override them. Nothing to do for anyone else.
int DropPermissionOverrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[2]{};
  if (syscall(SYS_capget, &header, caps) != 0) return 1;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    caps[cap / 32].effective &= ~(1u << (cap % 32));
    caps[cap / 32].permitted &= ~(1u << (cap % 32));
  }
  return syscall(SYS_capset, &header, caps) == 0 ? 0 : 1;
}

int FileSizeLimit(long bytes) {
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
  limit.rlim_cur = bytes < 0 ? limit.rlim_max : static_cast<rlim_t>(bytes);
  return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 0 : 1;
}

int Idle() {
  std::printf("idle %d %d\n", static_cast<int>(getpid()), CountLockFiles());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line) && line != "quit") {
  }
  return 0;
}

int Writer(const std::string& path, long first) {
  Channel c;
  if (c.Open(path) != 0) return 1;
  for (long i = first;; ++i) {
    char rec[32];
    std::snprintf(rec, sizeof rec, "%08ld-written", i);
    if (c.Write(brq::BtrOp::Insert, rec) != 0) return 1;
    if (c.Op(brq::BtrOp::GetEqual + brq::BtrOp::SingleLockNoWait, "COUNTER") != 0) return 1;
    std::snprintf(rec, sizeof rec, "COUNTER %08ld", i);
    if (c.Write(brq::BtrOp::Update, rec) != 0) return 1;
    std::printf("done %ld\n", i);
    std::fflush(stdout);
  }
}

int Counter(const std::string& path, long times) {
  Channel c;
  if (c.Open(path) != 0) return 1;
  for (long i = 0; i < times; ++i) {
    int st;
    while ((st = c.Op(brq::BtrOp::GetEqual + brq::BtrOp::SingleLockNoWait, "CNTR")) == 84) {
      ::usleep(100);  // as a program would pause before it tries again; leaves the holder the processor
    }
    if (st == 0) {
      const long n = std::stol(std::string(c.data.begin() + 5, c.data.begin() + 13));
      char rec[32];
      std::snprintf(rec, sizeof rec, "CNTR %08ld", n + 1);
      st = c.Write(brq::BtrOp::Update, rec);
    }
    if (st != 0) {
      std::printf("failed %d\n", st);
      return 1;
    }
    if ((i + 1) % 100 == 0 && i + 1 < times) {
      std::printf("at %ld\n", i + 1);
      std::fflush(stdout);
    }
  }
  std::printf("counted %ld\n", times);
  return 0;
}

int Inserter(const std::string& path, const std::string& text, long times) {
  Channel c;
  if (c.Open(path) != 0) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  std::string go;
  if (!std::getline(std::cin, go)) return 1;
  for (long i = 0; i < times; ++i) {
    char number[24];
    std::snprintf(number, sizeof number, "%04ld ", i);
    int st;
    while ((st = c.Write(brq::BtrOp::Insert, number + text)) == 85) {
    }
    if (st != 0) {
      std::printf("failed %d\n", st);
      return 1;
    }
  }
  std::printf("inserted %ld\n", times);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "idle") return Idle();
  if (argc >= 4 && std::string(argv[1]) == "writer") return Writer(argv[2], std::stol(argv[3]));
  if (argc >= 4 && std::string(argv[1]) == "counter") return Counter(argv[2], std::stol(argv[3]));
  if (argc >= 5 && std::string(argv[1]) == "inserter") return Inserter(argv[2], argv[3], std::stol(argv[4]));
  Channel c;
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto sp = line.find(' ');
    const std::string cmd = line.substr(0, sp);
    const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (cmd == "quit") return 0;
    if (cmd == "open" || cmd == "readonly") {
      std::printf("%d\n", c.Open(rest, cmd == "readonly"));
    } else if (cmd == "fsize") {
      std::printf("%d\n", FileSizeLimit(std::stol(rest)));
    } else if (cmd == "nocaps") {
      std::printf("%d\n", DropPermissionOverrides());
    } else if (cmd == "op" || cmd == "write") {
      const auto sp2 = rest.find(' ');
      const unsigned op = static_cast<unsigned>(std::stoul(rest.substr(0, sp2)));
      const std::string arg = sp2 == std::string::npos ? "" : rest.substr(sp2 + 1);
      std::printf("%d\n", cmd == "op" ? c.Op(op, arg) : c.Write(op, arg));
    } else if (cmd == "catch") {
      brq::SetConnectFailureLog(
          [](const std::string& tag, const std::string& text) { Caught().push_back(tag + ": " + text); });
      std::printf("0\n");
    } else if (cmd == "caught") {
      std::string answer;
      for (const auto& l : Caught()) answer += (answer.empty() ? "" : " | ") + l;
      Caught().clear();
      std::printf("%s\n", answer.empty() ? "none" : answer.c_str());
    } else if (cmd == "spawn") {
      // Started as any program of the suite starts another: the new program
      // shares stdin and stdout, nothing else.
      std::fflush(stdout);
      const pid_t pid = fork();
      if (pid == 0) {
        char idle[] = "idle";
        char* args[] = {argv[0], idle, nullptr};
        execv("/proc/self/exe", args);
        _exit(127);
      }
      std::printf("spawned %d\n", static_cast<int>(pid));
    } else {
      std::printf("?\n");
    }
    std::fflush(stdout);
  }
  return 0;
}
