// A full disk under programs that work on a record file: each write that
// finds no room answers 18 and the program goes on; nothing raises a signal
// (no page the engine or SQLite maps is left for the disk to find room for
// later); every write a program was told was done is in the file; and writes
// go on once room is freed. On a tmpfs, whose pages are found only when first
// touched, and on a small ext4, whose blocks are smaller than a memory page;
// each mounted by the test (skipped, with the reason, where it cannot be).
#include <sys/wait.h>

#include <map>

#include "engine_support.h"
#include "tests/support/smalldisk.h"

namespace brq::test {
namespace {

using Kind = SmallDisk::Kind;

class EngineFullDisk : public ::testing::TestWithParam<Kind> {};
INSTANTIATE_TEST_SUITE_P(Disks, EngineFullDisk, ::testing::Values(Kind::Tmpfs, Kind::Ext4),
                         [](const auto& info) { return std::string(KindName(info.param)); });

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

TEST_P(EngineFullDisk, ProgramsGoOnWithStatus18AndKeepEveryWriteTheyWereToldWasDone) {
  SmallDisk disk(GetParam(), GetParam() == Kind::Tmpfs ? 3 : 8);
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  DriveTree tree(Home::Local, nullptr, disk.Path());
  const std::string path = tree.Create("FULL.BTR", 1000, 8);
  std::map<std::string, std::string> done;  // key -> the record as last written
  int next = 0;
  // Inserts until the disk is full: each insert answers 0 (done) or 18.
  auto insertUntilFull = [&](Child& program) {
    for (int tries = 0; tries < 5000; ++tries) {
      const std::string text = RecordText(++next, "inserted");
      const int status = program.Status("write 2 " + text);
      if (status == BtrStatus::DiskFull) return true;
      if (status != BtrStatus::Success) {
        ADD_FAILURE() << "insert answered " << status;
        return false;
      }
      done[text.substr(0, 8)] = text;
    }
    return false;
  };

  Child writer, reader;
  ASSERT_EQ(writer.Status("open " + path), 0);
  ASSERT_EQ(reader.Status("open " + path), 0);
  for (int i = 0; i < 20; ++i) {
    const std::string text = RecordText(++next, "before");
    ASSERT_EQ(writer.Status("write 2 " + text), 0);
    done[text.substr(0, 8)] = text;
  }
  ASSERT_TRUE(disk.Fill());

  // Locked reads on the full disk work; writes answer 18 or are done.
  EXPECT_EQ(writer.Status("op 205 " + KeyOf(1)), 0);
  EXPECT_EQ(reader.Status("op 205 " + KeyOf(2)), 0);
  const std::string changed = RecordText(1, "changed");
  const int update = writer.Status("write 3 " + changed);
  EXPECT_TRUE(update == BtrStatus::Success || update == BtrStatus::DiskFull) << update;
  if (update == BtrStatus::Success) done[KeyOf(1)] = changed;
  EXPECT_TRUE(insertUntilFull(writer)) << "the disk never answered full";
  const int begin = writer.Status("op 19");
  EXPECT_TRUE(begin == BtrStatus::Success || begin == BtrStatus::DiskFull) << begin;
  if (begin == BtrStatus::Success) {
    // Kept in memory until End, which finds no room and keeps nothing.
    const int insert = writer.Status("write 2 " + RecordText(++next, "in a transaction"));
    EXPECT_TRUE(insert == BtrStatus::Success || insert == BtrStatus::DiskFull) << insert;
    const int end = writer.Status("op 20");
    if (insert == BtrStatus::Success) EXPECT_EQ(end, BtrStatus::DiskFull);
    EXPECT_NE(end, kNoAnswer);
  }
  EXPECT_EQ(reader.Status("op 5 " + KeyOf(3)), 0);

  // Room again: the same programs go on writing.
  disk.Free();
  const std::string again = RecordText(++next, "after room was freed");
  ASSERT_EQ(writer.Status("write 2 " + again), 0);
  done[again.substr(0, 8)] = again;
  EXPECT_EQ(reader.Status("op 205 " + KeyOf(2)), 0);

  // Full once more, and both programs die as a crash ends them: the next
  // program on the full disk finds the file as they left it, with SQLite's
  // WAL and its index to rebuild.
  ASSERT_TRUE(disk.Fill());
  EXPECT_TRUE(insertUntilFull(writer));
  writer.Kill();
  reader.Kill();
  {
    Child another;
    const int open = another.Status("open " + path);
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
    Child later;
    ASSERT_EQ(later.Status("open " + path), 0);
    EXPECT_EQ(later.Status("op 205 " + KeyOf(1)), 0);
    EXPECT_EQ(later.Status("write 3 " + RecordText(1, "later")), 0);
    done[KeyOf(1)] = RecordText(1, "later");
    const std::string last = RecordText(++next, "last");
    EXPECT_EQ(later.Status("write 2 " + last), 0);
    done[last.substr(0, 8)] = last;
    EXPECT_TRUE(EndedNormally(later.Quit()));
  }
  std::map<std::string, std::string> inFile;
  for (const std::string& record : AllRecords(path)) inFile[record.substr(0, 8)] = record;
  for (const auto& [key, text] : done) {
    ASSERT_TRUE(inFile.count(key)) << key << " was done but is not in the file";
    EXPECT_EQ(inFile[key].substr(0, text.size()), text);
    EXPECT_EQ(inFile[key].find_first_not_of(' ', text.size()), std::string::npos);
  }
  EXPECT_TRUE(Verifies(path));
}

}  // namespace
}  // namespace brq::test
