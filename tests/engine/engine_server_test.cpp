// What only the record server has: a server that cannot be reached or
// refuses the connection, a database without files, a connection the
// server ends while a program edits a record or holds a transaction open,
// statements the server refuses inside a transaction or for a lock's
// release, a server stopped under the programs, the holder of a lock whose
// program has ended, and the programs' role.
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>

#include "admin/drivewalk.h"
#include "admin/servercatalog.h"
#include "admin/serverfile.h"
#include "engine_support.h"

namespace brq::test {
namespace {

constexpr std::uint16_t kLock = BtrOp::SingleLockNoWait;

std::string Op(std::uint16_t op, const std::string& arg = "") {
  return "op " + std::to_string(op) + (arg.empty() ? "" : " " + arg);
}
std::string Write(std::uint16_t op, const std::string& record) { return "write " + std::to_string(op) + " " + record; }

// A login role of the programs' kind (not a superuser) with the rights on
// the files made so far; this process's engine works as it until the role
// is dropped again, however the test ends.
class ProgramsRole {
 public:
  explicit ProgramsRole(const DriveTree& tree, const std::string& options = "")
      : tree_(tree),
        name_("brq_t" + std::to_string(::getpid()) + "_" + std::to_string(++made_)),
        admin_(RecordServer()) {
    EXPECT_EQ(tree.server()->Exec("postgres", "CREATE ROLE " + name_ + " LOGIN " + options), "");
    EXPECT_EQ(tree.server()->Exec(tree.database(),
                                  "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + name_),
              "");
    SetRecordServer(admin_ + " user=" + name_);
  }
  ~ProgramsRole() {
    PositionBlock none{};
    std::uint32_t len = 0;
    EngineCall(BtrOp::Reset, none, {}, len, {}, 0);
    SetRecordServer(admin_);
    tree_.server()->Exec(tree_.database(), "DROP OWNED BY " + name_);
    tree_.server()->Exec("postgres", "DROP ROLE IF EXISTS " + name_);
  }
  ProgramsRole(const ProgramsRole&) = delete;
  ProgramsRole& operator=(const ProgramsRole&) = delete;
  const std::string& name() const { return name_; }

 private:
  const DriveTree& tree_;
  std::string name_;
  std::string admin_;
  static inline int made_ = 0;
};

// A file of 20-byte records with 4-byte keys, holding `records`; its path.
std::string FileWith(const DriveTree& tree, const std::string& name, std::initializer_list<const char*> records) {
  const std::string path = tree.Create(name, 20, 4);
  Channel a;
  EXPECT_EQ(a.Open(DriveTree::Logical(name)), 0);
  for (const char* r : records) EXPECT_EQ(a.Write(BtrOp::Insert, r), 0);
  return path;
}

// The busy timeout of the handles opened while it lives; the usual 2 s
// again afterwards, however the test ends.
struct BusyTimeoutFor {
  explicit BusyTimeoutFor(std::chrono::milliseconds timeout) { SetEngineBusyTimeout(timeout); }
  ~BusyTimeoutFor() { SetEngineBusyTimeout(std::chrono::milliseconds(2000)); }
  BusyTimeoutFor(const BusyTimeoutFor&) = delete;
  BusyTimeoutFor& operator=(const BusyTimeoutFor&) = delete;
};

// Stat on a channel.
int StatStatus(Channel& ch) {
  std::vector<std::uint8_t> stat(32);
  std::uint32_t len = 32;
  return BTRCALL(BtrOp::Stat, ch.block.data(), stat.data(), &len, ch.key.data(), ch.keyLength, 0);
}

// The id of a process that has ended.
pid_t EndedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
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

// The first look at a database where no file was ever made (the list of
// its files that copy-all starts with, its form, the upgrade, a Stat and a
// removal by the admin tool, a program's open) finds no files, and leaves
// no error in the server's log; nor does the first file made there, and
// its open.
TEST(EngineServer, TheFirstLookAtANewDatabaseLeavesNoErrorInTheServersLog) {
  OwnRecordServer server;
  DriveTree tree(Home::Server, &server);
  auto errorsLogged = [&] {
    std::ifstream log(server.SocketFolder() + "/server.log");
    std::string line, errors;
    while (std::getline(log, line)) {
      if (line.find("ERROR:") != std::string::npos) errors += line + "\n";
    }
    return errors;
  };
  std::string error;
  std::vector<std::string> names;
  EXPECT_TRUE(ListServerRecordFiles(names, error)) << error;
  EXPECT_TRUE(names.empty());
  ServerForm form;
  ASSERT_TRUE(server::ReadForm(form, error)) << error;
  EXPECT_FALSE(form.catalog);
  ServerChange change;
  ASSERT_TRUE(server::Upgrade(change, error)) << error;
  EXPECT_FALSE(change.before.catalog);
  RecordFileInfo info;
  EXPECT_FALSE(ReadRecordFileInfo(tree.Real("NONE.BTR"), info, error));
  EXPECT_EQ(error, "/D/DAT/BRQ/NONE.BTR: no such file");
  EXPECT_FALSE(RemoveRecordFile(tree.Real("NONE.BTR"), error));
  EXPECT_EQ(error, "/D/DAT/BRQ/NONE.BTR: no such file");
  Channel none;
  EXPECT_EQ(none.Open(DriveTree::Logical("NONE.BTR")), BtrStatus::FileNotFound);
  EXPECT_EQ(errorsLogged(), "");
  tree.Create("FIRST.BTR", 20, 4);
  Channel first;
  EXPECT_EQ(first.Open(DriveTree::Logical("FIRST.BTR")), 0);
  EXPECT_EQ(none.Open(DriveTree::Logical("NONE.BTR")), BtrStatus::FileNotFound);
  EXPECT_EQ(errorsLogged(), "");
}

// A server that is not there, or will not have us: the status of an engine
// that is not started, at once and without a crash, and the cause in the
// user's journal, one line each (never the password) tagged with the
// program's name; the programs' own files stay reachable once the setting
// is back.
TEST(EngineServer, AnUnreachableOrRefusingServerAnswers20) {
  DriveTree tree(Home::Server);
  tree.Create("GOOD.BTR", 20, 4);
  const std::string good = PrivateRecordServer::Get().Setting(tree.database());
  const struct {
    std::string setting;
    std::string cause;
  } cases[] = {
      {"host=" + tree.root() + "/no-server-here dbname=x connect_timeout=2 password=Sesam0pen",
       tree.root() + "/no-server-here"},
      {good + " user=no_such_role password=Sesam0pen", "role \"no_such_role\" does not exist"},
      {PrivateRecordServer::Get().Setting("no_such_database"), "database \"no_such_database\" does not exist"},
      {"host=" + tree.root() + " port=x", "invalid integer value \"x\" for connection option \"port\""},
  };
  // Tagged with the program's name, as journalctl -t finds them.
  const std::string tag = std::string(program_invocation_short_name) + ": record server: no connection: ";
  CaughtLog log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    SetRecordServer(c.setting);
    Channel ch;
    EXPECT_EQ(ch.Open(DriveTree::Logical("GOOD.BTR")), BtrStatus::ServerGone);
    const auto lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(tag)) << lines[0];
    EXPECT_NE(lines[0].find(c.cause), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("Sesam0pen"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find('\n'), std::string::npos) << lines[0];
  }
  // A program installed as NAME.EXE tags them NAME: journalctl -t BRQV0100.
  ::setenv("BRQ_RECORD_SERVER", cases[0].setting.c_str(), 1);
  Child program({}, "BRQV0100.EXE");
  ::setenv("BRQ_RECORD_SERVER", good.c_str(), 1);
  ASSERT_EQ(program.Status("catch"), 0);
  EXPECT_EQ(program.Status("open " + tree.Real("GOOD.BTR")), BtrStatus::ServerGone);
  const std::string caught = program.Ask("caught");
  EXPECT_TRUE(caught.starts_with("BRQV0100: record server: no connection: ")) << caught;
  EXPECT_NE(caught.find(cases[0].cause), std::string::npos) << caught;
  SetRecordServer(good);
  Channel ch;
  EXPECT_EQ(ch.Open(DriveTree::Logical("GOOD.BTR")), 0);
}

// What a call costs over the network once its statements are prepared on
// the connection: a read, a locked read (also while another record is held,
// whose lock it gives back), the update or the delete of the record read
// under its lock (its lock given back with it), an insert, an unlock and a
// Stat are each one round trip.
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
      {"locked read of another record while one is held", [&] { return ch.Op(BtrOp::GetEqual + kLock, "AAAA"); }},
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

// A record whose last change was undone (its transaction aborted, or a
// write that failed) carries the mark of that change on the server: a
// locked read still gets it at once, as it stands, and so does every locked
// read after it; one changed by a write that was kept gets its new form.
TEST(EngineServer, ALockedReadGetsARecordWhoseLastChangeWasUndoneAsItStands) {
  DriveTree tree(Home::Server);
  FileWith(tree, "UNDONE.BTR", {"AAAA one", "BBBB two"});
  Channel a, b;
  ASSERT_EQ(a.Open(DriveTree::Logical("UNDONE.BTR")), 0);
  ASSERT_EQ(b.Open(DriveTree::Logical("UNDONE.BTR")), 0);
  ASSERT_EQ(a.Plain(BtrOp::BeginTransaction), 0);
  ASSERT_EQ(a.Op(BtrOp::GetEqual + kLock, "AAAA"), 0);
  ASSERT_EQ(a.Write(BtrOp::Update, "AAAA changed"), 0);
  ASSERT_EQ(a.Op(BtrOp::GetEqual + kLock, "BBBB"), 0);
  ASSERT_EQ(a.Plain(BtrOp::Delete), 0);
  ASSERT_EQ(a.Plain(BtrOp::AbortTransaction), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(b.Op(BtrOp::GetEqual + kLock, "AAAA"), 0);
    EXPECT_EQ(b.Record(), "AAAA one            ");
    ASSERT_EQ(b.Op(BtrOp::GetEqual + kLock, "BBBB"), 0);
    EXPECT_EQ(b.Record(), "BBBB two            ");
    ASSERT_EQ(b.Plain(BtrOp::Unlock), 0);
  }
  ASSERT_EQ(a.Op(BtrOp::GetEqual + kLock, "AAAA"), 0);
  ASSERT_EQ(a.Write(BtrOp::Update, "AAAA kept"), 0);
  ASSERT_EQ(b.Op(BtrOp::GetEqual + kLock, "AAAA"), 0);
  EXPECT_EQ(b.Record(), "AAAA kept           ");
  ASSERT_EQ(b.Plain(BtrOp::Unlock), 0);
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
  const std::string path = FileWith(tree, "TXN.BTR", {"AAAA one", "BBBB two"});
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
    if (!c.stops) {
      EXPECT_EQ(walked, (std::vector<std::string>{records[1], records[0], records[2]})) << "in key order";
    }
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

// A statement the server refuses inside a transaction (here the holder
// wait's, kept waiting past the busy timeout for a lock a superuser holds)
// has ended the transaction: the call answers the refusal and so do the
// transaction's later writes and End (Abort 0), never 0; the transaction is
// rolled back on the server at once, so reads and the release of a lock
// taken before Begin go on working, and nothing of the transaction stays.
TEST(EngineServer, ATransactionTheServerEndedIsNeverReportedDone) {
  DriveTree tree(Home::Server);
  const std::string path = FileWith(tree, "LOST.BTR", {"AAAA one", "BBBB two"});
  const auto before = AllRecords(path);
  const BusyTimeoutFor shortWait(std::chrono::milliseconds(200));
  for (std::uint16_t end : {BtrOp::EndTransaction, BtrOp::AbortTransaction}) {
    SCOPED_TRACE(end);
    Channel a, b;
    ASSERT_EQ(a.Open(DriveTree::Logical("LOST.BTR")), 0);
    ASSERT_EQ(b.Open(DriveTree::Logical("LOST.BTR")), 0);
    ASSERT_EQ(a.Op(BtrOp::GetEqual + kLock, "AAAA"), 0);
    ASSERT_EQ(b.Op(BtrOp::GetEqual + kLock, "BBBB"), 0);
    ASSERT_EQ(b.Plain(BtrOp::BeginTransaction), 0);
    ASSERT_EQ(b.Write(BtrOp::Insert, "CCCC new"), 0);
    {
      AdminSession admin(tree);
      ASSERT_EQ(admin.Exec("BEGIN; LOCK TABLE pg_catalog.pg_locks IN ACCESS EXCLUSIVE MODE"), "");
      EXPECT_EQ(b.Op(BtrOp::GetEqual + kLock, "AAAA"), BtrStatus::FileLocked);
      ASSERT_EQ(admin.Exec("COMMIT"), "");
    }
    EXPECT_EQ(b.Op(BtrOp::GetEqual, "AAAA"), 0) << "reads go on";
    EXPECT_EQ(StatStatus(b), 0);
    EXPECT_EQ(b.Write(BtrOp::Insert, "DDDD later"), BtrStatus::FileLocked);
    EXPECT_EQ(b.Plain(BtrOp::Unlock), 0);
    EXPECT_EQ(a.Op(BtrOp::GetEqual + kLock, "BBBB"), 0) << "b's lock went with its Unlock";
    EXPECT_EQ(b.Plain(end), end == BtrOp::EndTransaction ? BtrStatus::FileLocked : 0);
    EXPECT_EQ(b.Plain(BtrOp::AbortTransaction), BtrStatus::NoTransaction);
    EXPECT_EQ(AllRecords(path), before);
    ASSERT_EQ(a.Plain(BtrOp::Unlock), 0);
    EXPECT_TRUE(HeldLocks(path).empty());
  }
}

// The server refuses the release of a lock (here the right to call it is
// taken from the programs' role): Unlock says so, or an update whose
// release went with it answers 0 for the write it kept; either way the
// record stays locked, as the handle knows, and the release is made again
// at the handle's next Unlock, End, Abort or Close.
TEST(EngineServer, ALockWhoseReleaseFailedIsReleasedLater) {
  DriveTree tree(Home::Server);
  FileWith(tree, "RELEASE.BTR", {"AAAA one", "BBBB two"});
  ProgramsRole role(tree);
  const std::string unlock = "EXECUTE ON FUNCTION pg_advisory_unlock(int4, int4)";
  const auto again = [](std::uint16_t end) {
    return [end](Channel& b) {
      const int st = b.Plain(BtrOp::BeginTransaction);
      return st != 0 ? st : b.Plain(end);
    };
  };
  const struct {
    const char* what;
    bool update;
    std::function<int(Channel&)> retry;
  } cases[] = {
      {"Unlock, again by Unlock", false, [](Channel& b) { return b.Plain(BtrOp::Unlock); }},
      {"Unlock, again at End", false, again(BtrOp::EndTransaction)},
      {"Unlock, again at Abort", false, again(BtrOp::AbortTransaction)},
      {"Update, again by Unlock", true, [](Channel& b) { return b.Plain(BtrOp::Unlock); }},
      {"Update, again at Close", true, [](Channel& b) { return b.Plain(BtrOp::Close); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Channel a, b;
    ASSERT_EQ(a.Open(DriveTree::Logical("RELEASE.BTR")), 0);
    ASSERT_EQ(b.Open(DriveTree::Logical("RELEASE.BTR")), 0);
    ASSERT_EQ(b.Op(BtrOp::GetEqual + kLock, "BBBB"), 0);
    ASSERT_EQ(tree.server()->Exec(tree.database(), "REVOKE " + unlock + " FROM PUBLIC"), "");
    if (c.update) {
      EXPECT_EQ(b.Write(BtrOp::Update, std::string("BBBB ") + c.what), 0) << "the update was kept";
    } else {
      EXPECT_EQ(b.Plain(BtrOp::Unlock), BtrStatus::PermissionError);
    }
    EXPECT_EQ(a.Op(BtrOp::GetEqual + kLock, "BBBB"), BtrStatus::RecordLocked);
    ASSERT_EQ(tree.server()->Exec(tree.database(), "GRANT " + unlock + " TO PUBLIC"), "");
    EXPECT_EQ(c.retry(b), 0);
    EXPECT_EQ(a.Op(BtrOp::GetEqual + kLock, "BBBB"), 0) << "released";
    if (c.update) {
      EXPECT_EQ(a.Record(), (std::string("BBBB ") + c.what).substr(0, 20));
    }
    ASSERT_EQ(a.Plain(BtrOp::Unlock), 0);
  }
}

// However the connection goes (ended from the server's side, the server
// stopped, the server crashed), over TCP or the server's socket, the next
// call answers 20, also when it is the update of the record being edited;
// the record stays as it was, and once the server is back the handle
// connects again.
TEST(EngineServer, ALostConnectionAnswers20HoweverItWasLost) {
  OwnRecordServer server;
  DriveTree tree(Home::Server, &server);
  const std::string path = FileWith(tree, "GONE.BTR", {"AAAA as it was"});
  const auto before = AllRecords(path);
  const struct {
    const char* how;
    std::function<void()> lose;
    std::function<void()> back;
  } ways[] = {
      {"ended by the server", [&] { EndSessionsOf(tree, ::getpid()); }, [] {}},
      {"server stopped", [&] { ASSERT_TRUE(server.Halt(false)); }, [&] { ASSERT_TRUE(server.Resume()); }},
      {"server crashed", [&] { ASSERT_TRUE(server.Halt(true)); }, [&] { ASSERT_TRUE(server.Resume()); }},
  };
  for (const std::string& setting : {server.Setting(tree.database()), server.SocketSetting(tree.database())}) {
    SetRecordServer(setting);
    Channel a;
    ASSERT_EQ(a.Open(DriveTree::Logical("GONE.BTR")), 0);
    for (const auto& w : ways) {
      SCOPED_TRACE(setting + ": " + w.how);
      ASSERT_EQ(a.Op(BtrOp::GetEqual + kLock, "AAAA"), 0);
      w.lose();
      EXPECT_EQ(a.Write(BtrOp::Update, "AAAA edited"), BtrStatus::ServerGone);
      w.back();
      EXPECT_EQ(AllRecords(path), before);
      EXPECT_EQ(a.Op(BtrOp::GetEqual + kLock, "AAAA"), 0) << "connected again";
      ASSERT_EQ(a.Plain(BtrOp::Unlock), 0);
    }
  }
}

// A batch read ahead (EngineReadBatch) whose answer had not come when the
// server ended the session: the handle's next call, whatever it is, finds
// the loss as it takes that batch off the connection and answers 20, once
// (the lock the handle held went with the session, and a second handle can
// take it), and the call after it connects again; Close answers 0 and frees
// the handle. The batch is kept from being answered by the server's own
// lock queue: the test holds the record table, the walker's batch waits,
// the test's second lock queues behind it, so that once the first is let
// go the walker's batch is answered and the batch it then sends ahead
// waits behind the second.
struct HookWhileWaiting {
  static inline std::function<void()> once;
  static bool Heard(ServerWait state) {
    if (state == ServerWait::Waiting && once) std::exchange(once, nullptr)();
    return true;
  }
  explicit HookWhileWaiting(std::function<void()> work) {
    once = std::move(work);
    SetServerWaitHook(&Heard, std::chrono::milliseconds(15), nullptr);
  }
  ~HookWhileWaiting() {
    SetServerWaitHook(nullptr, std::chrono::milliseconds(15), nullptr);
    once = nullptr;
  }
  HookWhileWaiting(const HookWhileWaiting&) = delete;
  HookWhileWaiting& operator=(const HookWhileWaiting&) = delete;
};

int Batch(Channel& c, std::string_view from, std::uint16_t count) {
  c.SetKey(from);
  std::uint32_t length = count * c.recordLength;
  std::uint8_t atEnd = 0;
  return BTRBATCH(BtrOp::GetGreater, c.block.data(), c.data.data(), &length, c.key.data(), c.keyLength, nullptr, 0,
                  &count, &atEnd);
}

TEST(EngineServer, AConnectionLostWhileABatchIsReadAheadAnswers20AtTheNextCall) {
  DriveTree tree(Home::Server);
  const std::string path =
      FileWith(tree, "AHEAD.BTR", {"K001 a", "K002 b", "K003 c", "K004 d", "K005 e", "K006 f", "K007 g", "K008 h"});
  const auto before = AllRecords(path);
  const BusyTimeoutFor patient(std::chrono::minutes(10));  // the walker waits on the test's locks, not its busy timeout
  const struct {
    const char* call;
    std::function<int(Channel&)> next;
    int answer;
  } cases[] = {
      {"a read", [](Channel& w) { return w.Op(BtrOp::GetEqual, "K001"); }, BtrStatus::ServerGone},
      {"the update of the current record", [](Channel& w) { return w.Write(BtrOp::Update, "K004 edited"); },
       BtrStatus::ServerGone},
      {"unlock", [](Channel& w) { return w.Plain(BtrOp::Unlock); }, BtrStatus::ServerGone},
      {"stat",
       [](Channel& w) {
         std::uint32_t length = kStatLength;
         return BTRCALL(BtrOp::Stat, w.block.data(), w.data.data(), &length, w.key.data(), w.keyLength, 0);
       },
       BtrStatus::ServerGone},
      {"begin", [](Channel& w) { return w.Plain(BtrOp::BeginTransaction); }, BtrStatus::ServerGone},
      {"a batch elsewhere", [](Channel& w) { return Batch(w, "K006", 2); }, BtrStatus::ServerGone},
      {"the walk's next batch", [](Channel& w) { return Batch(w, "K004", 2); }, BtrStatus::ServerGone},
      {"close", [](Channel& w) { return w.Plain(BtrOp::Close); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    Channel walker;
    ASSERT_EQ(walker.Open(DriveTree::Logical("AHEAD.BTR")), 0);
    ASSERT_EQ(walker.Op(BtrOp::GetEqual + kLock, "K002"), 0);
    ASSERT_EQ(Batch(walker, "", 2), 0);
    AdminSession holder(tree), queued(tree);
    const std::string table = holder.Exec("SELECT 'brq_rec_' || id FROM brq_file WHERE name = '/D/DAT/BRQ/AHEAD.BTR'");
    const std::string lock = "LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE";
    const std::string waiting = "SELECT count(*) FROM pg_locks WHERE relation = '" + table + "'::regclass AND NOT granted";
    const std::string walkerWaiting = waiting + " AND pid IN " + SessionsOfThisProgram();
    ASSERT_EQ(holder.Exec("BEGIN"), "");
    ASSERT_EQ(holder.Exec(lock), "");
    {
      const HookWhileWaiting hook([&] {
        // The walker's batch waits for the table; the second lock queues behind it.
        EXPECT_TRUE(holder.AwaitValue(walkerWaiting, "1"));
        queued.Send("BEGIN; " + lock);
        EXPECT_TRUE(holder.AwaitValue(waiting, "2"));
        EXPECT_EQ(holder.Exec("COMMIT"), "");
      });
      ASSERT_EQ(Batch(walker, "K002", 2), 0) << "the walk goes on: the next batch is sent ahead";
    }
    ASSERT_TRUE(holder.AwaitValue(walkerWaiting, "1")) << "the batch sent ahead waits, unanswered";
    EndSessionsOf(tree, ::getpid());
    queued.Finish();
    ASSERT_EQ(queued.Exec("ROLLBACK"), "");

    EXPECT_EQ(c.next(walker), c.answer);
    EXPECT_EQ(AllRecords(path), before);
    Channel other;
    ASSERT_EQ(other.Open(DriveTree::Logical("AHEAD.BTR")), 0);
    EXPECT_EQ(other.Op(BtrOp::GetEqual + kLock, "K002"), 0) << "the walker's lock went with its session";
    ASSERT_EQ(other.Plain(BtrOp::Close), 0);
    EXPECT_EQ(walker.Op(BtrOp::GetEqual, "K001"), c.answer == 0 ? BtrStatus::FileNotOpen : 0)
        << "answered once; the call after it connects again";
    if (c.answer != 0) {
      EXPECT_EQ(walker.Plain(BtrOp::Close), 0);
    }
  }
}

// Runs `call` while the test holds the record table of `file` against it.
// Once the call's statement waits for the table (seen from the wait hook),
// `letGo` (given the server process of the call's session, run in the
// session that holds the table) lets that statement end, refused or
// answered; once the process waits for the session's next statement (its
// state `then`), the server ends the session, all before the call reads the
// answer. The call's next statement goes out on a connection that is gone.
// The table is let go before this returns. (The session's state is watched
// from a session of its own: inside a transaction the server shows the
// states as they were at its first look.)
int CutAfterItsStatement(const DriveTree& tree, const std::string& file,
                         const std::function<std::string(const std::string& pid)>& letGo, const std::string& then,
                         const std::function<int()>& call) {
  AdminSession holder(tree), watcher(tree);
  const std::string table = holder.Exec("SELECT 'brq_rec_' || id FROM brq_file WHERE name = '/D/DAT/BRQ/" + file + "'");
  EXPECT_EQ(holder.Exec("BEGIN"), "");
  EXPECT_EQ(holder.Exec("LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE"), "");
  int status = -1;
  {
    const HookWhileWaiting hook([&] {
      std::string pid;
      EXPECT_TRUE(PollUntil([&] {
        pid = watcher.Exec("SELECT min(pid) FROM pg_locks WHERE relation = '" + table +
                           "'::regclass AND NOT granted AND pid IN " + SessionsOfThisProgram());
        return !pid.empty();
      })) << "the call's statement waits for the table";
      if (pid.empty()) return;
      const std::string let = holder.Exec(letGo(pid));
      EXPECT_FALSE(let.starts_with("error")) << let;
      EXPECT_TRUE(watcher.AwaitValue("SELECT state FROM pg_stat_activity WHERE pid = " + pid, then));
      EXPECT_EQ(watcher.Exec("SELECT pg_terminate_backend(" + pid + ", 10000)"), "t");
    });
    status = call();
  }
  const std::string held = "SELECT count(*) FROM pg_locks WHERE relation = '" + table +
                           "'::regclass AND granted AND pid = pg_backend_pid()";
  if (holder.Exec(held) == "1") {
    EXPECT_EQ(holder.Exec("ROLLBACK"), "");
  }
  return status;
}

// A record of the 20-byte files here, blank-filled.
std::string Padded(std::string record) {
  record.resize(20, ' ');
  return record;
}

// The connection lost after a call inside a transaction has done its own
// work, as the next statement of the call goes out: the rollback of the
// transaction after a write the server refused (cancelled here), or the
// release of a lock after a locked read (a lock whose release the server
// refused before, given back at the handle's next release). The call
// answers its own work, the next call the loss (20), once; where that call
// is End or Abort, it ends the transaction all the same, as any End or
// Abort does: a following End or Abort answers 39, the current record is
// forgotten, Begin starts afresh, and what is written then is kept.
TEST(EngineServer, EndOrAbortThatAnswersALossFoundAfterTheCallsWorkEndsTheTransaction) {
  DriveTree tree(Home::Server);
  const std::string path = FileWith(tree, "CUT.BTR", {"AAAA one", "BBBB two"});
  const BusyTimeoutFor patient(std::chrono::minutes(10));  // the statements wait on the test's lock, not on it
  ProgramsRole role(tree);
  const std::string unlock = "EXECUTE ON FUNCTION pg_advisory_unlock(int4, int4)";
  const struct {
    const char* how;
    std::function<void(Channel&)> beforeBegin;  // leaves a current record, which the end of the transaction forgets
    std::function<std::string(const std::string& pid)> letGo;
    const char* then;  // the session's state once the statement has ended
    std::function<int(Channel&)> call;
    int answer;
  } losses[] = {
      {"the rollback after a refused write", [](Channel& b) { ASSERT_EQ(b.Op(BtrOp::GetEqual, "AAAA"), 0); },
       [](const std::string& pid) { return "SELECT pg_cancel_backend(" + pid + ")"; },
       "idle in transaction (aborted)", [](Channel& b) { return b.Write(BtrOp::Insert, "CCCC refused"); },
       BtrStatus::FileLocked},
      {"the release of a lock after a locked read",
       [&](Channel& b) {
         ASSERT_EQ(b.Op(BtrOp::GetEqual + kLock, "BBBB"), 0);
         ASSERT_EQ(tree.server()->Exec(tree.database(), "REVOKE " + unlock + " FROM PUBLIC"), "");
         EXPECT_EQ(b.Plain(BtrOp::Unlock), BtrStatus::PermissionError);
         ASSERT_EQ(tree.server()->Exec(tree.database(), "GRANT " + unlock + " TO PUBLIC"), "");
       },
       [](const std::string&) { return std::string("COMMIT"); }, "idle in transaction",
       [](Channel& b) { return b.Op(BtrOp::GetEqual + kLock, "AAAA"); }, 0},
  };
  constexpr std::uint16_t kEnd = BtrOp::EndTransaction, kAbort = BtrOp::AbortTransaction;
  const struct {
    const char* what;
    std::vector<std::uint16_t> ends;
  } afterwards[] = {
      {"End, Abort", {kEnd, kAbort}}, {"Abort, Abort", {kAbort, kAbort}}, {"End, End", {kEnd, kEnd}},
      {"Abort, End", {kAbort, kEnd}}, {"End", {kEnd}},                    {"Abort", {kAbort}},
  };
  std::vector<std::string> kept = AllRecords(path);
  for (const auto& loss : losses) {
    for (const auto& a : afterwards) {
      SCOPED_TRACE(std::string(loss.how) + ", then " + a.what);
      Channel b;
      ASSERT_EQ(b.Open(DriveTree::Logical("CUT.BTR")), 0);
      loss.beforeBegin(b);
      ASSERT_EQ(b.Plain(BtrOp::BeginTransaction), 0);
      EXPECT_EQ(CutAfterItsStatement(tree, "CUT.BTR", loss.letGo, loss.then, [&] { return loss.call(b); }),
                loss.answer);
      for (std::size_t i = 0; i < a.ends.size(); ++i) {
        EXPECT_EQ(b.Plain(a.ends[i]), i == 0 ? BtrStatus::ServerGone : BtrStatus::NoTransaction) << "call " << i + 1;
      }
      EXPECT_EQ(b.Write(BtrOp::Update, "AAAA changed"), BtrStatus::NoCurrentRecord);
      EXPECT_EQ(b.Plain(BtrOp::BeginTransaction), 0);
      kept.push_back(Padded("N" + std::to_string(100 + kept.size()) + " after the loss"));
      EXPECT_EQ(b.Write(BtrOp::Insert, kept.back()), 0);
      EXPECT_EQ(b.Plain(kEnd), 0);
      EXPECT_EQ(AllRecords(path), kept);
      EXPECT_EQ(b.Plain(BtrOp::Close), 0);
    }
  }
}

// A lost transaction ends at End or Abort without the server, also while
// the server does not take the handle back (here its role may not log in):
// End answers the loss's 20 and Abort 0, as always, nothing tries to
// connect, and afterwards no transaction is open; once the server takes it
// again, the handle connects and starts afresh.
TEST(EngineServer, EndOrAbortOfALostTransactionNeedsNoServer) {
  DriveTree tree(Home::Server);
  const std::string path = FileWith(tree, "AWAY.BTR", {"AAAA one"});
  ProgramsRole role(tree);
  CaughtLog log;
  std::vector<std::string> kept = AllRecords(path);
  for (std::uint16_t end : {BtrOp::EndTransaction, BtrOp::AbortTransaction}) {
    SCOPED_TRACE(end);
    Channel b;
    ASSERT_EQ(b.Open(DriveTree::Logical("AWAY.BTR")), 0);
    ASSERT_EQ(b.Plain(BtrOp::BeginTransaction), 0);
    ASSERT_EQ(b.Write(BtrOp::Insert, "CCCC lost"), 0);
    EndSessionsOf(tree, ::getpid());
    EXPECT_EQ(b.Write(BtrOp::Insert, "DDDD later"), BtrStatus::ServerGone);
    ASSERT_EQ(tree.server()->Exec("postgres", "ALTER ROLE " + role.name() + " NOLOGIN"), "");
    EXPECT_EQ(b.Plain(end), end == BtrOp::EndTransaction ? BtrStatus::ServerGone : 0);
    EXPECT_TRUE(log.Take().empty()) << "no connection tried";
    ASSERT_EQ(tree.server()->Exec("postgres", "ALTER ROLE " + role.name() + " LOGIN"), "");
    EXPECT_EQ(b.Plain(BtrOp::AbortTransaction), BtrStatus::NoTransaction);
    ASSERT_EQ(b.Plain(BtrOp::BeginTransaction), 0);
    kept.push_back(Padded("N" + std::to_string(100 + kept.size()) + " afterwards"));
    EXPECT_EQ(b.Write(BtrOp::Insert, kept.back()), 0);
    EXPECT_EQ(b.Plain(BtrOp::EndTransaction), 0);
    EXPECT_EQ(AllRecords(path), kept);
    EXPECT_EQ(b.Plain(BtrOp::Close), 0);
  }
}

// The server's side of a workstation's connection probes a quiet
// workstation within 15 s (the kernel's default is two hours), so the
// locks of a workstation that lost its power or its network go within the
// bound engine.h names.
TEST(EngineServer, TheServerProbesAQuietWorkstationSoon) {
  OwnRecordServer server;
  DriveTree tree(Home::Server, &server);
  tree.Create("QUIET.BTR", 20, 4);
  Channel a;
  ASSERT_EQ(a.Open(DriveTree::Logical("QUIET.BTR")), 0);
  AdminSession admin(tree);
  const std::string clientPort =
      admin.Exec("SELECT client_port FROM pg_stat_activity WHERE client_port > 0 AND application_name LIKE 'brq:" +
                 std::to_string(::getpid()) + ":%'");
  ASSERT_FALSE(clientPort.empty());
  // The server's socket of that connection in the kernel's table: its timer
  // (2: the keepalive timer) and when it runs out, in clock ticks. Until
  // the answers sent are acknowledged, the timer shown is the one that
  // would send them again (1).
  char local[32], remote[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", server.port());
  std::snprintf(remote, sizeof remote, "0100007F:%04X", std::stoi(clientPort));
  std::string timer;
  PollUntil([&] {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    timer.clear();
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, from, to, state, queues;
      fields >> slot >> from >> to >> state >> queues >> timer;
      if (from == local && to == remote) break;
      timer.clear();
    }
    return timer.rfind("02:", 0) == 0;
  });
  ASSERT_EQ(timer.size(), 11u) << "no socket " << local << " " << remote;
  EXPECT_EQ(timer.substr(0, 2), "02");
  const long ticks = std::stol(timer.substr(3), nullptr, 16);
  EXPECT_LE(ticks, 15 * ::sysconf(_SC_CLK_TCK));
}

// A holder of this machine whose program has ended, while the server has
// not yet ended its session: a locked read waits for it at most 2 s and
// asks the server about every 50 ms, not in a tight loop; brqadmin locks
// names the program, process and machine of every holder.
TEST(EngineServer, TheWaitForAnEndedHolderAsksAtAnInterval) {
  DriveTree tree(Home::Server);
  const std::string path = tree.Create("HOLDER.BTR", 20, 4);
  Channel a, b;
  ASSERT_EQ(a.Open(DriveTree::Logical("HOLDER.BTR")), 0);
  ASSERT_EQ(b.Open(DriveTree::Logical("HOLDER.BTR")), 0);
  for (const char* r : {"AAAA one", "BBBB two"}) ASSERT_EQ(a.Write(BtrOp::Insert, r), 0);
  ASSERT_EQ(a.Op(BtrOp::GetEqual + kLock, "BBBB"), 0);
  AdminSession admin(tree);
  // How this process names itself to the server, with the id of a process
  // that has ended in place of its own.
  const std::string me = "brq:" + std::to_string(::getpid()) + ":";
  const std::string mine =
      admin.Exec("SELECT application_name FROM pg_stat_activity WHERE application_name LIKE '" + me + "%' LIMIT 1");
  ASSERT_EQ(mine.rfind(me, 0), 0u);
  const pid_t gone = EndedProcess();
  const std::string ended = "brq:" + std::to_string(gone) + ":" + mine.substr(me.size());
  const std::string setting = tree.server()->SocketSetting(tree.database());
  const char* keywords[] = {"dbname", "application_name", nullptr};
  const char* values[] = {setting.c_str(), ended.c_str(), nullptr};
  PGconn* holder = PQconnectdbParams(keywords, values, 1);
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
  const std::string file = admin.Exec("SELECT id FROM brq_file WHERE name = '/D/DAT/BRQ/HOLDER.BTR'");
  PGresult* locked = PQexec(holder, ("SELECT pg_advisory_lock(" + file + ", id::int4) FROM brq_rec_" + file +
                                     " WHERE k = 'AAAA'::bytea")
                                        .c_str());
  EXPECT_EQ(PQresultStatus(locked), PGRES_TUPLES_OK);
  PQclear(locked);

  // Asked 41 times at most, besides the read itself and its statements'
  // first use on the connection.
  const std::uint64_t before = ServerExchanges();
  EXPECT_EQ(b.Op(BtrOp::GetEqual + kLock, "AAAA"), BtrStatus::RecordLocked);
  EXPECT_LE(ServerExchanges() - before, 2000u / 50 + 1 + 4);

  std::vector<HeldLock> locks;
  std::string error;
  ASSERT_TRUE(ListHeldLocks(path, locks, error)) << error;
  ASSERT_EQ(locks.size(), 2u);
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  for (const auto& l : locks) {
    SCOPED_TRACE(l.client);
    EXPECT_NE(l.client.find("process " + std::to_string(l.key == "AAAA" ? gone : ::getpid())), std::string::npos);
    EXPECT_NE(l.client.find(host), std::string::npos);
    EXPECT_NE(l.client.find(program_invocation_short_name), std::string::npos);
    EXPECT_NE(l.client.find(", machine "), std::string::npos);
  }
  PQfinish(holder);
}

// A server on the network is reached only over TLS with its certificate
// checked (verify-full) unless the setting says otherwise; the server's own
// socket needs no TLS. A refused password is refused like any other.
TEST(EngineServer, AServerOnTheNetworkIsReachedOnlyOverCheckedTls) {
  OwnRecordServer server;
  DriveTree tree(Home::Server, &server);
  tree.Create("TLS.BTR", 20, 4);
  const std::string tcp = server.Setting(tree.database());
  const std::string bare = tcp.substr(0, tcp.rfind(" sslmode="));
  const struct {
    std::string setting;
    int status;
  } cases[] = {
      {bare, BtrStatus::ServerGone},
      {bare + " sslmode=disable", 0},
      {bare + " sslmode=prefer", 0},
      {server.SocketSetting(tree.database()), 0},
      {bare + " sslmode=disable passfile=/dev/null password=NotTheSecret", BtrStatus::ServerGone},
  };
  CaughtLog log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    SetRecordServer(c.setting);
    Channel ch;
    EXPECT_EQ(ch.Open(DriveTree::Logical("TLS.BTR")), c.status);
    const auto lines = log.Take();
    EXPECT_EQ(lines.size(), c.status == 0 ? 0u : 1u);
    for (const auto& line : lines) EXPECT_EQ(line.find("NotTheSecret"), std::string::npos) << line;
  }
  SetRecordServer(tcp);
}

// A server that takes no more connections (all its slots, or all its
// role's, are taken) answers its own status, not that of an engine that is
// not started, and says why in the user's journal.
TEST(EngineServer, AFullServerHasAStatusOfItsOwn) {
  DriveTree tree(Home::Server);
  tree.Create("FULL.BTR", 20, 4);
  ProgramsRole role(tree, "CONNECTION LIMIT 1");
  Channel a, b;
  ASSERT_EQ(a.Open(DriveTree::Logical("FULL.BTR")), 0);
  CaughtLog log;
  EXPECT_EQ(b.Open(DriveTree::Logical("FULL.BTR")), BtrStatus::ServerFull);
  const auto lines = log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("too many connections for role \"" + role.name() + "\""), std::string::npos) << lines[0];
  ASSERT_EQ(a.Plain(BtrOp::Close), 0);
  EXPECT_EQ(b.Open(DriveTree::Logical("FULL.BTR")), 0);
}

}  // namespace
}  // namespace brq::test
