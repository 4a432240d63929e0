// Who holds a local record file's lock file, and the hold (holders.h). The
// kernel tells that a byte is locked, not by whom: the holders are read
// from /proc.
#include "admin/holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

#include "admin/localdb.h"
#include "admin/lockfiles.h"
#include "admin/localfile.h"
#include "admin/messages.h"
#include "admin/serverfile.h"
#include "engine/serverconnect.h"
#include "engine/storage.h"

namespace brq {

namespace {

// The locks held on a lock file, each with its holder: `seen(pid, from,
// to)` for every lock of bytes `from` to `to` (to: -1, to the end of the
// file). The kernel does not say which process holds an open-file-
// description lock, but each process's fdinfo lists the locks of its own
// descriptors: every descriptor on the lock file of every process we may
// look at is asked (another user's processes cannot be).
void ForEachLockHolder(const struct stat& lockFile, const std::function<void(int, std::int64_t, std::int64_t)>& seen) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return;
  while (dirent* p = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(p->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    const std::string fdDir = std::string("/proc/") + p->d_name + "/fd";
    DIR* fds = ::opendir(fdDir.c_str());
    if (!fds) continue;
    while (dirent* f = ::readdir(fds)) {
      if (f->d_name[0] == '.') continue;
      struct stat st {};
      if (::stat((fdDir + "/" + f->d_name).c_str(), &st) != 0 || st.st_dev != lockFile.st_dev ||
          st.st_ino != lockFile.st_ino) {
        continue;
      }
      std::ifstream info(std::string("/proc/") + p->d_name + "/fdinfo/" + f->d_name);
      std::string line;
      while (std::getline(info, line)) {
        // "lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:10952715 5 5"
        if (line.rfind("lock:", 0) != 0) continue;
        std::istringstream words(line);
        std::string w, start, last;
        while (words >> w) {
          start = std::move(last);
          last = w;
        }
        try {
          const std::int64_t from = std::stoll(start);
          seen(static_cast<int>(pid), from, last == "EOF" ? -1 : std::stoll(last));
        } catch (...) {
        }
      }
    }
    ::closedir(fds);
  }
  ::closedir(proc);
}

// Who holds which byte of a lock file (of the bytes a record's lock takes).
std::map<std::int64_t, int> LockHolders(const struct stat& lockFile) {
  std::map<std::int64_t, int> holders;
  ForEachLockHolder(lockFile, [&](int pid, std::int64_t from, std::int64_t to) {
    if (to < 0) to = from;
    for (std::int64_t b = from; b <= to && b - from < 4096; ++b) holders[b] = pid;
  });
  return holders;
}

// A program as a person names it: the name it was started under, and its
// process ("BRQV0200 (process 4711)").
std::string ProgramOf(int pid) {
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string argv0;
  std::getline(cmdline, argv0, '\0');
  const std::size_t slash = argv0.rfind('/');
  if (slash != std::string::npos) argv0.erase(0, slash + 1);
  return (argv0.empty() ? std::string("a program") : argv0) + " (process " + std::to_string(pid) + ")";
}

}  // namespace

bool ListHeldLocks(const std::string& path, std::vector<HeldLock>& locks, std::string& error) {
  if (server::InUse()) return server::ListLocks(path, locks, error);
  Db db;
  if (!db.Open(path, error)) return false;
  const std::string lck = storage::LockSidecarPath(path);
  const int fd = ::open(lck.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return true;  // nobody has opened it since it was copied
    error = lck + ": " + std::strerror(errno);
    return false;
  }
  Query byId(db.get(), "SELECT k FROM rec WHERE id = ?1");
  bool ok = byId.ok();
  // The kernel answers with any one conflicting lock of a range, not the
  // first: split the range around each lock found and ask again for both sides.
  struct Range {
    off_t start, end;  // end 0: to the end of the file and beyond
  };
  // Byte 0 says who has the file open, and locks no record.
  std::vector<Range> todo{{storage::kOpenByte + 1, 0}};
  std::vector<std::int64_t> ids;
  while (ok && !todo.empty()) {
    const Range r = todo.back();
    todo.pop_back();
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = r.start;
    fl.l_len = r.end == 0 ? 0 : r.end - r.start;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) {
      error = lck + ": " + std::strerror(errno);
      ok = false;
      break;
    }
    if (fl.l_type == F_UNLCK) continue;
    const off_t from = std::max(fl.l_start, r.start);
    off_t to = fl.l_len == 0 ? from + 1 : fl.l_start + fl.l_len;
    if (r.end != 0) to = std::min(to, r.end);
    for (off_t rec = from; rec < to; ++rec) ids.push_back(rec);
    if (from > r.start) todo.push_back({r.start, from});
    if (r.end == 0 || to < r.end) todo.push_back({to, r.end});
  }
  std::sort(ids.begin(), ids.end());
  struct stat lockFile {};
  std::map<std::int64_t, int> holders;
  if (!ids.empty() && ::fstat(fd, &lockFile) == 0) holders = LockHolders(lockFile);
  for (std::int64_t rec : ids) {
    HeldLock held;
    held.recordId = rec;
    if (auto it = holders.find(rec); it != holders.end()) held.pid = it->second;
    sqlite3_bind_int64(*byId, 1, rec);
    if (sqlite3_step(*byId) == SQLITE_ROW) {
      held.exists = true;
      held.key.assign(static_cast<const char*>(sqlite3_column_blob(*byId, 0)),
                      static_cast<std::size_t>(sqlite3_column_bytes(*byId, 0)));
    }
    sqlite3_reset(*byId);
    locks.push_back(std::move(held));
  }
  ::close(fd);
  return ok;
}

bool LocalFileHeld::Take(const std::string& path, std::string& error) {
  Release();
  const std::string lockFile = storage::LockSidecarPath(path);
  if (!storage::LooksLikeRecordFile(path) && !Exists(lockFile)) return true;
  const storage::OwnedSidecar sidecar = storage::OpenLockSidecarForOwner(path);
  if (sidecar.fd < 0) {
    if (sidecar.notForOwner) {
      const std::string owner = UserName(sidecar.owner);
      error = path + ": its lock file cannot be made for its owner " + owner + ": run brqadmin as " + owner;
    } else {
      error = lockFile + ": " + std::strerror(errno);
    }
    return false;
  }
  fd_ = sidecar.fd;
  if (storage::SetByteLock(fd_, storage::kOpenByte, F_WRLCK) == 0) return true;
  const int err = errno;
  struct stat st {};
  std::vector<std::string> programs;
  if ((err == EAGAIN || err == EACCES) && ::fstat(fd_, &st) == 0) {
    std::vector<int> pids;
    ForEachLockHolder(st, [&](int pid, std::int64_t from, std::int64_t to) {
      if (from <= storage::kOpenByte && (to < 0 || to >= storage::kOpenByte) &&
          std::find(pids.begin(), pids.end(), pid) == pids.end()) {
        pids.push_back(pid);
      }
    });
    std::sort(pids.begin(), pids.end());
    for (int pid : pids) programs.push_back(ProgramOf(pid));
  }
  if (err != EAGAIN && err != EACCES) {
    error = lockFile + ": " + std::strerror(err);
  } else if (programs.empty()) {
    error = path + ": a program has it open (of another user: the system does not say which); close every program"
                   " first";
  } else {
    std::string who;
    for (std::size_t i = 0; i < programs.size(); ++i) who += (i == 0 ? "" : ", ") + programs[i];
    const std::string have =
        programs.size() == 1 ? "a program has" : std::to_string(programs.size()) + " programs have";
    error = path + ": " + have + " it open: " + who + "; close every program first";
  }
  Release();
  return false;
}

void LocalFileHeld::Release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace brq
