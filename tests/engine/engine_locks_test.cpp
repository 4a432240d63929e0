// Single-record no-wait locks: between two handles of one process, between
// processes, what releases them, and that they die with their process and
// are not handed to a program the holder starts.
#include <chrono>
#include <functional>
#include <memory>

#include "engine_support.h"

namespace brq::test {
namespace {

constexpr std::uint16_t kLock = BtrOp::SingleLockNoWait;
constexpr std::uint16_t kLockedGetEqual = BtrOp::GetEqual + kLock;

class EngineLocks : public OnBothHomes {
 protected:
  void SetUp() override {
    path_ = tree_.Create("LOCK.BTR", 20, 4);
    ASSERT_EQ(a_.Open(DriveTree::Logical("LOCK.BTR")), 0);
    ASSERT_EQ(b_.Open(DriveTree::Logical("LOCK.BTR")), 0);
    for (const char* r : {"AAAA first", "BBBB second", "CCCC third"}) ASSERT_EQ(a_.Write(BtrOp::Insert, r), 0);
  }

  DriveTree tree_;
  std::string path_;
  Channel a_, b_;
};
BRQ_ON_BOTH_HOMES(EngineLocks);

TEST_P(EngineLocks, ALockedRecordRefusesOtherHandlesLockedReadsAndWrites) {
  ASSERT_EQ(a_.Op(kLockedGetEqual, "AAAA"), 0);
  EXPECT_EQ(a_.Op(kLockedGetEqual, "AAAA"), 0) << "the holder may read it locked again";
  EXPECT_EQ(b_.Op(kLockedGetEqual, "AAAA"), BtrStatus::RecordLocked);
  EXPECT_EQ(b_.Op(BtrOp::GetLessThan + kLock, "BBBB"), 84);
  ASSERT_EQ(b_.Op(BtrOp::GetEqual, "AAAA"), 0) << "a plain read does not wait for a lock";
  EXPECT_EQ(b_.Write(BtrOp::Update, "AAAA by b"), 84);
  EXPECT_EQ(b_.Op(BtrOp::Delete), 84);
  ASSERT_EQ(a_.Op(BtrOp::GetEqual, "BBBB"), 0) << "a plain read does not release the lock";
  EXPECT_EQ(b_.Op(kLockedGetEqual, "AAAA"), 84);
  EXPECT_EQ(HeldLocks(path_), std::vector<std::int64_t>{1});
  EXPECT_EQ(AllRecords(path_)[0], "AAAA first          ");
}

TEST_P(EngineLocks, TheLockMovesWithASuccessfulLockedReadOnly) {
  ASSERT_EQ(a_.Op(kLockedGetEqual, "AAAA"), 0);
  ASSERT_EQ(b_.Op(kLockedGetEqual, "CCCC"), 0);
  // A refused locked read keeps the lock a handle had.
  EXPECT_EQ(a_.Op(kLockedGetEqual, "CCCC"), 84);
  EXPECT_EQ(b_.Op(kLockedGetEqual, "AAAA"), 84);
  // A successful one of another record moves it.
  ASSERT_EQ(a_.Op(BtrOp::GetGreater + kLock, "AAAA"), 0);
  EXPECT_EQ(a_.Key(), "BBBB");
  EXPECT_EQ(HeldLocks(path_), (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(b_.Op(kLockedGetEqual, "AAAA"), 0);
  EXPECT_EQ(HeldLocks(path_), (std::vector<std::int64_t>{1, 2}));
}

TEST_P(EngineLocks, ReleasedByUpdateDeleteUnlockCloseAndReset) {
  const struct {
    const char* name;
    std::function<void()> release;
  } cases[] = {
      {"update", [&] { ASSERT_EQ(a_.Write(BtrOp::Update, "AAAA updated"), 0); }},
      {"delete", [&] { ASSERT_EQ(a_.Op(BtrOp::Delete), 0); }},
      {"unlock", [&] { ASSERT_EQ(a_.Plain(BtrOp::Unlock), 0); }},
      {"close", [&] { ASSERT_EQ(a_.Plain(BtrOp::Close), 0); }},
      {"reset", [&] { ASSERT_EQ(a_.Plain(BtrOp::Reset), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    a_ = Channel{};
    b_ = Channel{};
    ASSERT_EQ(a_.Open(DriveTree::Logical("LOCK.BTR")), 0);
    ASSERT_EQ(b_.Open(DriveTree::Logical("LOCK.BTR")), 0);
    ASSERT_EQ(a_.Op(BtrOp::GetFirst + kLock), 0);
    const std::string key = a_.Key();
    ASSERT_EQ(b_.Op(kLockedGetEqual, key), 84);
    c.release();
    EXPECT_TRUE(HeldLocks(path_).empty());
    Channel check;
    ASSERT_EQ(check.Open(DriveTree::Logical("LOCK.BTR")), 0);
    const int st = check.Op(kLockedGetEqual, key);
    EXPECT_TRUE(st == 0 || (st == 4 && std::string(c.name) == "delete")) << st;
    a_.Plain(BtrOp::Reset);
  }
}

TEST_P(EngineLocks, BetweenProcesses) {
  Child other;
  ASSERT_EQ(other.Status("open " + path_), 0);
  ASSERT_EQ(other.Status("op 205 BBBB"), 0);
  EXPECT_EQ(a_.Op(kLockedGetEqual, "BBBB"), 84);
  ASSERT_EQ(a_.Op(BtrOp::GetEqual, "BBBB"), 0);
  EXPECT_EQ(a_.Write(BtrOp::Update, "BBBB by a"), 84);
  EXPECT_EQ(a_.Op(BtrOp::Delete), 84);
  ASSERT_EQ(other.Status("write 3 BBBB by other"), 0) << "the update releases it";
  ASSERT_EQ(a_.Op(kLockedGetEqual, "BBBB"), 0);
  EXPECT_EQ(a_.Record().substr(0, 13), "BBBB by other") << "a locked read gets the latest record";
  EXPECT_EQ(other.Status("op 205 BBBB"), 84);
  EXPECT_EQ(other.Status("op 5 BBBB"), 0);
  EXPECT_EQ(other.Status("write 3 BBBB again"), 84);
  ASSERT_EQ(a_.Plain(BtrOp::Unlock), 0);
  ASSERT_EQ(other.Status("op 205 BBBB"), 0);
  ASSERT_EQ(other.Status("op 28"), 0) << "reset";
  EXPECT_EQ(a_.Op(kLockedGetEqual, "BBBB"), 0);
}

TEST_P(EngineLocks, AKilledHolderFreesItsLockAtOnce) {
  Child holder;
  ASSERT_EQ(holder.Status("open " + path_), 0);
  ASSERT_EQ(holder.Status("op 205 CCCC"), 0);
  ASSERT_EQ(a_.Op(kLockedGetEqual, "CCCC"), 84);
  holder.Kill();
  EXPECT_EQ(a_.Op(kLockedGetEqual, "CCCC"), 0);
}

// Two workstations: whenever the holder is killed, the other program gets
// the lock at its very next try. 200 holders, eight at a time on eight
// records.
TEST_P(EngineLocks, AKilledHolderFreesItsLockAtTheNextTryEveryTime) {
  constexpr int kAtOnce = 8;
  std::vector<std::string> keys;
  for (int i = 0; i < kAtOnce; ++i) {
    keys.push_back("K00" + std::to_string(i));
    ASSERT_EQ(a_.Write(BtrOp::Insert, keys.back() + " record"), 0);
  }
  for (int round = 0; round < 200 / kAtOnce; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<Child>> holders;
    for (int i = 0; i < kAtOnce; ++i) holders.push_back(std::make_unique<Child>());
    for (int i = 0; i < kAtOnce; ++i) holders[i]->Send("open " + path_);
    for (int i = 0; i < kAtOnce; ++i) ASSERT_EQ(holders[i]->ReadLine(), "0");
    for (int i = 0; i < kAtOnce; ++i) holders[i]->Send("op 205 " + keys[i]);
    for (int i = 0; i < kAtOnce; ++i) ASSERT_EQ(holders[i]->ReadLine(), "0");
    for (int i = 0; i < kAtOnce; ++i) {
      ASSERT_EQ(a_.Op(kLockedGetEqual, keys[i]), BtrStatus::RecordLocked);
      holders[i]->Kill();
      ASSERT_EQ(a_.Op(kLockedGetEqual, keys[i]), 0);
      ASSERT_EQ(a_.Plain(BtrOp::Unlock), 0);
    }
  }
}

TEST_P(EngineLocks, AProgramStartedByTheHolderDoesNotInheritTheLock) {
  Child holder;
  ASSERT_EQ(holder.Status("open " + path_), 0);
  ASSERT_EQ(holder.Status("op 205 AAAA"), 0);
  holder.Send("spawn");
  // The started program shares the holder's stdin and stdout; it reports its
  // pid and how many lock files it has open.
  std::string spawned, idle;
  for (int i = 0; i < 2; ++i) {
    const std::string line = holder.ReadLine();
    (line.rfind("idle", 0) == 0 ? idle : spawned) = line;
  }
  ASSERT_EQ(spawned.rfind("spawned ", 0), 0u) << spawned;
  const pid_t started = std::stoi(spawned.substr(8));
  ASSERT_GT(started, 0);
  EXPECT_EQ(idle, "idle " + std::to_string(started) + " 0");
  ASSERT_EQ(a_.Op(kLockedGetEqual, "AAAA"), 84);
  holder.Kill();
  // The started program lives on; the lock died with its holder.
  EXPECT_EQ(::kill(started, 0), 0);
  EXPECT_EQ(a_.Op(kLockedGetEqual, "AAAA"), 0);
  ::kill(started, SIGKILL);
}

// Programs that each read a record locked and write it back changed, all at
// once: every locked read gets the record as the last writer left it (an
// update never meets 80), and no write is lost.
TEST_P(EngineLocks, ALockedReadGetsTheRecordAsTheLastWriterLeftIt) {
  ASSERT_EQ(a_.Write(BtrOp::Insert, "CNTR 00000000"), 0);
  constexpr int kPrograms = 3, kTimes = 60;
  std::vector<std::unique_ptr<Child>> programs;
  for (int i = 0; i < kPrograms; ++i) {
    programs.push_back(std::make_unique<Child>(std::vector<std::string>{"counter", path_, std::to_string(kTimes)}));
  }
  // This process takes part too, through its own handle; a lock that is
  // never given back (a program hung holding it) fails at kHangBound.
  const auto hung = std::chrono::steady_clock::now() + kHangBound;
  for (int i = 0; i < kTimes; ++i) {
    int st;
    while ((st = b_.Op(kLockedGetEqual, "CNTR")) == BtrStatus::RecordLocked) {
      ASSERT_LT(std::chrono::steady_clock::now(), hung) << "CNTR stayed locked, at " << i;
    }
    ASSERT_EQ(st, 0);
    const long n = std::stol(b_.Record().substr(5, 8));
    char rec[32];
    std::snprintf(rec, sizeof rec, "CNTR %08ld", n + 1);
    ASSERT_EQ(b_.Write(BtrOp::Update, rec), 0) << i;
  }
  for (auto& p : programs) EXPECT_EQ(p->ReadLine(), "counted " + std::to_string(kTimes));
  ASSERT_EQ(a_.Op(BtrOp::GetEqual, "CNTR"), 0);
  EXPECT_EQ(a_.Record().substr(0, 13), "CNTR " + std::string(8 - std::to_string((kPrograms + 1) * kTimes).size(), '0') +
                                           std::to_string((kPrograms + 1) * kTimes));
}

TEST_P(EngineLocks, AdminToolListsHeldLocks) {
  ASSERT_EQ(a_.Op(kLockedGetEqual, "BBBB"), 0);
  std::vector<HeldLock> locks;
  std::string error;
  ASSERT_TRUE(ListHeldLocks(path_, locks, error)) << error;
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0].recordId, 2);
  EXPECT_TRUE(locks[0].exists);
  EXPECT_EQ(locks[0].key, "BBBB");
}

}  // namespace
}  // namespace brq::test

namespace brq::test {
namespace {

TEST_P(EngineLocks, ResetNeedsNoPositionBlockAndEndsEverythingOfTheProcess) {
  ASSERT_EQ(a_.Op(kLockedGetEqual, "AAAA"), 0);
  ASSERT_EQ(b_.Plain(BtrOp::BeginTransaction), 0);
  ASSERT_EQ(b_.Write(BtrOp::Insert, "DDDD never"), 0);
  EXPECT_EQ(BTRCALL(BtrOp::Reset, nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
  EXPECT_TRUE(HeldLocks(path_).empty());
  EXPECT_EQ(AllRecords(path_).size(), 3u);
  EXPECT_EQ(a_.Op(BtrOp::GetEqual, "AAAA"), BtrStatus::FileNotOpen);
  EXPECT_EQ(b_.Plain(BtrOp::EndTransaction), BtrStatus::FileNotOpen);
  EXPECT_EQ(BTRCALL(BtrOp::Reset, nullptr, nullptr, nullptr, nullptr, 0, 0), 0) << "also with nothing open";
}

}  // namespace
}  // namespace brq::test
