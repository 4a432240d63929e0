// What only the record server has: a server that cannot be reached or
// refuses the connection, a database without files, and a connection the
// server ends while a program edits a record or holds a transaction open.
#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <utility>

#include "engine/serverfile.h"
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
// record read under its lock (its lock given back with it), an insert, an
// unlock and a Stat are each one round trip.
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
      {"stat", [&] { return StatOf(ch).records == 3 ? 0 : -1; }},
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

// What SQL answers, run with the setting given: the first value of its
// first row ("" when none), or "!" and the SQLSTATE when it fails.
std::string Ask(const std::string& setting, const std::string& sql) {
  PGconn* pg = PQconnectdb(setting.c_str());
  std::string answer = "!connection";
  if (PQstatus(pg) == CONNECTION_OK) {
    PGresult* r = PQexec(pg, sql.c_str());
    if (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK) {
      answer = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    } else {
      const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
      answer = std::string("!") + (code ? code : "failed");
    }
    PQclear(r);
  }
  PQfinish(pg);
  return answer;
}

// The programs' role, as `brqadmin create` leaves it (BRQ_PROGRAMS_ROLE
// names it): every program path works, every change to the catalog or to a
// record table's shape is refused.
TEST(EngineServer, TheProgramsRoleReadsAndWritesRecordsAndNothingElse) {
  DriveTree tree(Home::Server);
  const std::string role = "brq_prog_" + std::to_string(::getpid());
  PrivateRecordServer& server = PrivateRecordServer::Get();
  ASSERT_EQ(server.Exec(tree.database(), "DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role + " LOGIN"), "");
  // A role that is not there: nothing is made, and the message says why.
  ::setenv("BRQ_PROGRAMS_ROLE", (role + "_missing").c_str(), 1);
  std::string why;
  EXPECT_FALSE(CreateRecordFile(tree.Real("NONE.BTR"), 20, 4, false, why));
  EXPECT_NE(why.find(role + "_missing\" does not exist"), std::string::npos) << why;
  ::setenv("BRQ_PROGRAMS_ROLE", role.c_str(), 1);
  const std::string unique = tree.Create("RIGHTS.BTR", 20, 4), dup = tree.Create("DUPS.BTR", 20, 4, true);
  ::unsetenv("BRQ_PROGRAMS_ROLE");
  const std::string admin = ::brq::RecordServer(), asRole = admin + " user=" + role;
  SetRecordServer(asRole);
  {
    Channel a, b, d;
    ASSERT_EQ(a.Open(DriveTree::Logical("RIGHTS.BTR")), 0);
    ASSERT_EQ(b.Open(DriveTree::Logical("RIGHTS.BTR")), 0);
    ASSERT_EQ(d.Open(DriveTree::Logical("DUPS.BTR")), 0);
    ASSERT_EQ(a.Write(BtrOp::Insert, "AAAA one"), 0);
    ASSERT_EQ(a.Write(BtrOp::Insert, "CCCC two"), 0);
    ASSERT_EQ(a.Op(BtrOp::GetEqual + kLock, "AAAA"), 0);
    EXPECT_EQ(b.Op(BtrOp::GetEqual + kLock, "AAAA"), BtrStatus::RecordLocked);
    EXPECT_EQ(b.Op(BtrOp::GetFirst), 0);
    EXPECT_EQ(b.Op(BtrOp::StepNext), 0);
    ASSERT_EQ(a.Write(BtrOp::Update, "BBBB one"), 0);
    ASSERT_EQ(a.Op(BtrOp::GetGreater + kLock, "BBBB"), 0);
    ASSERT_EQ(a.Plain(BtrOp::Unlock), 0);
    ASSERT_EQ(a.Plain(BtrOp::BeginTransaction), 0);
    ASSERT_EQ(a.Op(BtrOp::GetEqual, "CCCC"), 0);
    ASSERT_EQ(a.Op(BtrOp::Delete), 0);
    ASSERT_EQ(a.Write(BtrOp::Insert, "DDDD three"), 0);
    ASSERT_EQ(a.Plain(BtrOp::EndTransaction), 0);
    ASSERT_EQ(a.Plain(BtrOp::BeginTransaction), 0);
    ASSERT_EQ(a.Write(BtrOp::Insert, "EEEE gone"), 0);
    ASSERT_EQ(a.Plain(BtrOp::AbortTransaction), 0);
    for (const char* r : {"XXXX 1", "XXXX 2", "YYYY 3"}) ASSERT_EQ(d.Write(BtrOp::Insert, r), 0);
    EXPECT_EQ(StatOf(b), (Counts{2, 2}));
    EXPECT_EQ(StatOf(d), (Counts{3, 2}));
    EXPECT_EQ(AllRecords(unique), (std::vector<std::string>{"BBBB one            ", "DDDD three          "}));
    std::string error;
    EXPECT_FALSE(CreateRecordFile(tree.Real("MINE.BTR"), 10, 2, false, error)) << "no files of its own";
  }
  PositionBlock none{};
  std::uint32_t len = 0;
  EngineCall(BtrOp::Reset, none, {}, len, {}, 0);
  SetRecordServer(admin);
  const std::string table = Ask(server.Setting(tree.database()),
                                "SELECT 'brq_rec_' || id FROM brq_file WHERE name = '/D/DAT/BRQ/RIGHTS.BTR'");
  const struct {
    const char* what;
    std::string sql;
  } refused[] = {
      {"change a file's description", "UPDATE brq_file SET record_length = 10"},
      {"add a file",
       "INSERT INTO brq_file(name, record_length, key_length, duplicates) VALUES('/D/X.BTR', 1, 1, false)"},
      {"remove a file", "DELETE FROM brq_file"},
      {"empty the catalog", "TRUNCATE brq_file"},
      {"change a record table", "ALTER TABLE " + table + " ADD COLUMN x integer"},
      {"drop a record table", "DROP TABLE " + table},
      {"empty a record table", "TRUNCATE " + table},
      {"drop the key index", "DROP INDEX " + table + "_k"},
      {"make a table", "CREATE TABLE mine(x integer)"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Ask(asRole, r.sql), "!42501");
  }
  EXPECT_EQ(Ask(asRole, "SELECT count(*) FROM brq_file"), "2") << "the catalog is read";
  EXPECT_TRUE(Verifies(unique));
  EXPECT_TRUE(Verifies(dup));
  EXPECT_EQ(AllRecords(unique).size(), 2u);
  EXPECT_EQ(server.Exec(tree.database(), "DROP OWNED BY " + role), "");
  EXPECT_EQ(server.Exec("postgres", "DROP ROLE " + role), "");
}

// A database made by the version that kept counts in the catalog, through
// triggers on every record table: its files open and count as they are, and
// the next file made there takes the triggers and the count columns away, so
// that no write pays for them any longer.
TEST(EngineServer, ADatabaseOfTheCountingVersionOpensAndLosesItsTriggers) {
  DriveTree tree(Home::Server);
  PrivateRecordServer& server = PrivateRecordServer::Get();
  ASSERT_EQ(server.Exec(tree.database(), R"sql(
CREATE TABLE brq_file(id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY, name text NOT NULL UNIQUE,
  record_length integer NOT NULL, key_length integer NOT NULL, duplicates boolean NOT NULL,
  records bigint NOT NULL DEFAULT 0, dupes bigint NOT NULL DEFAULT 0);
CREATE FUNCTION brq_counted() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
  UPDATE brq_file SET records = records + CASE TG_OP WHEN 'INSERT' THEN 1 WHEN 'DELETE' THEN -1 ELSE 0 END
  WHERE id = TG_ARGV[0]::integer;
  RETURN NULL;
END $f$;
INSERT INTO brq_file(name, record_length, key_length, duplicates) VALUES('/D/DAT/BRQ/OLD.BTR', 20, 4, true);
CREATE TABLE brq_rec_1(id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, k bytea NOT NULL, data bytea NOT NULL,
  ver bigint NOT NULL DEFAULT 1);
CREATE INDEX brq_rec_1_k ON brq_rec_1(k, id);
CREATE TRIGGER counted AFTER INSERT OR DELETE ON brq_rec_1 FOR EACH ROW EXECUTE FUNCTION brq_counted('1', 'dup');
)sql"),
            "");
  Channel old;
  ASSERT_EQ(old.Open(DriveTree::Logical("OLD.BTR")), 0);
  for (const char* r : {"AAAA 1", "AAAA 2", "BBBB 3"}) ASSERT_EQ(old.Write(BtrOp::Insert, r), 0);
  EXPECT_EQ(StatOf(old), (Counts{3, 2}));
  // The triggers, the function and the columns of the counts.
  auto leftOfTheCounts = [&] {
    return Ask(server.Setting(tree.database()),
               "SELECT (SELECT count(*) FROM pg_trigger WHERE tgrelid = 'brq_rec_1'::regclass)"
               " + (SELECT count(*) FROM pg_proc WHERE proname = 'brq_counted')"
               " + (SELECT count(*) FROM pg_attribute WHERE attrelid = 'brq_file'::regclass"
               "    AND attname IN ('records', 'dupes') AND NOT attisdropped)");
  };
  EXPECT_EQ(leftOfTheCounts(), "4");
  tree.Create("NEW.BTR", 10, 2);
  EXPECT_EQ(leftOfTheCounts(), "0");
  ASSERT_EQ(old.Write(BtrOp::Insert, "CCCC 4"), 0);
  ASSERT_EQ(old.Op(BtrOp::GetEqual, "AAAA"), 0);
  ASSERT_EQ(old.Op(BtrOp::Delete), 0);
  EXPECT_EQ(StatOf(old), (Counts{3, 3}));
  EXPECT_TRUE(Verifies(tree.Real("OLD.BTR")));
}

// A file copied to the server is made and filled in one transaction: while
// its records go in, no workstation finds it; a copy that stops, or whose
// check fails, leaves nothing behind, not even its name.
TEST(EngineServer, ACopiedFileIsSeenOnlyWhole) {
  DriveTree tree(Home::Server);
  RecordFileInfo shape;
  shape.recordLength = 10;
  shape.keyLength = 2;
  const std::vector<std::string> records = {"BB 1      ", "AA 2      ", "CC 3      "};
  auto seen = [](const std::string& name) {
    Channel ch;
    return ch.Open(DriveTree::Logical(name));
  };
  const struct {
    const char* name;
    bool stops;   // the source fails half-way
    bool checks;  // what the check says of the copy
  } cases[] = {{"WHOLE.BTR", false, true}, {"STOPS.BTR", true, true}, {"WRONG.BTR", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> walked;
    int seenWhileFilling = -1;
    std::string error;
    const bool made = server::CreateFilled(
        tree.Real(c.name), shape,
        [&](const server::RecordSink& put) {
          for (std::size_t i = 0; i < records.size(); ++i) {
            if (i == 1) {
              seenWhileFilling = seen(c.name);
              if (c.stops) return false;
            }
            if (!put(records[i])) return false;
          }
          return true;
        },
        [&](const server::RecordWalk& walk) {
          return walk([&](std::string_view r) { walked.emplace_back(r); }) && c.checks;
        },
        error);
    EXPECT_EQ(made, !c.stops && c.checks) << error;
    EXPECT_EQ(seenWhileFilling, BtrStatus::FileNotFound);
    EXPECT_EQ(seen(c.name), made ? 0 : BtrStatus::FileNotFound);
    if (!c.stops) EXPECT_EQ(walked, (std::vector<std::string>{records[1], records[0], records[2]})) << "in key order";
  }
  EXPECT_EQ(AllRecords(tree.Real("WHOLE.BTR")), (std::vector<std::string>{records[1], records[0], records[2]}));
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("WHOLE.BTR")), 0);
  ASSERT_EQ(ch.Op(BtrOp::StepNext), 0);
  EXPECT_EQ(ch.Record(), records[0]) << "in the order given";
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(ListServerRecordFiles(names, error)) << error;
  EXPECT_EQ(names, std::vector<std::string>{"/D/DAT/BRQ/WHOLE.BTR"});
  EXPECT_EQ(Ask(PrivateRecordServer::Get().Setting(tree.database()),
                "SELECT count(*) FROM pg_tables WHERE tablename LIKE 'brq_rec_%'"),
            "1");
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
