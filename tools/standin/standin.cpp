// Stand-in for a program of the suite that this system starts but does not
// build. It only leaves a trace of its start:
//   - the files it was handed are copied beside C:\WINVENK\STARTAS\STARTED.LOG
//     as NAME.LINK (the link file), NAME.CLIP (the clipboard file) and
//     NAME.HELP (the help request), where present;
//   - the link file is deleted, as every program of the suite does once it
//     has read it;
//   - last, one line NAME is appended to STARTED.LOG, so whoever sees the line
//     finds the copies in place.
// NAME is the name it was started under (argv[0] without its folder and
// ".EXE", upper case). Logical paths are resolved under VENK_DRIVES; the
// system drive is SystemDrive ("C:" when not set).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/base/pathmap.h"

namespace brq {
namespace {

std::string NameFromArgv0(const char* argv0) {
  std::string name = argv0 ? argv0 : "";
  const auto slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  auto upper = [](std::string s) {
    for (char& c : s) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
  };
  name = upper(name);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".EXE") == 0) name.resize(name.size() - 4);
  return name;
}

std::string SystemDrive() {
  const char* env = std::getenv("SystemDrive");
  return (env && *env) ? env : "C:";
}

std::optional<std::string> Resolve(const std::string& logical) {
  auto real = MapLogicalPath(logical);
  if (!real) std::fprintf(stderr, "standin: cannot resolve %s\n", logical.c_str());
  return real;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies `from` to `to` (through a temporary file and a rename, keeping the
// permission bits) when `from` is a per-user file that may be read: a regular
// file, not a symbolic link, owned by this user and not writable by others.
// Anything else counts as not handed over.
void CopyHandedFile(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return;
  struct stat st {};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & S_IWOTH)) {
    close(in);
    return;
  }
  const std::string tmp = to + ".tmp";
  const int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    close(in);
    return;
  }
  bool ok = true;
  char buffer[8192];
  while (true) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  close(in);
  ok = fchmod(out, st.st_mode & 0777) == 0 && ok;
  ok = close(out) == 0 && ok;
  if (!ok || rename(tmp.c_str(), to.c_str()) != 0) {
    unlink(tmp.c_str());
    std::fprintf(stderr, "standin: cannot copy %s to %s\n", from.c_str(), to.c_str());
  }
}

int Run(const char* argv0) {
  const std::string name = NameFromArgv0(argv0);
  const std::string system = SystemDrive() + "\\WINVENK\\SYSTEM\\";
  const std::string startas = SystemDrive() + "\\WINVENK\\STARTAS\\";

  const auto log = Resolve(startas + "STARTED.LOG");
  const auto link = Resolve(system + "LINKAREA.DAT");
  const auto clip = Resolve(system + "CLIPTEXT.DAT");
  const auto help = Resolve(system + "HELPTEXT.DAT");
  const auto beside = Resolve(startas);
  if (!log || !link || !clip || !help || !beside) return 1;

  CopyHandedFile(*link, *beside + name + ".LINK");
  CopyHandedFile(*clip, *beside + name + ".CLIP");
  CopyHandedFile(*help, *beside + name + ".HELP");
  unlink(link->c_str());

  const int fd = open(log->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const std::string line = name + "\r\n";
  if (fd < 0 || !WriteAll(fd, line.data(), line.size())) {
    std::fprintf(stderr, "standin: cannot write %s: %s\n", log->c_str(), std::strerror(errno));
    if (fd >= 0) close(fd);
    return 1;
  }
  close(fd);
  return 0;
}

}  // namespace
}  // namespace brq

int main(int argc, char** argv) {
  return brq::Run(argc > 0 ? argv[0] : nullptr);
}
