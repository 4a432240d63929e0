#pragma once
// A small file system of a test's own, to fill up: a tmpfs, or an ext4 image
// on a loop device (made with 1 KiB blocks, smaller than a memory page, as
// mkfs makes a small ext4). Mounting needs root; where the machine does not
// let the test mount one, the disk says why and the test skips with that
// reason. However the test ends, also when its process dies, the disk is
// unmounted (lazily while a process still holds a file there) and its folder
// removed: a guard process started with it does that once the test's end of
// its pipe closes.
#include <sys/types.h>

#include <string>

namespace brq::test {

class SmallDisk {
 public:
  enum class Kind { Tmpfs, Ext4 };
  SmallDisk(Kind kind, int mebibytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // Why it is not mounted.
  const std::string& WhyNot() const { return whyNot_; }
  // The folder it is mounted on.
  const std::string& Path() const { return mountPoint_; }

  // Takes every block left (one file of its own, written until the disk
  // answers that it is full); false when the disk answered otherwise.
  bool Fill();
  // Gives the blocks back.
  void Free();
  // Gives back the last `bytes` of what Fill took, the rest kept.
  void FreeSome(off_t bytes);

 private:
  void Settle();

  std::string dir_;         // what the test made: the mount point and the image
  std::string mountPoint_;
  std::string whyNot_;
  bool mounted_ = false;
  pid_t guard_ = -1;
  int guardPipe_ = -1;
};

// A name for the kind, for test names and messages.
const char* KindName(SmallDisk::Kind kind);

}  // namespace brq::test
