// The file layer every record file is opened through (vfs.h): SQLite's own
// Unix layer, but every region of the WAL index made resident (or its
// blocks allocated) as it is mapped, so that a full disk is told as one
// (status 18) and never turns into a signal.
#include "engine/vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace brq::storage {

namespace {

sqlite3_vfs* base = nullptr;  // SQLite's Unix layer

// Ours in front, SQLite's file object behind it.
struct File {
  sqlite3_file head;
  sqlite3_file* real;
};
constexpr std::size_t kRealOffset = (sizeof(File) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                    alignof(std::max_align_t);

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

bool DiskFullErrno(int e) { return e == ENOSPC || e == EDQUOT; }

// What SQLite's layer says of a failed write, sync or extension, told as
// a full disk where that was its cause.
int Told(sqlite3_file* real, int rc) {
  if ((rc & 0xFF) != SQLITE_IOERR) return rc;
  int lastErrno = 0;
  real->pMethods->xFileControl(real, SQLITE_FCNTL_LAST_ERRNO, &lastErrno);
  return DiskFullErrno(lastErrno) ? SQLITE_FULL : rc;
}

// Whether the kernel makes a mapping resident on request (Linux 5.14 and
// later): asked once, of a page of our own.
bool Populates() {
  static const bool kernelPopulates = [] {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* p = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    const bool populates = ::madvise(p, page, MADV_POPULATE_WRITE) == 0;
    ::munmap(p, page);
    return populates;
  }();
  return kernelPopulates;
}

// Makes the pages of [p, p + size) resident, for writing where the mapping
// may be written: false when the kernel cannot, because the disk (or the
// memory of a tmpfs) has no room for them, where a store would raise SIGBUS.
bool MakeResident(volatile void* p, std::size_t size) {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(p) & ~(page - 1);
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(p) + size;
  for (int advice : {MADV_POPULATE_WRITE, MADV_POPULATE_READ}) {
    int rc;
    do {
      rc = ::madvise(reinterpret_cast<void*>(from), to - from, advice);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return true;
    // EINVAL: a mapping that may only be read (try reading), or no such request.
    if (errno != EINVAL) return !(errno == EFAULT || errno == ENOMEM || errno == EHWPOISON);
  }
  return true;
}

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), buf, n, at); }
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
  return Told(Real(f), Real(f)->pMethods->xWrite(Real(f), buf, n, at));
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Told(Real(f), Real(f)->pMethods->xTruncate(Real(f), size)); }
int Sync(sqlite3_file* f, int flags) { return Told(Real(f), Real(f)->pMethods->xSync(Real(f), flags)); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

// What SQLite's Unix layer maps files with, ours in front (MapAllocated).
using MmapCall = void* (*)(void*, std::size_t, int, int, int, off_t);
MmapCall systemMmap = nullptr;

// SQLite's layer maps each region of a WAL index through this. Where the
// kernel cannot make a region resident once it is mapped, the region's
// blocks are allocated first, and one the disk has no room for is not mapped
// (errno ENOSPC), which SQLite's layer reports and ShmMap tells as
// SQLITE_FULL. Nothing else it maps is shared and writable (the record file
// is mapped, if ever, only for reading).
void* MapAllocated(void* at, std::size_t length, int prot, int flags, int fd, off_t offset) {
  if ((prot & PROT_WRITE) && (flags & MAP_SHARED) && !Populates() &&
      !AllocateAhead(fd, offset, static_cast<off_t>(length))) {
    return MAP_FAILED;
  }
  return systemMmap(at, length, prot, flags, fd, offset);
}

int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** pp) {
  sqlite3_file* real = Real(f);
  errno = 0;
  const int rc = real->pMethods->xShmMap(real, region, size, extend, pp);
  if (rc != SQLITE_OK && (rc & 0xFF) != SQLITE_READONLY) {
    return (rc & 0xFF) == SQLITE_IOERR && DiskFullErrno(errno) ? SQLITE_FULL : rc;
  }
  // Where the kernel cannot make it resident, it was allocated before it was mapped (MapAllocated).
  if (*pp && Populates() && !MakeResident(*pp, static_cast<std::size_t>(size))) {
    *pp = nullptr;  // SQLite keeps what it is given: nothing it could store into
    return SQLITE_FULL;
  }
  return rc;
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }

// The record file is never mapped: SQLite reads it instead.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** pp) {
  *pp = nullptr;
  return SQLITE_OK;
}
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), at, p); }

// Our methods for files SQLite's layer opened with `real`: the same
// version and the same methods missing (SQLite decides on WAL by them).
const sqlite3_io_methods* MethodsFor(const sqlite3_io_methods* real) {
  static std::mutex mutex;
  static std::vector<std::pair<const sqlite3_io_methods*, std::unique_ptr<sqlite3_io_methods>>> made;
  std::lock_guard guard(mutex);
  for (const auto& [from, ours] : made)
    if (from == real) return ours.get();
  auto m = std::make_unique<sqlite3_io_methods>();
  m->iVersion = real->iVersion;
  auto pick = [](auto has, auto ours) { return has ? ours : nullptr; };
  m->xClose = pick(real->xClose, &Close);
  m->xRead = pick(real->xRead, &Read);
  m->xWrite = pick(real->xWrite, &Write);
  m->xTruncate = pick(real->xTruncate, &Truncate);
  m->xSync = pick(real->xSync, &Sync);
  m->xFileSize = pick(real->xFileSize, &FileSize);
  m->xLock = pick(real->xLock, &Lock);
  m->xUnlock = pick(real->xUnlock, &Unlock);
  m->xCheckReservedLock = pick(real->xCheckReservedLock, &CheckReservedLock);
  m->xFileControl = pick(real->xFileControl, &FileControl);
  m->xSectorSize = pick(real->xSectorSize, &SectorSize);
  m->xDeviceCharacteristics = pick(real->xDeviceCharacteristics, &DeviceCharacteristics);
  if (real->iVersion >= 2) {
    m->xShmMap = pick(real->xShmMap, &ShmMap);
    m->xShmLock = pick(real->xShmLock, &ShmLock);
    m->xShmBarrier = pick(real->xShmBarrier, &ShmBarrier);
    m->xShmUnmap = pick(real->xShmUnmap, &ShmUnmap);
  }
  if (real->iVersion >= 3) {
    m->xFetch = pick(real->xFetch, &Fetch);
    m->xUnfetch = pick(real->xUnfetch, &Unfetch);
  }
  made.emplace_back(real, std::move(m));
  return made.back().second.get();
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kRealOffset);
  file->real->pMethods = nullptr;
  const int rc = base->xOpen(base, name, file->real, flags, outFlags);
  file->head.pMethods = file->real->pMethods ? MethodsFor(file->real->pMethods) : nullptr;
  return rc;
}

}  // namespace

bool AllocateAhead(int fd, off_t from, off_t length) {
  int rc;
  do {
    rc = ::fallocate(fd, 0, from, length);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return true;
  if (errno != EOPNOTSUPP) return false;
  struct stat st {};
  return ::fstat(fd, &st) == 0 && (st.st_size >= from + length || ::ftruncate(fd, from + length) == 0);
}

const char* RecordFileVfs() {
  static const char* const name = [] {
    sqlite3_initialize();
    base = sqlite3_vfs_find("unix");
    if (!base) base = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs vfs = *base;  // every other entry is SQLite's own
    vfs.pNext = nullptr;
    vfs.zName = "brq-unix";
    vfs.szOsFile = static_cast<int>(kRealOffset) + base->szOsFile;
    vfs.xOpen = &Open;
    // The system calls are those of SQLite's whole Unix layer, every VFS of
    // it: any WAL index it maps in this process is allocated alike.
    if (base->iVersion >= 3 && base->xGetSystemCall && base->xSetSystemCall) {
      systemMmap = reinterpret_cast<MmapCall>(base->xGetSystemCall(base, "mmap"));
      if (systemMmap) base->xSetSystemCall(base, "mmap", reinterpret_cast<sqlite3_syscall_ptr>(&MapAllocated));
    }
    sqlite3_vfs_register(&vfs, 0);
    return vfs.zName;
  }();
  return name;
}

}  // namespace brq::storage
