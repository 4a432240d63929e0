#include "tests/support/smalldisk.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

extern char** environ;

namespace brq::test {

namespace {

// Starts a system tool quietly, its standard input `in` (-1: none); its
// process id, or -1 when it could not start.
pid_t Start(std::vector<std::string> args, int in = -1) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a system tool quietly; its exit status, or -1 when it could not run.
int Run(std::vector<std::string> args) {
  const pid_t pid = Start(std::move(args));
  return pid < 0 ? -1 : Wait(pid);
}

// A system tool by its name, in the folders root's tools live in.
std::string Tool(const char* name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    const std::string path = std::string(dir) + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

}  // namespace

const char* KindName(SmallDisk::Kind kind) { return kind == SmallDisk::Kind::Tmpfs ? "Tmpfs" : "Ext4"; }

SmallDisk::SmallDisk(Kind kind, int mebibytes) {
  std::string templ = (std::filesystem::temp_directory_path() / "brqdisk.XXXXXX").string();
  if (!::mkdtemp(templ.data())) {
    whyNot_ = std::string("no temporary folder: ") + std::strerror(errno);
    return;
  }
  dir_ = templ;
  mountPoint_ = dir_ + "/disk";
  std::filesystem::create_directory(mountPoint_);
  // The guard: unmounts and removes it all as soon as this end of its pipe
  // closes, in the destructor or when the test process dies however it dies.
  int pipe[2];
  const std::string sh = Tool("sh"), umount = Tool("umount");
  if (sh.empty() || umount.empty() || ::pipe2(pipe, O_CLOEXEC) != 0) {
    whyNot_ = "no shell or umount to clean up with";
    return;
  }
  guard_ = Start({sh, "-c", "cat; \"$0\" -l \"$1\"; rm -rf \"$2\"", umount, mountPoint_, dir_}, pipe[0]);
  ::close(pipe[0]);
  guardPipe_ = pipe[1];
  if (guard_ < 0) {
    whyNot_ = "the clean-up guard cannot start";
    return;
  }
  if (kind == Kind::Tmpfs) {
    const std::string options = "size=" + std::to_string(mebibytes) + "m,mode=0755";
    mounted_ = ::mount("tmpfs", mountPoint_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    if (!mounted_) whyNot_ = std::string("this machine does not let the test mount a tmpfs: ") + std::strerror(errno);
    return;
  }
  const std::string mkfs = Tool("mkfs.ext4"), mount = Tool("mount");
  if (mkfs.empty() || mount.empty()) {
    whyNot_ = "mkfs.ext4 or mount is not installed (e2fsprogs, mount)";
    return;
  }
  if (::geteuid() != 0) {
    whyNot_ = "mounting an ext4 image needs root";
    return;
  }
  const std::string image = dir_ + "/image";
  std::ofstream(image).close();
  std::filesystem::resize_file(image, std::uintmax_t(mebibytes) << 20);
  if (Run({mkfs, "-q", "-F", "-b", "1024", image}) != 0) {
    whyNot_ = "mkfs.ext4 could not make the image";
    return;
  }
  mounted_ = Run({mount, "-o", "loop", image, mountPoint_}) == 0;
  if (!mounted_) whyNot_ = "this machine does not let the test mount an image (no loop device, or not allowed)";
}

SmallDisk::~SmallDisk() {
  if (guardPipe_ >= 0) ::close(guardPipe_);
  if (guard_ > 0) {
    Wait(guard_);
  } else if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

bool SmallDisk::Fill() {
  const std::string fill = mountPoint_ + "/.fill";
  const int fd = ::open(fill.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return errno == ENOSPC;
  static const std::vector<char> bytes(65536, 'x');
  bool full = true;
  for (std::size_t chunk : {std::size_t(65536), std::size_t(4096), std::size_t(1024), std::size_t(1)}) {
    while (::write(fd, bytes.data(), chunk) > 0) {
    }
    if (errno != ENOSPC) full = false;
  }
  ::close(fd);
  return full;
}

void SmallDisk::Free() {
  ::unlink((mountPoint_ + "/.fill").c_str());
  Settle();
}

void SmallDisk::FreeSome(off_t bytes) {
  const std::string fill = mountPoint_ + "/.fill";
  struct stat st {};
  if (::stat(fill.c_str(), &st) == 0) ::truncate(fill.c_str(), st.st_size > bytes ? st.st_size - bytes : 0);
  Settle();
}

void SmallDisk::Settle() {
  // What was freed counts as free once the file system has written it down.
  const int fd = ::open(mountPoint_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
}

}  // namespace brq::test
