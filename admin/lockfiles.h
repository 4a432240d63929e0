#pragma once
// What the admin tool alone does with a local record file's lock file, kept
// out of the engine every program loads: whether a file is one a program's
// Open could take for a record file, and a lock file made for the record
// file's owner where the tool, run as another user, makes one. For the hold
// (holders.h) and the files the tool makes (localfile.h).
#include <sys/types.h>

#include <string>

namespace brq::storage {

// Whether a program's Open could take `path` for a record file as far as
// its first bytes tell: a plain file with SQLite's header and the record
// files' application id. One it could not is refused before its lock file
// is opened (30, or 12 where there is none).
bool LooksLikeRecordFile(const std::string& path);

// The lock file as OpenLockSidecar (storage.h) opens it, but where it is
// missing made so that no program ever sees it with another owner or mode
// than its own Open would give it: under a temporary name beside it, given
// the record file's owner (user and group) and the programs' mode, then
// linked into place; one a program made meanwhile wins, and is opened
// instead. Where it cannot be given to the owner (the admin tool runs as
// another user, not root), none is made: -1 with `notForOwner` set and
// `owner` the record file's owner. Run as the owner, a group the owner is
// not in stays the owner's own, as the owner's programs make it. -1 with
// errno on any other failure. `made`: this call made it.
struct OwnedSidecar {
  int fd = -1;
  bool made = false;
  bool notForOwner = false;
  uid_t owner = 0;
};
OwnedSidecar OpenLockSidecarForOwner(const std::string& path);

}  // namespace brq::storage
