// Preloaded (LD_PRELOAD) into a program that is to run as on a kernel before
// Linux 5.14: its madvise refuses to make a mapping resident
// (MADV_POPULATE_READ, MADV_POPULATE_WRITE) with EINVAL, as such a kernel
// answers a request it does not know; every other request goes to the
// system's madvise. The engine's question to the kernel and what it does on
// that answer are then the program's own.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <sys/mman.h>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

int madvise(void* addr, size_t length, int advice) {
  if (advice == MADV_POPULATE_READ || advice == MADV_POPULATE_WRITE) {
    errno = EINVAL;
    return -1;
  }
  static int (*system_madvise)(void*, size_t, int);
  if (!system_madvise) system_madvise = (int (*)(void*, size_t, int))dlsym(RTLD_NEXT, "madvise");
  if (!system_madvise) {
    errno = ENOSYS;
    return -1;
  }
  return system_madvise(addr, length, advice);
}
