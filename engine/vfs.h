#pragma once
// Inside the engine: the file layer every record file is opened through.
// Not for use outside engine/, and not exported by the library.
//
// SQLite's own Unix layer, with one difference that matters on a full disk:
// no page of a file SQLite maps can turn into a signal. SQLite maps the WAL
// index ("<file>-shm") and extends it by writing one byte per memory page;
// where the file system's blocks are smaller than a page (a small ext4 has
// 1 KiB blocks) the rest of the page stays unallocated, and the first store
// into it on a full disk is a SIGBUS. Here every region of the WAL index is
// made resident for writing as soon as it is mapped: where the disk has no
// room for it, SQLite is told the disk is full (SQLITE_FULL, status 18)
// instead. On a kernel that cannot make a mapping resident (madvise
// MADV_POPULATE_WRITE is Linux 5.14 and later; a program asks the kernel
// once, of a page of its own) each region's blocks are allocated (fallocate)
// before it is mapped instead, to the same end. The record file itself is
// never mapped (reads go through read()), whatever mmap_size says.
// Everything else, the locks between processes included, is SQLite's Unix
// layer unchanged, so several programs keep sharing a file in WAL mode.
//
// A failed write, sync or extension whose cause is a full disk or an
// exhausted quota is reported as SQLITE_FULL, whatever SQLite's layer called it.

#include <sys/types.h>

namespace brq::storage {

#pragma GCC visibility push(hidden)

// The name to pass to sqlite3_open_v2; registered on first use.
const char* RecordFileVfs();

// Allocates the blocks of [from, from + length) of the file, making it that
// long where it is shorter, so that a page of it that is mapped is never one
// the disk has yet to find room for; false (errno says why: ENOSPC on a full
// disk) when it cannot. A file system that cannot allocate ahead (some
// network ones) only has the file made long enough.
bool AllocateAhead(int fd, off_t from, off_t length);

#pragma GCC visibility pop

}  // namespace brq::storage
