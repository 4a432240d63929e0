// What a record file keeps beside its records: the counts that let Stat cost
// the same at any size, ids that are never given out twice, and writes that
// touch only the pages they change. Files made before the counts still open.
#include <sqlite3.h>

#include <map>
#include <memory>
#include <random>

#include "engine_support.h"

namespace brq::test {
namespace {

// SQL straight on the file, as a test's own view of what is stored.
std::vector<std::int64_t> Ids(const std::string& path) {
  sqlite3* db = nullptr;
  std::vector<std::int64_t> ids;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT id FROM rec ORDER BY id", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return ids;
}

void Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

std::uintmax_t WalSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path + "-wal", ec);
  return ec ? 0 : size;
}

class EngineStorage : public OnBothHomes {};
BRQ_ON_BOTH_HOMES(EngineStorage);

TEST_P(EngineStorage, StatCountsRecordsAndKeysThroughEveryChange) {
  DriveTree tree;
  for (bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates ? "duplicates" : "unique keys");
    const std::string name = duplicates ? "DUP.BTR" : "UNIQUE.BTR";
    const std::string path = tree.Create(name, 12, 2, duplicates);
    Channel ch;
    ASSERT_EQ(ch.Open(DriveTree::Logical(name)), 0);
    std::multimap<std::string, int> model;  // key -> how many were written with it
    auto expected = [&] {
      Counts c;
      c.records = static_cast<std::uint32_t>(model.size());
      for (auto it = model.begin(); it != model.end(); it = model.upper_bound(it->first)) ++c.keys;
      return c;
    };
    std::mt19937 rng(7);
    int serial = 0;
    for (int step = 0; step < 600; ++step) {
      const std::string key = {static_cast<char>('A' + rng() % 6), static_cast<char>('A' + rng() % 4)};
      const std::string record = key + " " + std::to_string(++serial);
      const bool inTransaction = step % 50 == 49;  // now and then the same inside an aborted transaction
      if (inTransaction) {
        ASSERT_EQ(ch.Plain(BtrOp::BeginTransaction), 0);
      }
      const auto before = expected();
      switch (rng() % 4) {
        case 0:
        case 1: {
          const int st = ch.Write(BtrOp::Insert, record);
          if (st == 0) model.emplace(key, serial);
          else ASSERT_EQ(st, BtrStatus::DuplicateKey);
          break;
        }
        case 2: {  // update the first record of a key, to another key or the same
          const std::string other = rng() % 2 ? key : std::string{static_cast<char>('A' + rng() % 6), 'A'};
          if (ch.Op(BtrOp::GetEqual, key) != 0) break;
          const int st = ch.Write(BtrOp::Update, other + " " + std::to_string(serial));
          if (st == 0) {
            model.erase(model.find(key));
            model.emplace(other, serial);
          } else {
            ASSERT_EQ(st, BtrStatus::DuplicateKey);
          }
          break;
        }
        default:
          if (ch.Op(BtrOp::GetEqual, key) != 0) break;
          ASSERT_EQ(ch.Op(BtrOp::Delete), 0);
          model.erase(model.find(key));
      }
      if (inTransaction) {
        ASSERT_EQ(ch.Plain(BtrOp::AbortTransaction), 0);
        model.clear();
        for (const auto& r : AllRecords(path)) model.emplace(r.substr(0, 2), 0);
        ASSERT_EQ(expected(), before);
      }
      ASSERT_EQ(StatOf(ch), expected()) << "step " << step;
    }
    EXPECT_GT(model.size(), 10u);
    EXPECT_TRUE(Verifies(path));
  }
}

// Programs inserting records of the same keys into a file with duplicates,
// all at once and in the same order, so that the first records of a key
// often meet: Stat then counts every record and every key once (the server
// once counted a key twice when two of its first records came together).
TEST_P(EngineStorage, StatAfterConcurrentInsertsOfTheSameKeysCountsEachKeyOnce) {
  DriveTree tree;
  const std::string path = tree.Create("SAME.BTR", 12, 4, true);
  constexpr int kPrograms = 4, kEach = 40;
  std::vector<std::unique_ptr<Child>> programs;
  for (int i = 0; i < kPrograms; ++i) {
    const std::vector<std::string> args = {"inserter", path, "P" + std::to_string(i), std::to_string(kEach)};
    programs.push_back(std::make_unique<Child>(args));
    ASSERT_EQ(programs.back()->ReadLine(), "ready");
  }
  for (auto& p : programs) p->Send("go");
  for (auto& p : programs) EXPECT_EQ(p->ReadLine(), "inserted " + std::to_string(kEach));
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("SAME.BTR")), 0);
  EXPECT_EQ(StatOf(ch), (Counts{kPrograms * kEach, kEach}));
  ASSERT_EQ(ch.Write(BtrOp::Insert, "NEXT"), 0);
  EXPECT_EQ(StatOf(ch), (Counts{kPrograms * kEach + 1, kEach + 1}));
  EXPECT_TRUE(Verifies(path));
}

TEST(EngineStorage, IdsAreNeverGivenOutTwice) {
  DriveTree tree;
  const std::string path = tree.Create("IDS.BTR", 10, 2);
  std::int64_t highest = 0;
  for (int round = 0; round < 3; ++round) {
    Channel ch;
    ASSERT_EQ(ch.Open(DriveTree::Logical("IDS.BTR")), 0);
    ASSERT_EQ(ch.Write(BtrOp::Insert, "AA"), 0);
    ASSERT_EQ(ch.Write(BtrOp::Insert, "BB"), 0);
    const auto ids = Ids(path);
    ASSERT_FALSE(ids.empty());
    EXPECT_GT(ids.front(), highest) << "round " << round;
    highest = ids.back();
    // The newest record goes first, then the other: the next round's ids
    // must still be new.
    ASSERT_EQ(ch.Op(BtrOp::GetEqual, "BB"), 0);
    ASSERT_EQ(ch.Op(BtrOp::Delete), 0);
    ASSERT_EQ(ch.Op(BtrOp::GetEqual, "AA"), 0);
    ASSERT_EQ(ch.Op(BtrOp::Delete), 0);
    ASSERT_EQ(ch.Plain(BtrOp::Close), 0);
  }
  EXPECT_TRUE(Verifies(path));
}

// A write adds to the WAL only the pages it changes: the record's page, the
// key index's page when a key comes or goes, the counts' page on a delete and
// when a duplicate comes or goes.
TEST(EngineStorage, EachWriteWritesOnlyThePagesItChanges) {
  DriveTree tree;
  constexpr std::uintmax_t kFrame = kPageSize + 24;
  for (bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates ? "duplicates" : "unique keys");
    const std::string name = duplicates ? "DUP.BTR" : "UNIQUE.BTR";
    const std::string path = tree.Create(name, 20, 4, duplicates);
    Channel ch;
    ASSERT_EQ(ch.Open(DriveTree::Logical(name)), 0);
    for (const char* r : {"AAAA first", "BBBB second", "CCCC third"}) ASSERT_EQ(ch.Write(BtrOp::Insert, r), 0);
    auto frames = [&](const std::function<void()>& write) {
      const auto before = WalSize(path);
      write();
      const auto grown = WalSize(path) - before;
      EXPECT_EQ(grown % kFrame, 0u);
      return grown / kFrame;
    };
    EXPECT_EQ(frames([&] { ASSERT_EQ(ch.Write(BtrOp::Insert, "DDDD fourth"), 0); }), 2u) << "insert";
    ASSERT_EQ(ch.Op(BtrOp::GetEqual + BtrOp::SingleLockNoWait, "BBBB"), 0);
    EXPECT_EQ(frames([&] { ASSERT_EQ(ch.Write(BtrOp::Update, "BBBB changed"), 0); }), 1u) << "update, same key";
    ASSERT_EQ(ch.Op(BtrOp::GetEqual, "BBBB"), 0);
    EXPECT_EQ(frames([&] { ASSERT_EQ(ch.Write(BtrOp::Update, "EEEE new key"), 0); }), 2u) << "update, new key";
    ASSERT_EQ(ch.Op(BtrOp::GetEqual, "CCCC"), 0);
    EXPECT_EQ(frames([&] { ASSERT_EQ(ch.Op(BtrOp::Delete), 0); }), 3u) << "delete";
    if (duplicates) {
      EXPECT_EQ(frames([&] { ASSERT_EQ(ch.Write(BtrOp::Insert, "AAAA again"), 0); }), 3u) << "insert, duplicate";
    }
    EXPECT_TRUE(Verifies(path));
  }
}

// A record file as the engine made them before it kept counts: the same
// description without them, ids from AUTOINCREMENT.
void MakeOldFile(const std::string& path, bool duplicates) {
  std::filesystem::remove(path);
  Exec(path, std::string("PRAGMA page_size=4096; PRAGMA application_id=") + std::to_string(0x42525131) +
                 "; PRAGMA journal_mode=WAL;"
                 "CREATE TABLE meta(record_length INTEGER NOT NULL, key_length INTEGER NOT NULL,"
                 " duplicates INTEGER NOT NULL);"
                 "INSERT INTO meta VALUES(10, 2, " + (duplicates ? "1" : "0") + ");"
                 "CREATE TABLE rec(id INTEGER PRIMARY KEY AUTOINCREMENT, k BLOB NOT NULL,"
                 " data BLOB NOT NULL, ver INTEGER NOT NULL);" +
                 (duplicates ? "CREATE INDEX" : "CREATE UNIQUE INDEX") + " rec_k ON rec(k);");
  for (const char* r : {"AA 1      ", "BB 2      ", "CC 3      ", duplicates ? "AA 4      " : "DD 4      ",
                        "ZZ 5      "}) {
    Exec(path, std::string("INSERT INTO rec(k, data, ver) VALUES(CAST('") + std::string(r, 2) +
                   "' AS BLOB), CAST('" + r + "' AS BLOB), 1)");
  }
  Exec(path, "DELETE FROM rec WHERE k = CAST('ZZ' AS BLOB)");  // the highest id is gone
}

TEST(EngineStorage, AFileMadeBeforeTheCountsOpensAndGetsThem) {
  DriveTree tree;
  for (bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates ? "duplicates" : "unique keys");
    const std::string path = tree.Real("OLD.BTR");
    MakeOldFile(path, duplicates);
    const Counts four = {4, duplicates ? 3u : 4u};
    {
      // Read-only: counted as it is, the file left as it was.
      Channel ro;
      ASSERT_EQ(ro.Open(DriveTree::Logical("OLD.BTR"), -2), 0);
      EXPECT_EQ(StatOf(ro), four);
      ASSERT_EQ(ro.Plain(BtrOp::Close), 0);
    }
    Channel ch;
    ASSERT_EQ(ch.Open(DriveTree::Logical("OLD.BTR")), 0);
    EXPECT_EQ(StatOf(ch), four);
    ASSERT_EQ(ch.Write(BtrOp::Insert, "EE 6"), 0);
    EXPECT_EQ(Ids(path).back(), 6) << "the deleted record's id stays given out";
    ASSERT_EQ(ch.Op(BtrOp::GetEqual, "AA"), 0);
    ASSERT_EQ(ch.Op(BtrOp::Delete), 0);
    EXPECT_EQ(StatOf(ch), (Counts{4, duplicates ? 4u : 4u}));
    ASSERT_EQ(ch.Plain(BtrOp::Close), 0);
    EXPECT_TRUE(Verifies(path));
    Channel again;
    ASSERT_EQ(again.Open(DriveTree::Logical("OLD.BTR"), -2), 0);
    EXPECT_EQ(StatOf(again), (Counts{4, 4}));
    RecordFileInfo info;
    std::string error;
    ASSERT_TRUE(ReadRecordFileInfo(path, info, error)) << error;
    EXPECT_EQ(info.records, 4u);
    ASSERT_EQ(again.Plain(BtrOp::Close), 0);
  }
}

TEST(EngineStorage, VerifyFindsCountsThatDoNotMatchTheRecords) {
  DriveTree tree;
  const std::string path = tree.Create("V.BTR", 10, 2, true);
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("V.BTR")), 0);
  for (const char* r : {"AA 1", "AA 2", "BB 3"}) ASSERT_EQ(ch.Write(BtrOp::Insert, r), 0);
  ASSERT_TRUE(Verifies(path));
  Exec(path, "UPDATE meta SET deleted = deleted + 1, dupes = 0");
  std::vector<std::string> problems;
  std::string error;
  ASSERT_TRUE(VerifyRecordFile(path, problems, error)) << error;
  EXPECT_EQ(problems, (std::vector<std::string>{"records: the file says 2, there are 3",
                                                "duplicate keys: the file says 0, there are 1"}));
}

}  // namespace
}  // namespace brq::test
