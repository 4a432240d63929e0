// What only the record server has: a server that cannot be reached or
// refuses the connection, a database without files, and a connection the
// server ends while a program edits a record or holds a transaction open.
#include <functional>
#include <memory>

#include "engine_support.h"

namespace brq::test {
namespace {

constexpr std::uint16_t kLock = BtrOp::SingleLockNoWait;

std::string Op(std::uint16_t op, const std::string& arg = "") {
  return "op " + std::to_string(op) + (arg.empty() ? "" : " " + arg);
}
std::string Write(std::uint16_t op, const std::string& record) { return "write " + std::to_string(op) + " " + record; }

// Ends, from the server's side, the sessions of the program `pid` (its
// connections name it), and waits until they are gone.
void EndSessionsOf(const DriveTree& tree, pid_t pid) {
  EXPECT_EQ(PrivateRecordServer::Get().Exec(tree.database(),
                                     "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity"
                                     " WHERE application_name LIKE 'brq:" +
                                         std::to_string(pid) + ":%'"),
            "");
}

TEST(EngineServer, StatusesOfOpen) {
  DriveTree tree(Home::Server);
  Channel ch;
  // The database holds no files yet: not even the catalog.
  EXPECT_EQ(ch.Open(DriveTree::Logical("GOOD.BTR")), BtrStatus::FileNotFound);
  tree.Create("GOOD.BTR", 51, 4);
  const struct {
    std::string logical;
    int expected;
  } cases[] = {
      {DriveTree::Logical("GOOD.BTR"), 0},
      {"D:\\DAT\\BRQ\\GOOD.BTR", 0},
      {"d:\\DAT\\BRQ\\GOOD.BTR", 0},
      {DriveTree::Logical("MISSING.BTR"), BtrStatus::FileNotFound},
      {"Q:\\DAT\\BRQ\\GOOD.BTR", BtrStatus::FileNotFound},
      {"", BtrStatus::InvalidFileName},
      {"GOOD.BTR", 11},
      {"/D/DAT/BRQ/GOOD.BTR", 11},
      {"D:\\DAT\\..\\BRQ\\GOOD.BTR", 11},
      {"D:\\DAT\\BRQ\\", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logical);
    Channel one;
    EXPECT_EQ(one.Open(c.logical), c.expected);
  }
  // Open never makes a file, here or on the disk.
  std::string error;
  RecordFileInfo info;
  EXPECT_FALSE(ReadRecordFileInfo(tree.Real("MISSING.BTR"), info, error));
  EXPECT_FALSE(std::filesystem::exists(tree.root() + "/D/DAT/BRQ/GOOD.BTR"));
}

// A server that is not there, or will not have us: the status of an engine
// that is not started, at once and without a crash; the programs' own files
// stay reachable once the setting is back.
TEST(EngineServer, AnUnreachableOrRefusingServerAnswers20) {
  DriveTree tree(Home::Server);
  tree.Create("GOOD.BTR", 20, 4);
  const std::string good = PrivateRecordServer::Get().Setting(tree.database());
  const std::string settings[] = {
      "host=" + tree.root() + "/no-server-here dbname=x connect_timeout=2",
      good + " user=no_such_role",
      PrivateRecordServer::Get().Setting("no_such_database"),
  };
  for (const auto& setting : settings) {
    SCOPED_TRACE(setting);
    SetRecordServer(setting);
    Channel ch;
    EXPECT_EQ(ch.Open(DriveTree::Logical("GOOD.BTR")), BtrStatus::ServerGone);
  }
  SetRecordServer(good);
  Channel ch;
  EXPECT_EQ(ch.Open(DriveTree::Logical("GOOD.BTR")), 0);
}

// What a call costs over the network once its statements are prepared on
// the connection: a read, a locked read, the update or the delete of the
// record read under its lock (its lock given back with it), an insert and an
// unlock are each one round trip.
TEST(EngineServer, EachCallIsOneRoundTrip) {
  DriveTree tree(Home::Server);
  const std::string path = tree.Create("TRIPS.BTR", 20, 4);
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("TRIPS.BTR")), 0);
  for (const char* r : {"AAAA", "BBBB", "CCCC"}) ASSERT_EQ(ch.Write(BtrOp::Insert, r), 0);
  int inserted = 0;
  const struct {
    const char* what;
    std::function<int()> call;
  } calls[] = {
      {"get equal", [&] { return ch.Op(BtrOp::GetEqual, "BBBB"); }},
      {"get greater", [&] { return ch.Op(BtrOp::GetGreater, "AAAA"); }},
      {"get first", [&] { return ch.Op(BtrOp::GetFirst); }},
      {"step next", [&] { return ch.Op(BtrOp::StepNext); }},
      {"locked get equal", [&] { return ch.Op(BtrOp::GetEqual + kLock, "BBBB"); }},
      {"update of the locked record", [&] { return ch.Write(BtrOp::Update, "BBBB edited"); }},
      {"locked get greater", [&] { return ch.Op(BtrOp::GetGreater + kLock, "BBBB"); }},
      {"unlock", [&] { return ch.Plain(BtrOp::Unlock); }},
      {"insert", [&] { return ch.Write(BtrOp::Insert, "X" + std::to_string(100 + inserted++)); }},
      {"locked read of the record inserted",
       [&] { return ch.Op(BtrOp::GetEqual + kLock, "X" + std::to_string(99 + inserted)); }},
      {"its delete", [&] { return ch.Plain(BtrOp::Delete); }},
  };
  for (int pass = 0; pass < 2; ++pass) {  // the first prepares the statements
    for (const auto& c : calls) {
      SCOPED_TRACE(c.what);
      const std::uint64_t before = ServerExchanges();
      ASSERT_EQ(c.call(), 0);
      if (pass == 1) {
        EXPECT_EQ(ServerExchanges() - before, 1u);
      }
    }
  }
  EXPECT_TRUE(HeldLocks(path).empty());
  EXPECT_EQ(AllRecords(path).size(), 3u);
}

// The server ends a program's connection while its user edits a record:
// the program's update answers 20 and the record stays as it was; its lock
// is gone with the session, and the program's next call works again.
TEST(EngineServer, AConnectionEndedDuringAnEditLeavesTheRecordAsItWas) {
  DriveTree tree(Home::Server);
  const std::string path = tree.Create("EDIT.BTR", 20, 4);
  Channel a;
  ASSERT_EQ(a.Open(DriveTree::Logical("EDIT.BTR")), 0);
  ASSERT_EQ(a.Write(BtrOp::Insert, "AAAA as it was"), 0);
  const auto before = AllRecords(path);

  Child editor;
  ASSERT_EQ(editor.Status("open " + path), 0);
  ASSERT_EQ(editor.Status(Op(BtrOp::GetEqual + kLock, "AAAA")), 0);
  ASSERT_EQ(a.Op(BtrOp::GetEqual + kLock, "AAAA"), BtrStatus::RecordLocked);
  EndSessionsOf(tree, editor.pid());
  EXPECT_EQ(editor.Status(Write(BtrOp::Update, "AAAA edited")), BtrStatus::ServerGone);
  EXPECT_EQ(AllRecords(path), before);
  EXPECT_TRUE(HeldLocks(path).empty());
  ASSERT_EQ(a.Op(BtrOp::GetEqual + kLock, "AAAA"), 0) << "the lock went with the session";
  ASSERT_EQ(a.Plain(BtrOp::Unlock), 0);
  // The program goes on: its handle connects again.
  ASSERT_EQ(editor.Status(Op(BtrOp::GetEqual + kLock, "AAAA")), 0);
  EXPECT_EQ(editor.Status(Write(BtrOp::Update, "AAAA edited again")), 0);
  EXPECT_EQ(AllRecords(path), std::vector<std::string>{"AAAA edited again   "});
}

// ... and while it holds a transaction open: nothing of the transaction is
// written, End says so, and no transaction stays open.
TEST(EngineServer, AConnectionEndedInsideATransactionLeavesNothingOfIt) {
  DriveTree tree(Home::Server);
  const std::string path = tree.Create("TXN.BTR", 20, 4);
  {
    Channel a;
    ASSERT_EQ(a.Open(DriveTree::Logical("TXN.BTR")), 0);
    for (const char* r : {"AAAA one", "BBBB two"}) ASSERT_EQ(a.Write(BtrOp::Insert, r), 0);
  }
  const auto before = AllRecords(path);
  for (std::uint16_t end : {BtrOp::EndTransaction, BtrOp::AbortTransaction}) {
    SCOPED_TRACE(end);
    Child child;
    ASSERT_EQ(child.Status("open " + path), 0);
    ASSERT_EQ(child.Status(Op(BtrOp::BeginTransaction)), 0);
    ASSERT_EQ(child.Status(Write(BtrOp::Insert, "CCCC new")), 0);
    ASSERT_EQ(child.Status(Op(BtrOp::GetEqual + kLock, "AAAA")), 0);
    ASSERT_EQ(child.Status(Write(BtrOp::Update, "AAAA changed")), 0);
    EndSessionsOf(tree, child.pid());
    EXPECT_EQ(child.Status(Write(BtrOp::Insert, "DDDD later")), BtrStatus::ServerGone);
    EXPECT_EQ(child.Status(Op(end)), end == BtrOp::EndTransaction ? BtrStatus::ServerGone : 0);
    EXPECT_EQ(child.Status(Op(BtrOp::AbortTransaction)), BtrStatus::NoTransaction);
    EXPECT_EQ(AllRecords(path), before);
    EXPECT_TRUE(HeldLocks(path).empty());
    EXPECT_TRUE(Verifies(path));
    // A new transaction starts afresh.
    ASSERT_EQ(child.Status(Op(BtrOp::BeginTransaction)), 0);
    ASSERT_EQ(child.Status(Write(BtrOp::Insert, "EEEE kept")), 0);
    ASSERT_EQ(child.Status(Op(BtrOp::EndTransaction)), 0);
    ASSERT_EQ(child.Status(Op(BtrOp::GetEqual, "EEEE")), 0);
    ASSERT_EQ(child.Status(Op(BtrOp::Delete)), 0);
  }
}

// The programs' role needs the rights the README grants and no more: read
// and write records (and the file's counts), no table of its own.
TEST(EngineServer, TheProgramsRoleNeedsOnlyRightsOnTheRecords) {
  DriveTree tree(Home::Server);
  const std::string path = tree.Create("RIGHTS.BTR", 20, 4, true);
  const std::string role = "brq_prog_" + std::to_string(::getpid());
  ASSERT_EQ(PrivateRecordServer::Get().Exec(tree.database(), "DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role +
                                                           " LOGIN; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL"
                                                           " TABLES IN SCHEMA public TO " + role),
            "");
  const std::string admin = ::brq::RecordServer();
  SetRecordServer(admin + " user=" + role);
  {
    Channel a, b;
    ASSERT_EQ(a.Open(DriveTree::Logical("RIGHTS.BTR")), 0);
    ASSERT_EQ(b.Open(DriveTree::Logical("RIGHTS.BTR")), 0);
    ASSERT_EQ(a.Write(BtrOp::Insert, "AAAA one"), 0);
    ASSERT_EQ(a.Write(BtrOp::Insert, "AAAA two"), 0);
    ASSERT_EQ(a.Op(BtrOp::GetEqual + kLock, "AAAA"), 0);
    EXPECT_EQ(b.Op(BtrOp::GetEqual + kLock, "AAAA"), BtrStatus::RecordLocked);
    ASSERT_EQ(a.Write(BtrOp::Update, "BBBB one"), 0);
    ASSERT_EQ(a.Plain(BtrOp::BeginTransaction), 0);
    ASSERT_EQ(a.Op(BtrOp::GetEqual, "AAAA"), 0);
    ASSERT_EQ(a.Op(BtrOp::Delete), 0);
    ASSERT_EQ(a.Plain(BtrOp::EndTransaction), 0);
    std::vector<std::uint8_t> stat(32);
    std::uint32_t len = 32;
    ASSERT_EQ(BTRCALL(BtrOp::Stat, b.block.data(), stat.data(), &len, b.key.data(), 4, 0), 0);
    EXPECT_EQ(stat[6], 1);
    std::string error;
    EXPECT_FALSE(CreateRecordFile(tree.Real("MINE.BTR"), 10, 2, false, error)) << "no tables of its own";
  }
  PositionBlock none{};
  std::uint32_t len = 0;
  EngineCall(BtrOp::Reset, none, {}, len, {}, 0);
  SetRecordServer(admin);
  EXPECT_TRUE(Verifies(path));
  EXPECT_EQ(PrivateRecordServer::Get().Exec(tree.database(), "DROP OWNED BY " + role), "");
  EXPECT_EQ(PrivateRecordServer::Get().Exec("postgres", "DROP ROLE " + role), "");
}

// Four workstations: 20 000 locked read + update rounds from four programs
// on one record, all at once: none is lost. (On the local disk every update
// waits for its flush; the contention there is shown by
// EngineLocks.ALockedReadGetsTheRecordAsTheLastWriterLeftIt.)
TEST(EngineServer, ContendedLockedUpdatesFromFourProgramsLoseNone) {
  DriveTree tree(Home::Server);
  const std::string path = tree.Create("COUNT.BTR", 20, 4);
  Channel a;
  ASSERT_EQ(a.Open(DriveTree::Logical("COUNT.BTR")), 0);
  ASSERT_EQ(a.Write(BtrOp::Insert, "CNTR 00000000"), 0);
  constexpr int kPrograms = 4, kTimes = 5000;
  std::vector<std::unique_ptr<Child>> programs;
  for (int i = 0; i < kPrograms; ++i) {
    programs.push_back(std::make_unique<Child>(std::vector<std::string>{"counter", path, std::to_string(kTimes)}));
  }
  for (auto& p : programs) {
    // Each reports every 100 rounds, so a program that hangs is told from
    // one that is slow.
    std::string line;
    while ((line = p->ReadLine()).rfind("at ", 0) == 0) {
    }
    EXPECT_EQ(line, "counted " + std::to_string(kTimes));
  }
  ASSERT_EQ(a.Op(BtrOp::GetEqual, "CNTR"), 0);
  EXPECT_EQ(a.Record().substr(0, 13), "CNTR 00020000");
}

// The file's name on the server does not depend on the drive root: two
// workstations with their drives in different places share one file.
TEST(EngineServer, TwoDriveRootsShareOneFile) {
  DriveTree tree(Home::Server);
  tree.Create("SHARED.BTR", 20, 4);
  Channel a;
  ASSERT_EQ(a.Open(DriveTree::Logical("SHARED.BTR")), 0);
  ASSERT_EQ(a.Write(BtrOp::Insert, "AAAA from a"), 0);
  ::setenv("VENK_DRIVES", "/elsewhere", 1);
  Channel b;
  ASSERT_EQ(b.Open("D:\\DAT\\BRQ\\SHARED.BTR"), 0);
  ASSERT_EQ(b.Op(BtrOp::GetEqual, "AAAA"), 0);
  EXPECT_EQ(b.Record().substr(0, 11), "AAAA from a");
  ::setenv("VENK_DRIVES", tree.root().c_str(), 1);
}

}  // namespace
}  // namespace brq::test
