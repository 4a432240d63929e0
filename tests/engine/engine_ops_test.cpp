// Every operation's statuses, the buffers a failed call must leave alone,
// key order, Stat, and transactions within one process.
#include <sqlite3.h>

#include <functional>

#include "engine_support.h"

namespace brq::test {
namespace {

// Added to a read operation's code to ask for a single-record no-wait lock, as in GetEqual +
// kLock; on a write it is refused, as the "lock on a write" case shows.
constexpr std::uint16_t kLock = BtrOp::SingleLockNoWait;

// Each test starts on a new file through SetUp; the failures test calls Fresh again for each case,
// so every case gets its own file.
class EngineOps : public OnBothHomes {
 protected:
  void SetUp() override { Fresh("TEST.BTR"); }

  // A new file of three records, open on a_ and b_.
  void Fresh(const std::string& name) {
    // Kept so that later opens, such as the read-only handle of the failures test, reach the same
    // file.
    name_ = name;
    // Record length 20 and key length 4, as the first test reads back from the handle; path_ is
    // the real path that AllRecords and HeldLocks read.
    path_ = tree_.Create(name, 20, 4);
    // Fresh handles replace those of an earlier call before both are opened on the new file.
    a_ = Channel{};
    b_ = Channel{};
    ASSERT_EQ(a_.Open(DriveTree::Logical(name)), 0);
    ASSERT_EQ(b_.Open(DriveTree::Logical(name)), 0);
    for (const char* r : {"AAAA first", "BBBB second", "CCCC third"}) ASSERT_EQ(a_.Write(BtrOp::Insert, r), 0);
  }

  DriveTree tree_;
  std::string name_;
  std::string path_;
  Channel a_, b_;
};

TEST_P(EngineOps, SuccessfulOperationsReturnTheRecordKeyAndLength) {
  EXPECT_EQ(a_.recordLength, 20);
  EXPECT_EQ(a_.keyLength, 4);
  struct Case {
    std::uint16_t op;
    const char* key;
    const char* record;  // expected record head
  } cases[] = {
      {BtrOp::GetEqual, "BBBB", "BBBB second"},     {BtrOp::GetGreater, "AAAA", "BBBB second"},
      {BtrOp::GetGreater, "B", "BBBB second"},      {BtrOp::GetGreaterOrEqual, "BBBB", "BBBB second"},
      {BtrOp::GetLessThan, "BBBB", "AAAA first"},   {BtrOp::GetLessOrEqual, "BBBB", "BBBB second"},
      {BtrOp::GetLessThan, "ZZZZ", "CCCC third"},   {BtrOp::GetFirst, "", "AAAA first"},
      {BtrOp::GetLast, "", "CCCC third"},           {BtrOp::GetEqual + kLock, "CCCC", "CCCC third"},
      {BtrOp::GetGreater + kLock, "AAAA", "BBBB second"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + " " + c.key);
    ASSERT_EQ(b_.Op(c.op, c.key), 0);
    // The record comes back padded with blanks to the record length: "BBBB second" is 11 bytes,
    // followed by 9 blanks.
    EXPECT_EQ(b_.Record(), std::string(c.record).append(20 - std::strlen(c.record), ' '));
    EXPECT_EQ(b_.Key(), std::string(c.record, 4));
    EXPECT_EQ(b_.length, 20u);
    // The data buffer is longer than the record; the byte at index 20 must still be the blank it
    // held.
    EXPECT_EQ(b_.data[20], ' ') << "nothing written past the record";
  }
}

TEST_P(EngineOps, StepNextWalksInTheOrderRecordsWereWritten) {
  ASSERT_EQ(a_.Write(BtrOp::Insert, "0000 fourth"), 0);
  std::vector<std::string> seen;
  while (b_.Op(BtrOp::StepNext) == 0) seen.push_back(b_.Key());
  // "0000" sorts first but was inserted last, so it comes last: the walk does not follow key
  // order.
  EXPECT_EQ(seen, (std::vector<std::string>{"AAAA", "BBBB", "CCCC", "0000"}));
  EXPECT_EQ(b_.Op(BtrOp::StepNext), BtrStatus::EndOfFile);
  // Step Next goes on from a keyed read.
  ASSERT_EQ(b_.Op(BtrOp::GetEqual, "BBBB"), 0);
  ASSERT_EQ(b_.Op(BtrOp::StepNext), 0);
  EXPECT_EQ(b_.Key(), "CCCC");
}

TEST_P(EngineOps, InsertUpdateDeleteAreSeenByOtherHandles) {
  ASSERT_EQ(a_.Write(BtrOp::Insert, "DDDD new"), 0);
  EXPECT_EQ(a_.Key(), "DDDD") << "insert returns the key";
  ASSERT_EQ(b_.Op(BtrOp::GetEqual, "DDDD"), 0);
  // b_'s own read of DDDD makes it the current record that its update replaces.
  ASSERT_EQ(b_.Write(BtrOp::Update, "DDDD changed"), 0);
  ASSERT_EQ(a_.Op(BtrOp::GetEqual, "DDDD"), 0);
  EXPECT_EQ(a_.Record().substr(0, 12), "DDDD changed");
  ASSERT_EQ(a_.Op(BtrOp::Delete), 0);
  EXPECT_EQ(b_.Op(BtrOp::GetEqual, "DDDD"), BtrStatus::KeyNotFound);
  // An update may change the key; it must stay unique.
  ASSERT_EQ(a_.Op(BtrOp::GetEqual, "CCCC"), 0);
  // CCCC is current; rewriting it with the key BBBB would give two records that key, so the update
  // is refused.
  EXPECT_EQ(a_.Write(BtrOp::Update, "BBBB clash"), BtrStatus::DuplicateKey);
  ASSERT_EQ(a_.Write(BtrOp::Update, "EEEE moved"), 0);
  // The moved record, now EEEE, sorts last among AAAA, BBBB and EEEE.
  EXPECT_EQ(b_.Op(BtrOp::GetLast), 0);
  EXPECT_EQ(b_.Key(), "EEEE");
  EXPECT_TRUE(Verifies(path_));
}

// A call that fails must leave every buffer, the data length and the position
// block as they were.
TEST_P(EngineOps, FailuresGiveTheirStatusAndChangeNothing) {
  Channel ro;
  struct Case {
    const char* name;
    Channel* ch;
    std::function<void()> before;  // brings the handle into the state of the case
    std::uint16_t op;
    std::string key;
    std::uint32_t length;  // data length passed in
    // The key buffer length passed in; 4 is the file's key length, and 3 is too short.
    std::uint8_t keyLength;
    std::int8_t keyNumber;
    int expected;
  };
  auto readB = [&] { ASSERT_EQ(b_.Op(BtrOp::GetEqual, "BBBB"), 0); };
  // b_ reads BBBB, a_ then rewrites it, and b_'s buffer is given new content, so b_'s update or
  // delete meets a record changed since its read.
  auto otherUpdatesB = [&] {
    readB();
    ASSERT_EQ(a_.Op(BtrOp::GetEqual, "BBBB"), 0);
    ASSERT_EQ(a_.Write(BtrOp::Update, "BBBB by a"), 0);
    b_.SetRecord("BBBB by b");
  };
  // The BBBB that b_ read is deleted and a new record with the same key is inserted, so the key is
  // found but the record is another one.
  auto otherDeletesB = [&] {
    readB();
    ASSERT_EQ(a_.Op(BtrOp::GetEqual, "BBBB"), 0);
    ASSERT_EQ(a_.Op(BtrOp::Delete), 0);
    ASSERT_EQ(a_.Write(BtrOp::Insert, "BBBB again"), 0);
  };
  auto nothing = [] {};
  const Case cases[] = {
      {"get equal, no such key", &b_, nothing, BtrOp::GetEqual, "XXXX", 20, 4, 0, BtrStatus::KeyNotFound},
      {"locked get equal, no such key", &b_, nothing, BtrOp::GetEqual + kLock, "XXXX", 20, 4, 0, 4},
      {"get greater past the end", &b_, nothing, BtrOp::GetGreater, "CCCC", 20, 4, 0, BtrStatus::EndOfFile},
      {"get greater or equal past the end", &b_, nothing, BtrOp::GetGreaterOrEqual, "CCCD", 20, 4, 0, 9},
      {"get less than before the start", &b_, nothing, BtrOp::GetLessThan, "AAAA", 20, 4, 0, 9},
      {"get less or equal before the start", &b_, nothing, BtrOp::GetLessOrEqual, "AAA", 20, 4, 0, 9},
      {"step next past the end", &b_, [&] { ASSERT_EQ(b_.Op(BtrOp::GetEqual, "CCCC"), 0); }, BtrOp::StepNext,
       "", 20, 4, 0, 9},
      {"insert of a present key", &b_, [&] { b_.SetRecord("BBBB twice"); }, BtrOp::Insert, "", 20, 4, 0,
       BtrStatus::DuplicateKey},
      {"read into a short data buffer", &b_, nothing, BtrOp::GetEqual, "AAAA", 19, 4, 0,
       BtrStatus::DataBufferTooShort},
      {"insert shorter than the record", &b_, [&] { b_.SetRecord("DDDD"); }, BtrOp::Insert, "", 19, 4, 0, 22},
      {"insert longer than the record", &b_, [&] { b_.SetRecord("DDDD"); }, BtrOp::Insert, "", 21, 4, 0, 22},
      {"stat into a short buffer", &b_, nothing, BtrOp::Stat, "", 31, 4, 0, 22},
      {"read with a short key buffer", &b_, nothing, BtrOp::GetEqual, "AAA", 20, 3, 0,
       BtrStatus::KeyBufferTooShort},
      {"insert with a short key buffer", &b_, [&] { b_.SetRecord("DDDD"); }, BtrOp::Insert, "", 20, 3, 0, 21},
      {"update before any read", &b_, nothing, BtrOp::Update, "", 20, 4, 0, BtrStatus::NoCurrentRecord},
      {"delete before any read", &b_, nothing, BtrOp::Delete, "", 20, 4, 0, 8},
      {"update after the delete of the current record", &b_,
       [&] {
         ASSERT_EQ(b_.Op(BtrOp::GetEqual, "CCCC"), 0);
         ASSERT_EQ(b_.Op(BtrOp::Delete), 0);
       },
       BtrOp::Update, "", 20, 4, 0, 8},
      {"update of a record another handle changed", &b_, otherUpdatesB, BtrOp::Update, "", 20, 4, 0,
       BtrStatus::Conflict},
      {"delete of a record another handle changed", &b_, otherUpdatesB, BtrOp::Delete, "", 20, 4, 0, 80},
      {"update of a record another handle deleted", &b_, otherDeletesB, BtrOp::Update, "", 20, 4, 0, 80},
      {"key number 1", &b_, nothing, BtrOp::GetEqual, "AAAA", 20, 4, 1, BtrStatus::InvalidKeyNumber},
      {"unknown operation", &b_, nothing, 6, "AAAA", 20, 4, 0, BtrStatus::InvalidOperation},
      {"lock on a write", &b_, [&] { b_.SetRecord("DDDD"); }, BtrOp::Insert + kLock, "", 20, 4, 0, 1},
      {"end without begin", &b_, nothing, BtrOp::EndTransaction, "", 20, 4, 0, BtrStatus::NoTransaction},
      {"abort without begin", &b_, nothing, BtrOp::AbortTransaction, "", 20, 4, 0, 39},
      {"begin twice", &b_, [&] { ASSERT_EQ(b_.Plain(BtrOp::BeginTransaction), 0); }, BtrOp::BeginTransaction, "",
       20, 4, 0, BtrStatus::TransactionActive},
      {"insert on a read-only handle", &ro, [&] { ro.SetRecord("DDDD"); }, BtrOp::Insert, "", 20, 4, 0,
       BtrStatus::AccessDenied},
      {"block of a closed handle", &b_, [&] { ASSERT_EQ(b_.Plain(BtrOp::Close), 0); }, BtrOp::GetEqual, "AAAA", 20,
       4, 0, BtrStatus::FileNotOpen},
      {"block from before a reset", &b_, [&] { ASSERT_EQ(b_.Plain(BtrOp::Reset), 0); }, BtrOp::GetEqual, "AAAA", 20,
       4, 0, 3},
      {"block never opened", &b_, [&] { std::fill(b_.block.begin(), b_.block.end(), ' '); }, BtrOp::Stat, "", 32,
       4, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a fresh file and fresh handles.
    a_.Plain(BtrOp::Reset);
    // Each case gets its own file, named by its index in the table, e.g. "CASE5.BTR" for the
    // sixth, so no case sees another's records.
    Fresh("CASE" + std::to_string(&c - cases) + ".BTR");
    ro = Channel{};
    // Mode -2 opens for reading only, as the Open test shows.
    ASSERT_EQ(ro.Open(DriveTree::Logical(name_), -2), 0);
    c.before();
    Channel& ch = *c.ch;
    // The case's key goes into the key buffer before the buffers are copied for comparison.
    ch.SetKey(c.key);
    const auto block = ch.block;
    const auto data = ch.data;
    const auto key = ch.key;
    // A local copy, since BTRCALL takes the length by pointer and may write through it; it must
    // come back equal to what went in.
    std::uint32_t length = c.length;
    const auto recordsBefore = AllRecords(path_);
    // BTRCALL is called directly rather than through the Channel helpers, so the case's own
    // length, key length and key number reach the engine.
    EXPECT_EQ(BTRCALL(c.op, ch.block.data(), ch.data.data(), &length, ch.key.data(), c.keyLength, c.keyNumber),
              c.expected);
    EXPECT_EQ(ch.block, block);
    EXPECT_EQ(ch.data, data);
    EXPECT_EQ(ch.key, key);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(AllRecords(path_), recordsBefore);
  }
}

TEST(EngineOpen, StatusesOfOpen) {
  DriveTree tree;
  // A valid record file of record length 51 and key length 4.
  tree.Create("GOOD.BTR", 51, 4);
  {
    std::FILE* f = std::fopen(tree.Real("TEXT.BTR").c_str(), "w");
    std::fputs("not a record file\n", f);
    std::fclose(f);
  }
  // A folder named like a record file; it answers as OTHER.BTR does.
  std::filesystem::create_directory(tree.Real("DIR.BTR"));
  {
    // A valid SQLite database whose only table is t; it opens as SQLite but is refused just as the
    // folder is.
    sqlite3* db = nullptr;
    sqlite3_open(tree.Real("OTHER.BTR").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  // Logical names paired with the status Open must answer; a name without a drive, with "..", or
  // ending in a backslash answers 11, and an unknown drive answers FileNotFound like a missing
  // file.
  const struct {
    std::string logical;
    int expected;
  } cases[] = {
      {DriveTree::Logical("GOOD.BTR"), 0},
      {"D:\\DAT\\BRQ\\GOOD.BTR", 0},
      {DriveTree::Logical("MISSING.BTR"), BtrStatus::FileNotFound},
      {"Q:\\DAT\\BRQ\\GOOD.BTR", BtrStatus::FileNotFound},
      {DriveTree::Logical("TEXT.BTR"), BtrStatus::NotARecordFile},
      {DriveTree::Logical("OTHER.BTR"), 30},
      {DriveTree::Logical("DIR.BTR"), 30},
      {"", BtrStatus::InvalidFileName},
      {"GOOD.BTR", 11},
      {"D:\\DAT\\..\\BRQ\\GOOD.BTR", 11},
      {"D:\\DAT\\BRQ\\", 11},
      // 240 times Ä is 480 bytes once in UTF-8: more than Linux takes in a name.
      {"D:\\DAT\\BRQ\\" + std::string(240, '\xC4'), BtrStatus::InvalidFileName},
      {DriveTree::Logical("LOOP.BTR"), BtrStatus::FileNotFound},
      {"D:\\DAT\\BRQ\\LOOPDIR\\GOOD.BTR", BtrStatus::FileNotFound},
  };
  // The links are made after the table and before the opens: LOOP.BTR points at itself, and
  // LOOPDIR and LOOPDIR2 point at each other, so resolving them never ends and the open answers
  // FileNotFound.
  std::filesystem::create_symlink("LOOP.BTR", tree.Real("LOOP.BTR"));
  std::filesystem::create_symlink("LOOPDIR2", tree.Real("LOOPDIR"));
  std::filesystem::create_symlink("LOOPDIR", tree.Real("LOOPDIR2"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logical);
    Channel ch;
    EXPECT_EQ(ch.Open(c.logical), c.expected);
  }
  // The path ends at a NUL as well as at the key length.
  std::string name = "D:\\DAT\\BRQ\\GOOD.BTR";
  name.push_back('\0');
  name += "garbage";
  // The name is 19 bytes, a NUL and 7 more; key length 27 is passed, and the open still succeeds
  // on the first 19.
  PositionBlock block{};
  std::uint32_t len = 0;
  EXPECT_EQ(BTRCALL(BtrOp::Open, block.data(), nullptr, &len, name.data(), static_cast<std::uint8_t>(name.size()), 0),
            0);
  // Open leaves a lock file named after the record file with .lck added.
  EXPECT_TRUE(std::filesystem::exists(tree.Real("GOOD.BTR.lck")));
  // Open creates a missing lock file, with the record file's permissions, and
  // never a record file.
  std::filesystem::remove(tree.Real("GOOD.BTR.lck"));
  // The record file's mode is changed before the lock file is made again, so 0640 on the new lock
  // file can only come from the record file.
  std::filesystem::permissions(tree.Real("GOOD.BTR"), std::filesystem::perms(0640));
  Channel again;
  EXPECT_EQ(again.Open(DriveTree::Logical("GOOD.BTR")), 0);
  EXPECT_EQ(std::filesystem::status(tree.Real("GOOD.BTR.lck")).permissions(), std::filesystem::perms(0640));
  EXPECT_FALSE(std::filesystem::exists(tree.Real("MISSING.BTR")));
  // A lock file that is a symbolic link is not used.
  tree.Create("LINKED.BTR", 10, 2);
  std::filesystem::remove(tree.Real("LINKED.BTR.lck"));
  // The link points at a real lock file, GOOD.BTR's, so the refusal comes from its being a link
  // and not from a missing target.
  std::filesystem::create_symlink(tree.Real("GOOD.BTR.lck"), tree.Real("LINKED.BTR.lck"));
  Channel linked;
  EXPECT_EQ(linked.Open(DriveTree::Logical("LINKED.BTR")), BtrStatus::PermissionError);
  // Open mode -2 reads but does not write.
  Channel ro;
  ASSERT_EQ(ro.Open(DriveTree::Logical("GOOD.BTR"), -2), 0);
  EXPECT_EQ(ro.Op(BtrOp::GetFirst), BtrStatus::EndOfFile);
  EXPECT_EQ(ro.Write(BtrOp::Insert, "ABCD"), BtrStatus::AccessDenied);
  ASSERT_EQ(again.Write(BtrOp::Insert, "ABCD"), 0);
  EXPECT_EQ(ro.Op(BtrOp::GetFirst), 0);
}

// A copy on read-only media: the folder and the lock file cannot be written,
// and there may be no lock file at all. Read-only opens work; a read-write
// open is refused with 46, as for a file that may not be written.
TEST(EngineOpen, ReadOnlyFolderOpensForReading) {
  DriveTree tree;
  for (bool withLockFile : {true, false}) {
    SCOPED_TRACE(withLockFile ? "with a lock file" : "without a lock file");
    // Drive D maps to the D folder under the tree's root, so to the engine this folder is
    // D:\DAT\RO1 or D:\DAT\RO2.
    const std::string folder = tree.root() + "/D/DAT/RO" + (withLockFile ? "1" : "2");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/RO.BTR";
    std::string error;
    ASSERT_TRUE(CreateRecordFile(path, 20, 4, false, error)) << error;
    {
      Channel ch;
      ASSERT_EQ(ch.Open(std::string("D:\\DAT\\RO") + (withLockFile ? "1" : "2") + "\\RO.BTR"), 0);
      ASSERT_EQ(ch.Write(BtrOp::Insert, "AAAA on the disc"), 0);
      ASSERT_EQ(ch.Plain(BtrOp::Close), 0);
    }
    // With a lock file present it is made unwritable; without one it is removed, and the folder's
    // mode then keeps the engine from making a new one.
    if (withLockFile) {
      std::filesystem::permissions(path + ".lck", std::filesystem::perms(0444));
    } else {
      std::filesystem::remove(path + ".lck");
    }
    std::filesystem::permissions(path, std::filesystem::perms(0444));
    // Mode 0555 takes away the right to create files in the folder.
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    {
      Child child;
      ASSERT_EQ(child.Status("nocaps"), 0);
      EXPECT_EQ(child.Status("open " + path), BtrStatus::AccessDenied) << "read-write";
      ASSERT_EQ(child.Status("readonly " + path), 0);
      EXPECT_EQ(child.Status("op " + std::to_string(BtrOp::GetFirst)), 0);
      // A locked read works on the read-only open, and Unlock answers 0 as well.
      EXPECT_EQ(child.Status("op " + std::to_string(BtrOp::GetEqual + kLock) + " AAAA"), 0);
      EXPECT_EQ(child.Status("op " + std::to_string(BtrOp::Unlock)), 0);
      EXPECT_EQ(child.Status("write " + std::to_string(BtrOp::Insert) + " BBBB"), BtrStatus::AccessDenied);
      EXPECT_EQ(child.Status("op " + std::to_string(BtrOp::GetLast)), 0);
    }
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    // The read-only opens left no SQLite shared-memory file beside the record file.
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
    EXPECT_EQ(AllRecords(path), std::vector<std::string>{"AAAA on the disc    "});
  }
}

class EngineStat : public OnBothHomes {};
BRQ_ON_BOTH_HOMES(EngineStat);

TEST_P(EngineStat, GivesRecordLengthPageSizeAndKeyLength) {
  DriveTree tree;
  // Record length 42 and key length 16; the last argument allows duplicate keys, as the duplicates
  // flag read below shows.
  tree.Create("SYS-LOGG.BTR", 42, 16, true);
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("SYS-LOGG.BTR")), 0);
  ASSERT_EQ(ch.Write(BtrOp::Insert, "ABCD"), 0);
  // The second insert of the same key succeeds because duplicates are allowed.
  ASSERT_EQ(ch.Write(BtrOp::Insert, "ABCD"), 0);
  // Filled with 0xEE so that any byte written past the 32 asked for shows up.
  std::vector<std::uint8_t> stat(48, 0xEE);
  std::vector<std::uint8_t> key(255, ' ');
  // Asks for 32 bytes; a length of 31 answers 22 in the failures test.
  std::uint32_t len = 32;
  ASSERT_EQ(BTRCALL(BtrOp::Stat, ch.block.data(), stat.data(), &len, key.data(), 255, 0), 0);
  EXPECT_EQ(len, 32u);
  // Two-byte fields, low byte first: bytes 0 and 1 hold the record length, 2 and 3 the page size,
  // and 18 and 19 the key length.
  EXPECT_EQ(stat[0] | (stat[1] << 8), 42);
  EXPECT_EQ(stat[2] | (stat[3] << 8), 4096);
  EXPECT_EQ(stat[18] | (stat[19] << 8), 16);
  EXPECT_EQ(stat[6], 2) << "record count";
  EXPECT_EQ(stat[20] & 1, 1) << "duplicates allowed";
  EXPECT_EQ(stat[32], 0xEE) << "nothing past 32 bytes";
  // The 255-byte key buffer stays all blanks: Stat writes nothing to it.
  EXPECT_EQ(key, std::vector<std::uint8_t>(255, ' '));
}

class EngineKeys : public OnBothHomes {};
BRQ_ON_BOTH_HOMES(EngineKeys);

TEST_P(EngineKeys, OrderIsByteOrderOfWindows1252) {
  DriveTree tree;
  tree.Create("KEYS.BTR", 8, 1);
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("KEYS.BTR")), 0);
  // blank, digits, upper and lower letters, then Ä Å Ö ö as Windows-1252 bytes.
  const std::string sorted = std::string(" 09AZaz") + "\xC4\xC5\xD6\xF6";
  const std::string shuffled = std::string("\xD6") + "A \xF6" + "9\xC5Z\xC4" + "a0z";
  for (char c : shuffled) ASSERT_EQ(ch.Write(BtrOp::Insert, std::string(1, c)), 0);
  std::string forward;
  // Starting from the key of byte 0, each GetGreater begins from the key just read, until no
  // greater key answers 0.
  for (int st = ch.Op(BtrOp::GetGreaterOrEqual, std::string(1, '\0')); st == 0;
       st = ch.Op(BtrOp::GetGreater, ch.Key())) {
    forward += ch.Key();
  }
  // Ä (0xC4) coming after z (0x7A) shows that bytes compare as unsigned values.
  EXPECT_EQ(forward, sorted);
  std::string backward;
  // 0xFF is above every key, so the walk starts at ö (0xF6) and goes down.
  for (int st = ch.Op(BtrOp::GetLessThan, "\xFF"); st == 0; st = ch.Op(BtrOp::GetLessThan, ch.Key())) {
    backward += ch.Key();
  }
  EXPECT_EQ(backward, std::string(sorted.rbegin(), sorted.rend()));
}

TEST_P(EngineKeys, DuplicatesAreKeptInTheOrderTheyCame) {
  DriveTree tree;
  // Key length 2 with duplicates allowed; the records BB1, BB2 and BB3 share the key BB.
  tree.Create("DUP.BTR", 10, 2, true);
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("DUP.BTR")), 0);
  for (const char* r : {"BB1", "AA1", "BB2", "CC1", "BB3"}) ASSERT_EQ(ch.Write(BtrOp::Insert, r), 0);
  ASSERT_EQ(ch.Op(BtrOp::GetEqual, "BB"), 0);
  EXPECT_EQ(ch.Record().substr(0, 3), "BB1");
  // GetGreater skips every BB record, not just the current one.
  ASSERT_EQ(ch.Op(BtrOp::GetGreater, "BB"), 0);
  EXPECT_EQ(ch.Record().substr(0, 3), "CC1");
  ASSERT_EQ(ch.Op(BtrOp::GetLessThan, "CC"), 0);
  EXPECT_EQ(ch.Record().substr(0, 3), "BB3");
  EXPECT_EQ(AllRecords(tree.Real("DUP.BTR")).size(), 5u);
}

// Uses the same fixture and fresh TEST.BTR as EngineOps; the two macro lines instantiate both
// suites.
class EngineTransactions : public EngineOps {};
BRQ_ON_BOTH_HOMES(EngineOps);
BRQ_ON_BOTH_HOMES(EngineTransactions);

TEST_P(EngineTransactions, AbortLeavesNothingEndKeepsEverything) {
  const auto before = AllRecords(path_);
  // The same changes are made twice: first undone by Abort, then kept by End.
  auto change = [&] {
    ASSERT_EQ(a_.Plain(BtrOp::BeginTransaction), 0);
    ASSERT_EQ(a_.Write(BtrOp::Insert, "DDDD in transaction"), 0);
    // A locked read inside the transaction; b_'s refusal at the end of the lambda shows that the
    // lock is held.
    ASSERT_EQ(a_.Op(BtrOp::GetEqual + kLock, "AAAA"), 0);
    ASSERT_EQ(a_.Write(BtrOp::Update, "AAAA changed"), 0);
    ASSERT_EQ(a_.Op(BtrOp::GetEqual, "BBBB"), 0);
    ASSERT_EQ(a_.Op(BtrOp::Delete), 0);
    // Others see none of it yet, and cannot lock what it wrote.
    EXPECT_EQ(AllRecords(path_), before);
    EXPECT_EQ(b_.Op(BtrOp::GetEqual + kLock, "AAAA"), BtrStatus::RecordLocked);
  };
  change();
  ASSERT_EQ(a_.Plain(BtrOp::AbortTransaction), 0);
  EXPECT_EQ(AllRecords(path_), before);
  // After Abort the handle has no current record, so an update answers NoCurrentRecord.
  EXPECT_EQ(a_.Write(BtrOp::Update, "AAAA after abort"), BtrStatus::NoCurrentRecord);
  EXPECT_TRUE(HeldLocks(path_).empty());

  change();
  ASSERT_EQ(a_.Plain(BtrOp::EndTransaction), 0);
  // BBBB is deleted, AAAA changed and DDDD added; each is padded to 20 bytes ("DDDD in
  // transaction" is 19, plus one blank).
  const std::vector<std::string> after = {"AAAA changed        ", "CCCC third          ", "DDDD in transaction "};
  EXPECT_EQ(AllRecords(path_), after);
  EXPECT_TRUE(HeldLocks(path_).empty());
  EXPECT_EQ(b_.Op(BtrOp::GetEqual + kLock, "AAAA"), 0);
}

// On the local disk: an End that fails (here: the file size limit, as a full disk would) has
// undone the whole transaction: nothing of it is in the file, no transaction
// is open, none of its locks is held, and the handle goes on.
TEST_F(EngineTransactions, AFailedEndLeavesNoTransactionNoLocksAndNothingWritten) {
  const auto before = AllRecords(path_);
  // The transaction runs in a child process, so its file size limit applies only there.
  Child child;
  ASSERT_EQ(child.Status("open " + path_), 0);
  auto op = [&](std::uint16_t o, const std::string& arg = "") { return child.Status("op " + std::to_string(o) + " " + arg); };
  auto write = [&](std::uint16_t o, const std::string& rec) {
    return child.Status("write " + std::to_string(o) + " " + rec);
  };
  ASSERT_EQ(op(BtrOp::BeginTransaction), 0);
  ASSERT_EQ(op(BtrOp::GetEqual + kLock, "AAAA"), 0);
  ASSERT_EQ(write(BtrOp::Update, "AAAA changed"), 0);
  ASSERT_EQ(write(BtrOp::Insert, "DDDD in transaction"), 0);
  ASSERT_EQ(op(BtrOp::GetEqual + kLock, "BBBB"), 0);
  // Inside the transaction both locked reads hold, so AAAA and BBBB are locked at once.
  EXPECT_EQ(HeldLocks(path_).size(), 2u);
  // The commit must grow the WAL: it may not.
  ASSERT_EQ(child.Status("fsize " + std::to_string(std::filesystem::file_size(path_ + "-wal"))), 0);
  const int end = op(BtrOp::EndTransaction);
  // Either status is accepted for a commit that finds no room.
  EXPECT_TRUE(end == BtrStatus::IoError || end == BtrStatus::DiskFull) << end;
  // After the failed End there is no transaction left to abort or end.
  EXPECT_EQ(op(BtrOp::AbortTransaction), BtrStatus::NoTransaction);
  EXPECT_EQ(op(BtrOp::EndTransaction), BtrStatus::NoTransaction);
  EXPECT_TRUE(HeldLocks(path_).empty());
  EXPECT_EQ(b_.Op(BtrOp::GetEqual + kLock, "AAAA"), 0);
  EXPECT_EQ(b_.Op(BtrOp::GetEqual + kLock, "BBBB"), 0);
  ASSERT_EQ(b_.Plain(BtrOp::Unlock), 0);
  EXPECT_EQ(AllRecords(path_), before);
  EXPECT_EQ(write(BtrOp::Update, "BBBB changed"), BtrStatus::NoCurrentRecord) << "its current record is forgotten";

  // fsize -1 ends the limit, so the transaction below commits.
  ASSERT_EQ(child.Status("fsize -1"), 0);
  ASSERT_EQ(op(BtrOp::BeginTransaction), 0);
  ASSERT_EQ(write(BtrOp::Insert, "EEEE afterwards"), 0);
  ASSERT_EQ(op(BtrOp::EndTransaction), 0);
  EXPECT_EQ(AllRecords(path_).size(), before.size() + 1);
  EXPECT_TRUE(Verifies(path_));
}

// A write inside a transaction that fails for want of room (the file size
// limit, as a full disk) never lets later writes through on their own: the
// whole transaction comes to nothing, and End says so.
TEST(EngineTransactionRoom, AWriteThatFindsNoRoomLeavesNothingOfTheTransaction) {
  DriveTree tree;
  // Records of 4000 bytes, so each insert writes a lot and the limit is reached soon.
  const std::string path = tree.Create("BIG.BTR", 4000, 8);
  Child child;
  ASSERT_EQ(child.Status("open " + path), 0);
  std::error_code ec;
  // The WAL may not exist yet; a size that cannot be read counts as 0.
  const auto wal = std::filesystem::file_size(path + "-wal", ec);
  ASSERT_EQ(child.Status("fsize " + std::to_string(ec ? 0 : wal)), 0);
  ASSERT_EQ(child.Status("op " + std::to_string(BtrOp::BeginTransaction)), 0);
  int failed = 0, written = 0;
  // More than SQLite keeps in memory: it has to write pages before the end.
  while (written < 5000) {
    char rec[16];
    std::snprintf(rec, sizeof rec, "%08d", written);
    failed = child.Status("write " + std::to_string(BtrOp::Insert) + " " + rec);
    // The first insert that does not answer 0 ends the loop, leaving its status in failed.
    if (failed != 0) break;
    ++written;
  }
  EXPECT_TRUE(failed == BtrStatus::IoError || failed == BtrStatus::DiskFull) << failed << " after " << written;
  // After one failed write the transaction takes no more, not even a short record.
  EXPECT_NE(child.Status("write " + std::to_string(BtrOp::Insert) + " AFTERFAIL"), 0);
  const int end = child.Status("op " + std::to_string(BtrOp::EndTransaction));
  EXPECT_TRUE(end == BtrStatus::IoError || end == BtrStatus::DiskFull) << end;
  EXPECT_EQ(child.Status("op " + std::to_string(BtrOp::AbortTransaction)), BtrStatus::NoTransaction);
  EXPECT_TRUE(AllRecords(path).empty());
  EXPECT_TRUE(HeldLocks(path).empty());
  ASSERT_EQ(child.Status("fsize -1"), 0);
  // With the limit lifted and no transaction open, a single insert is written at once.
  EXPECT_EQ(child.Status("write " + std::to_string(BtrOp::Insert) + " LATER"), 0);
  EXPECT_EQ(AllRecords(path).size(), 1u);
}

// Locks taken inside a transaction end with it, done or undone; a lock taken
// before Begin stays.
TEST_P(EngineTransactions, LocksTakenInsideEndWithTheTransaction) {
  for (std::uint16_t end : {BtrOp::EndTransaction, BtrOp::AbortTransaction}) {
    SCOPED_TRACE(end);
    // This lock is taken before Begin in each round.
    ASSERT_EQ(a_.Op(BtrOp::GetEqual + kLock, "CCCC"), 0);
    ASSERT_EQ(a_.Plain(BtrOp::BeginTransaction), 0);
    ASSERT_EQ(a_.Op(BtrOp::GetEqual, "AAAA"), 0);
    EXPECT_EQ(b_.Op(BtrOp::GetEqual + kLock, "CCCC"), BtrStatus::RecordLocked);
    ASSERT_EQ(a_.Plain(end), 0);
    EXPECT_EQ(b_.Op(BtrOp::GetEqual + kLock, "CCCC"), BtrStatus::RecordLocked) << "taken before Begin";
    ASSERT_EQ(a_.Plain(BtrOp::BeginTransaction), 0);
    // This locked read moves a_'s lock from CCCC to BBBB, so once End releases BBBB no lock of a_
    // remains.
    ASSERT_EQ(a_.Op(BtrOp::GetEqual + kLock, "BBBB"), 0);
    ASSERT_EQ(a_.Plain(end), 0);
    EXPECT_EQ(b_.Op(BtrOp::GetEqual + kLock, "BBBB"), 0) << "taken inside";
    ASSERT_EQ(b_.Plain(BtrOp::Unlock), 0);
    EXPECT_TRUE(HeldLocks(path_).empty());
  }
}

TEST_P(EngineTransactions, CloseAndResetAbortAnOpenTransaction) {
  const auto before = AllRecords(path_);
  for (std::uint16_t end : {BtrOp::Close, BtrOp::Reset}) {
    SCOPED_TRACE(end);
    // Each way of ending the transaction gets a handle of its own.
    Channel t;
    ASSERT_EQ(t.Open(DriveTree::Logical("TEST.BTR")), 0);
    ASSERT_EQ(t.Plain(BtrOp::BeginTransaction), 0);
    ASSERT_EQ(t.Write(BtrOp::Insert, "DDDD lost"), 0);
    ASSERT_EQ(t.Plain(end), 0);
    EXPECT_EQ(AllRecords(path_), before);
  }
}

TEST_P(EngineTransactions, AWriterMeetsABusyFileAfterTheBusyTimeout) {
  // Only the opens of t and u run with the 50 ms timeout; it is back at 2000 ms before any write.
  SetEngineBusyTimeout(std::chrono::milliseconds(50));
  Channel t, u;
  ASSERT_EQ(t.Open(DriveTree::Logical("TEST.BTR")), 0);
  ASSERT_EQ(u.Open(DriveTree::Logical("TEST.BTR")), 0);
  SetEngineBusyTimeout(std::chrono::milliseconds(2000));
  // t's open transaction keeps the file busy for u.
  ASSERT_EQ(t.Plain(BtrOp::BeginTransaction), 0);
  EXPECT_EQ(u.Write(BtrOp::Insert, "DDDD"), BtrStatus::FileLocked);
  EXPECT_EQ(u.Plain(BtrOp::BeginTransaction), BtrStatus::FileLocked);
  ASSERT_EQ(u.Op(BtrOp::GetEqual, "AAAA"), 0) << "reads go on";
  // The Delete of AAAA, current after the read, is refused with FileLocked.
  EXPECT_EQ(u.Plain(BtrOp::Delete), BtrStatus::FileLocked);
  EXPECT_EQ(HeldLocks(path_), std::vector<std::int64_t>{}) << "the refused delete keeps no lock";
  ASSERT_EQ(t.Plain(BtrOp::EndTransaction), 0);
  EXPECT_EQ(u.Write(BtrOp::Insert, "DDDD"), 0);
  ASSERT_EQ(u.Op(BtrOp::GetEqual, "AAAA"), 0);
  EXPECT_EQ(u.Plain(BtrOp::Delete), 0);
}

}  // namespace
}  // namespace brq::test
