// A record file told by its first bytes, and its lock file made for its
// owner (lockfiles.h), on the lock file's protocol (engine/storage.h).
#include "admin/lockfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "engine/storage.h"

namespace brq::storage {

bool LooksLikeRecordFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::string head = FirstBytes(path, kApplicationIdAt + 4);
  if (head.size() != kApplicationIdAt + 4 || !head.starts_with(kDatabaseMagic)) return false;
  std::uint32_t id = 0;
  for (std::size_t i = 0; i < 4; ++i) id = id << 8 | static_cast<unsigned char>(head[kApplicationIdAt + i]);
  return id == static_cast<std::uint32_t>(kApplicationId);
}

OwnedSidecar OpenLockSidecarForOwner(const std::string& path) {
  OwnedSidecar out;
  const std::string lck = LockSidecarPath(path);
  out.fd = ::open(lck.c_str(), kLockFileFlags);
  if (out.fd >= 0 || errno != ENOENT) return out;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return out;
  std::string temporary = lck + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return out;
  int err = 0;
  if (::fchown(fd, st.st_uid, st.st_gid) != 0 && (errno != EPERM || ::geteuid() != st.st_uid)) {
    err = errno;
    out.notForOwner = err == EPERM;
    out.owner = st.st_uid;
  } else {
    PrepareSidecar(fd, st);  // as the programs' Open prepares one it makes
    if (::link(temporary.c_str(), lck.c_str()) == 0) {
      out.fd = fd;
      out.made = true;
    } else if (errno != EEXIST) {
      err = errno;
    }
  }
  ::unlink(temporary.c_str());
  if (out.fd == fd) return out;
  ::close(fd);
  if (err != 0) {
    errno = err;
    return out;
  }
  // Made by a program meanwhile: that one.
  out.fd = ::open(lck.c_str(), kLockFileFlags);
  return out;
}

}  // namespace brq::storage
