// A full disk under programs that work on a record file: each write that
// finds no room answers 18 and the program goes on; nothing raises a signal
// (no page the engine or SQLite maps is left for the disk to find room for
// later); every write a program was told was done is in the file; and writes
// go on once room is freed. On a tmpfs, whose pages are found only when first
// touched, and on a small ext4, whose blocks are smaller than a memory page;
// each mounted by the test (skipped, with the reason, where it cannot be).
// Each on this kernel, and as on a kernel before Linux 5.14, which refuses to
// make a mapping resident on request: the programs then start with a madvise
// that refuses it (tests/engine/oldkernel.c, preloaded), so that what the
// engine asks the kernel and what it does on the answer are tested together.
#include <sys/wait.h>

#include <fstream>
#include <map>
#include <tuple>

#include "engine_support.h"
#include "tests/support/smalldisk.h"

namespace brq::test {
namespace {

using Kind = SmallDisk::Kind;
enum class Kernel { Populates, Refuses };  // whether it makes a mapping resident on request

constexpr int kNoAnswer = -1000;  // Child::Status: the program ended (a signal)

std::string RecordText(int n, const char* what) {
  char text[64];
  std::snprintf(text, sizeof text, "K%07d %s", n, what);
  return text;
}
std::string KeyOf(int n) { return RecordText(n, "").substr(0, 8); }

// The program ended by itself, not by a signal.
::testing::AssertionResult EndedNormally(int status) {
  if (WIFEXITED(status)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Whether the process has the file `path` mapped (a library it loaded).
bool Maps(pid_t pid, const std::string& path) {
  const std::string mapped = " " + std::filesystem::canonical(path).string();
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with(mapped)) return true;
  }
  return false;
}

class EngineFullDisk : public ::testing::TestWithParam<std::tuple<Kind, Kernel>> {
 protected:
  Kind DiskKind() const { return std::get<0>(GetParam()); }
  int DiskMebibytes() const { return DiskKind() == Kind::Tmpfs ? 3 : 8; }
  bool OldKernel() const { return std::get<1>(GetParam()) == Kernel::Refuses; }

  // What a program is started with to run on the case's kernel.
  std::vector<std::string> OnTheKernel() const {
    if (!OldKernel()) return {};
    return {std::string("LD_PRELOAD=") + OLD_KERNEL};
  }

  // The program's answer to opening `path`; it runs on the case's kernel.
  int Open(Child& program, const std::string& path) {
    const int status = program.Status("open " + path);
    if (OldKernel() && status != kNoAnswer) {
      EXPECT_TRUE(Maps(program.pid(), OLD_KERNEL)) << "the program runs without the older kernel's madvise";
    }
    return status;
  }

  // Inserts until the disk is full: each insert answers 0 (done) or 18.
  bool InsertUntilFull(Child& program) {
    for (int tries = 0; tries < 5000; ++tries) {
      const std::string text = RecordText(++next_, "inserted");
      const int status = program.Status("write 2 " + text);
      if (status == BtrStatus::DiskFull) return true;
      if (status != BtrStatus::Success) {
        ADD_FAILURE() << "insert answered " << status;
        return false;
      }
      Done(text);
    }
    return false;
  }

  void Done(const std::string& text) { done_[text.substr(0, 8)] = text; }

  // Every write a program was told was done is in the file, which verifies.
  void ExpectEveryWriteDoneIn(const std::string& path) {
    std::map<std::string, std::string> inFile;
    for (const std::string& record : AllRecords(path)) inFile[record.substr(0, 8)] = record;
    for (const auto& [key, text] : done_) {
      ASSERT_TRUE(inFile.count(key)) << key << " was done but is not in the file";
      EXPECT_EQ(inFile[key].substr(0, text.size()), text);
      EXPECT_EQ(inFile[key].find_first_not_of(' ', text.size()), std::string::npos);
    }
    EXPECT_TRUE(Verifies(path));
  }

  std::map<std::string, std::string> done_;  // key -> the record as last written
  int next_ = 0;
};

// On a tmpfs the older kernel's case cannot fail for want of the engine's
// allocation ahead: tmpfs gives a page the whole of its memory at the one
// byte SQLite writes into it when it extends the WAL index, so no later store
// into that page can find no room. It runs there all the same. On the small
// ext4, with blocks smaller than a page, the case fails (SIGBUS) where the
// engine takes the older kernel for one that makes mappings resident, or
// allocates nothing ahead.
INSTANTIATE_TEST_SUITE_P(Disks, EngineFullDisk,
                         ::testing::Combine(::testing::Values(Kind::Tmpfs, Kind::Ext4),
                                            ::testing::Values(Kernel::Populates, Kernel::Refuses)),
                         [](const auto& info) {
                           return std::string(KindName(std::get<0>(info.param))) +
                                  (std::get<1>(info.param) == Kernel::Refuses ? "OldKernel" : "");
                         });

TEST_P(EngineFullDisk, ProgramsGoOnWithStatus18AndKeepEveryWriteTheyWereToldWasDone) {
  SmallDisk disk(DiskKind(), DiskMebibytes());
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  DriveTree tree(Home::Local, nullptr, disk.Path());
  const std::string path = tree.Create("FULL.BTR", 1000, 8);

  Child writer({}, {}, OnTheKernel()), reader({}, {}, OnTheKernel());
  ASSERT_EQ(Open(writer, path), 0);
  ASSERT_EQ(Open(reader, path), 0);
  for (int i = 0; i < 20; ++i) {
    const std::string text = RecordText(++next_, "before");
    ASSERT_EQ(writer.Status("write 2 " + text), 0);
    Done(text);
  }
  ASSERT_TRUE(disk.Fill());

  // Locked reads on the full disk work; writes answer 18 or are done.
  EXPECT_EQ(writer.Status("op 205 " + KeyOf(1)), 0);
  EXPECT_EQ(reader.Status("op 205 " + KeyOf(2)), 0);
  const std::string changed = RecordText(1, "changed");
  const int update = writer.Status("write 3 " + changed);
  EXPECT_TRUE(update == BtrStatus::Success || update == BtrStatus::DiskFull) << update;
  if (update == BtrStatus::Success) Done(changed);
  EXPECT_TRUE(InsertUntilFull(writer)) << "the disk never answered full";
  const int begin = writer.Status("op 19");
  EXPECT_TRUE(begin == BtrStatus::Success || begin == BtrStatus::DiskFull) << begin;
  if (begin == BtrStatus::Success) {
    // Kept in memory until End, which finds no room and keeps nothing.
    const int insert = writer.Status("write 2 " + RecordText(++next_, "in a transaction"));
    EXPECT_TRUE(insert == BtrStatus::Success || insert == BtrStatus::DiskFull) << insert;
    const int end = writer.Status("op 20");
    if (insert == BtrStatus::Success) {
      EXPECT_EQ(end, BtrStatus::DiskFull);
    }
    EXPECT_NE(end, kNoAnswer);
  }
  EXPECT_EQ(reader.Status("op 5 " + KeyOf(3)), 0);

  // Room again: the same programs go on writing.
  disk.Free();
  const std::string again = RecordText(++next_, "after room was freed");
  ASSERT_EQ(writer.Status("write 2 " + again), 0);
  Done(again);
  EXPECT_EQ(reader.Status("op 205 " + KeyOf(2)), 0);

  // Full once more, and both programs die as a crash ends them: the next
  // program on the full disk finds the file as they left it, with SQLite's
  // WAL and its index to rebuild.
  ASSERT_TRUE(disk.Fill());
  EXPECT_TRUE(InsertUntilFull(writer));
  writer.Kill();
  reader.Kill();
  {
    Child another({}, {}, OnTheKernel());
    const int open = Open(another, path);
    EXPECT_TRUE(open == BtrStatus::Success || open == BtrStatus::DiskFull) << open;
    if (open == BtrStatus::Success) {
      const int read = another.Status("op 205 " + KeyOf(1));
      EXPECT_TRUE(read == BtrStatus::Success || read == BtrStatus::DiskFull) << read;
      EXPECT_EQ(another.Status("write 2 " + RecordText(999999, "no room")), BtrStatus::DiskFull);
    }
    EXPECT_TRUE(EndedNormally(another.Quit()));
  }

  // Room again: everything done is there, and the file takes writes.
  disk.Free();
  {
    Child later({}, {}, OnTheKernel());
    ASSERT_EQ(Open(later, path), 0);
    EXPECT_EQ(later.Status("op 205 " + KeyOf(1)), 0);
    EXPECT_EQ(later.Status("write 3 " + RecordText(1, "later")), 0);
    Done(RecordText(1, "later"));
    const std::string last = RecordText(++next_, "last");
    EXPECT_EQ(later.Status("write 2 " + last), 0);
    Done(last);
    EXPECT_TRUE(EndedNormally(later.Quit()));
  }
  ExpectEveryWriteDoneIn(path);
}

// However little room a full disk has left, a program that opens a file
// there answers 0 or 18 to the Open and to each insert, and ends by itself:
// the WAL index it makes finds its room, or 18 is the answer. A new file each
// time, made while there was room.
TEST_P(EngineFullDisk, ALittleRoomLeftAnswers18WhereItRunsOut) {
  SmallDisk disk(DiskKind(), DiskMebibytes());
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  DriveTree tree(Home::Local, nullptr, disk.Path());
  for (int kib = 0; kib <= 48; kib += kib < 12 ? 1 : 3) {
    SCOPED_TRACE(std::to_string(kib) + " KiB left");
    done_.clear();
    const std::string path = tree.Create("LEFT" + std::to_string(kib) + ".BTR", 1000, 8);
    ASSERT_TRUE(disk.Fill());
    disk.FreeSome(kib * 1024);
    {
      Child program({}, {}, OnTheKernel());
      const int open = Open(program, path);
      EXPECT_TRUE(open == BtrStatus::Success || open == BtrStatus::DiskFull) << open;
      if (open == BtrStatus::Success) {
        EXPECT_TRUE(InsertUntilFull(program)) << "the disk never answered full";
      }
      EXPECT_TRUE(EndedNormally(program.Quit()));
    }
    disk.Free();
    ExpectEveryWriteDoneIn(path);
  }
}

}  // namespace
}  // namespace brq::test
