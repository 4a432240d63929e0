// Preloaded (LD_PRELOAD) into a program that a test holds at one point of
// its work until the test lets it go on, or whose removal of one file is to
// fail; every call goes to the system as it would otherwise.
//
//   BRQ_HOLD_AT      where it is held, the first time it comes there:
//                      open-mark  about to take a read lock of byte 0 of a
//                                 lock file (a handle's open mark)
//                      hold-mark  about to take a write lock of byte 0 (the
//                                 admin tool's hold of a file)
//                      lock-file  about to open a file whose name ends in
//                                 ".lck"
//                      put-in-place
//                                 about to give a file a name that does not
//                                 end in ".lck" (renameat2, rename or link):
//                                 a new record file put in place
//                      sql:TEXT   about to run an SQLite statement that
//                                 begins with TEXT (sqlite3_step of a
//                                 prepared one, or sqlite3_exec)
//   BRQ_HOLD_TIME    which time it comes there it is held (1 when not given)
//   BRQ_HOLD_GATE    the folder of the gate, as the tests' Gate makes it:
//                    held once (while "passed" is not there yet): "passed"
//                    and "held" are made, then the FIFO "gate" is opened for
//                    reading, which waits until the test opens it for writing
//   BRQ_FAIL_UNLINK  a path whose unlink fails with EPERM, as one that an
//                    immutable attribute keeps would
//   BRQ_FAIL_UNLINK_ERRNO  the error it fails with instead, a number (16,
//                    EBUSY: a file system mounted on the path)
//   BRQ_NO_NOREPLACE set: renameat2 with RENAME_NOREPLACE fails with EINVAL,
//                    as on a file system that does not take it
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct sqlite3 sqlite3;
typedef struct sqlite3_stmt sqlite3_stmt;

static int (*SystemOpen(const char* name))(const char*, int, ...) {
  return (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, name);
}

// Makes the file `name` in the gate's folder (nothing when it cannot).
static void Touch(const char* dir, const char* name) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  const int fd = SystemOpen("open")(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
}

// Holds the program at the gate when it has come to `point` the time it is
// held at.
static void MaybeHold(const char* point) {
  static int times = 0;
  const char* at = getenv("BRQ_HOLD_AT");
  const char* dir = getenv("BRQ_HOLD_GATE");
  if (!at || !dir || strcmp(at, point) != 0) return;
  const char* time = getenv("BRQ_HOLD_TIME");
  if (++times != (time ? atoi(time) : 1)) return;
  char passed[4096], gate[4096];
  snprintf(passed, sizeof passed, "%s/passed", dir);
  snprintf(gate, sizeof gate, "%s/gate", dir);
  if (access(passed, F_OK) == 0) return;
  const int saved = errno;
  Touch(dir, "passed");
  Touch(dir, "held");
  int fd;
  // A signal that comes meanwhile does not open the gate.
  while ((fd = SystemOpen("open")(gate, O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (fd >= 0) close(fd);
  errno = saved;
}

static int IsLockFile(const char* path) {
  const size_t n = strlen(path);
  return n > 4 && strcmp(path + n - 4, ".lck") == 0;
}

static int Open(const char* name, const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) mode = va_arg(args, mode_t);
  if (IsLockFile(path)) MaybeHold("lock-file");
  return SystemOpen(name)(path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = Open("open", path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = Open("open64", path, flags, args);
  va_end(args);
  return fd;
}

static int Fcntl(const char* name, int fd, int cmd, va_list args) {
  void* arg = va_arg(args, void*);
  if (cmd == F_OFD_SETLK) {
    const struct flock* lock = arg;
    if (lock->l_whence == SEEK_SET && lock->l_start == 0 && lock->l_len == 1) {
      if (lock->l_type == F_RDLCK) MaybeHold("open-mark");
      if (lock->l_type == F_WRLCK) MaybeHold("hold-mark");
    }
  }
  int (*system)(int, int, ...) = (int (*)(int, int, ...))dlsym(RTLD_NEXT, name);
  return system(fd, cmd, arg);
}

int fcntl(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  const int rc = Fcntl("fcntl", fd, cmd, args);
  va_end(args);
  return rc;
}

int fcntl64(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  const int rc = Fcntl("fcntl64", fd, cmd, args);
  va_end(args);
  return rc;
}

int unlink(const char* path) {
  const char* failing = getenv("BRQ_FAIL_UNLINK");
  if (failing && strcmp(path, failing) == 0) {
    const char* with = getenv("BRQ_FAIL_UNLINK_ERRNO");
    errno = with ? atoi(with) : EPERM;
    return -1;
  }
  int (*system)(const char*) = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
  return system(path);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  if ((flags & RENAME_NOREPLACE) && getenv("BRQ_NO_NOREPLACE")) {
    errno = EINVAL;
    return -1;
  }
  if (!IsLockFile(to)) MaybeHold("put-in-place");
  int (*system)(int, const char*, int, const char*, unsigned int) =
      (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
  return system(fromDir, from, toDir, to, flags);
}

int rename(const char* from, const char* to) {
  if (!IsLockFile(to)) MaybeHold("put-in-place");
  int (*system)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  return system(from, to);
}

int link(const char* from, const char* to) {
  if (!IsLockFile(to)) MaybeHold("put-in-place");
  int (*system)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
  return system(from, to);
}

// Held at "sql:TEXT" where the statement `sql` begins with TEXT.
static void MaybeHoldAtStatement(const char* sql) {
  const char* at = getenv("BRQ_HOLD_AT");
  if (at && strncmp(at, "sql:", 4) == 0 && sql && strncmp(sql, at + 4, strlen(at + 4)) == 0) MaybeHold(at);
}

int sqlite3_step(sqlite3_stmt* statement) {
  const char* (*sqlOf)(sqlite3_stmt*) = (const char* (*)(sqlite3_stmt*))dlsym(RTLD_NEXT, "sqlite3_sql");
  if (sqlOf) MaybeHoldAtStatement(sqlOf(statement));
  int (*system)(sqlite3_stmt*) = (int (*)(sqlite3_stmt*))dlsym(RTLD_NEXT, "sqlite3_step");
  return system(statement);
}

int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* argument,
                 char** message) {
  MaybeHoldAtStatement(sql);
  int (*system)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**) =
      (int (*)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**))dlsym(RTLD_NEXT,
                                                                                              "sqlite3_exec");
  return system(db, sql, callback, argument, message);
}
