// What a killed program leaves: every write it was told was done, no part of
// an unfinished transaction, and a file that verifies.
#include "engine_support.h"

namespace brq::test {
namespace {

// The fixture adds nothing to OnBothHomes; BRQ_ON_BOTH_HOMES instantiates the TEST_P tests below
// for each of its parameters.
class EngineDurability : public OnBothHomes {};
BRQ_ON_BOTH_HOMES(EngineDurability);

TEST_P(EngineDurability, WritesReportedDoneSurviveRepeatedSigkill) {
  DriveTree tree;
  const std::string path = tree.Create("DUR.BTR", 20, 8);
  {
    Channel ch;
    ASSERT_EQ(ch.Open(DriveTree::Logical("DUR.BTR")), 0);
    ASSERT_EQ(ch.Write(BtrOp::Insert, "COUNTER 00000000"), 0);
  }
  std::vector<long> reported;
  long lastCounter = -1;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // Each round's writer numbers from its own range, so the keys of different rounds never meet:
    // round 3 starts at 300000, whose key reads 00300000.
    const long first = round * 100000L;
    Child writer({"writer", path, std::to_string(first)});
    // Let it get a few writes done (more each round), then kill it mid-stream.
    const int wanted = 1 + round % 7;
    for (int i = 0; i < wanted; ++i) {
      const std::string line = writer.ReadLine();
      // A line that does not start with "done " means the writer failed before the kill.
      ASSERT_EQ(line.rfind("done ", 0), 0u) << "writer stopped: '" << line << "'";
      reported.push_back(std::stol(line.substr(5)));
    }
    lastCounter = reported.back();
    // The writer may have done more after its last reported line, so only the reported writes are
    // checked.
    writer.Kill();
  }
  EXPECT_TRUE(Verifies(path));
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("DUR.BTR")), 0);
  for (long i : reported) {
    char key[16];
    std::snprintf(key, sizeof key, "%08ld", i);
    ASSERT_EQ(ch.Op(BtrOp::GetEqual, key), 0) << key;
    EXPECT_EQ(ch.Record().substr(8, 8), "-written");
  }
  ASSERT_EQ(ch.Op(BtrOp::GetEqual, "COUNTER"), 0);
  // The killed writer may have gone past its last reported number, so the counter may be higher
  // than lastCounter but never lower.
  EXPECT_GE(std::stol(ch.Record().substr(8)), lastCounter);
  // The file takes new writes and locks after all that.
  ASSERT_EQ(ch.Op(BtrOp::GetEqual + BtrOp::SingleLockNoWait, "COUNTER"), 0);
  EXPECT_EQ(ch.Write(BtrOp::Update, "COUNTER 99999999"), 0);
}

TEST_P(EngineDurability, AProcessKilledInsideATransactionLeavesNothingOfIt) {
  DriveTree tree;
  const std::string path = tree.Create("TXN.BTR", 20, 4);
  {
    Channel ch;
    ASSERT_EQ(ch.Open(DriveTree::Logical("TXN.BTR")), 0);
    for (const char* r : {"AAAA one", "BBBB two"}) ASSERT_EQ(ch.Write(BtrOp::Insert, r), 0);
  }
  const auto before = AllRecords(path);
  Child child;
  // The child runs each command in turn, and the file is checked only after the kill, so nothing
  // it did may remain.
  ASSERT_EQ(child.Status("open " + path), 0);
  ASSERT_EQ(child.Status("op 19"), 0);
  ASSERT_EQ(child.Status("write 2 CCCC new"), 0);
  ASSERT_EQ(child.Status("op 205 AAAA"), 0);
  ASSERT_EQ(child.Status("write 3 AAAA changed"), 0);
  ASSERT_EQ(child.Status("op 5 BBBB"), 0);
  ASSERT_EQ(child.Status("op 4"), 0);
  child.Kill();
  // The records are as they were before the child started: none of its writes outlived it.
  EXPECT_EQ(AllRecords(path), before);
  EXPECT_TRUE(Verifies(path));
  EXPECT_TRUE(HeldLocks(path).empty());
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("TXN.BTR")), 0);
  // Locking and updating AAAA works, so nothing the killed child held is left in the way.
  ASSERT_EQ(ch.Op(BtrOp::GetEqual + BtrOp::SingleLockNoWait, "AAAA"), 0);
  EXPECT_EQ(ch.Write(BtrOp::Update, "AAAA later"), 0);
}

}  // namespace
}  // namespace brq::test
