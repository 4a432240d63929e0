// restore: the record server's database put back as a dump holds it, or
// left as it was, and said which; one brqadmin at work on the server at a
// time, the others refused or waiting; psql, pg_restore and the programs'
// sessions around it.
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "admin/makerlock.h"
#include "admin/servercatalog.h"
#include "admin/serverrestore.h"
#include "admin/serversql.h"
#include "engine/serverconnect.h"
#include "tests/admin/brqadmin_support.h"

namespace brq::test {
namespace {

// What the admin tool says of another brqadmin at work, `holder` (as
// brqadmin names it: "brqadmin restore (process 4790 on ...)"), by its
// command, whatever that is: where it refuses, and where it waits.
std::string AtWork(const std::string& holder) { return "record server: " + holder + " is at work"; }
std::string Waiting(const std::string& holder) {
  return "another brqadmin is at work on the record server (" + holder + "): waiting for it to end, up to 30 s";
}

// Where a test holds a restore at work: taking its first look (as
// pg_restore lists the dump), or in psql's transaction (as pg_restore
// writes its script).
struct RestoreHeld {
  const char* when;
  bool listing;
};
constexpr RestoreHeld kRestoreHeld[] = {{"taking its first look", true}, {"in psql's transaction", false}};

// The restore of a dump as the office does it: the database owned by a role
// of the admin tool's own, the programs' role apart, the dump made by
// pg_dump as the owner; a file made and a record written after the dump.
// PostgreSQL's programs of the version the record server runs come first
// on PATH meanwhile. On the run's record server, or on `server`.
class AdminRestore : public Admin {
 protected:
  explicit AdminRestore(PrivateRecordServer* server = nullptr) : tree(Home::Server, server) {
    std::string bin;
    std::error_code ec;
    for (const auto& version : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      const std::string programs = (version.path() / "bin").string();
      if (std::filesystem::exists(programs + "/pg_ctl")) bin = std::max(bin, programs);
    }
    ::setenv("PATH", (bin + ":" + path_).c_str(), 1);

    const std::vector<std::string> shape = {"--record-length", "20", "--key-length", "4"};
    auto create = [&](const std::string& name, bool duplicates) {
      std::vector<std::string> args = {"create", name};
      args.insert(args.end(), shape.begin(), shape.end());
      if (duplicates) args.push_back("--duplicates");
      return Call(args).exit;
    };
    EXPECT_EQ(create(kept, false), 0);
    EXPECT_EQ(Call({"import", kept}, "AAAA 1\nBBBB 2\n").exit, 0);
    EXPECT_EQ(create("/D/DAT/BRQ/DUPS.BTR", true), 0);
    EXPECT_EQ(Call({"import", "/D/DAT/BRQ/DUPS.BTR"}, "XXXX 1\nXXXX 2\n").exit, 0);
    dumped = State();
    const AdminRun made = Run("pg_dump", {"-Fc", "-f", dump, ownerSetting});
    EXPECT_EQ(made.exit, 0) << made.err;
    EXPECT_EQ(create("/D/DAT/BRQ/LATE.BTR", false), 0);
    EXPECT_EQ(Call({"import", "/D/DAT/BRQ/LATE.BTR"}, "LATE 1\n").exit, 0);
    EXPECT_EQ(Call({"import", kept}, "CCCC after the dump\n").exit, 0);
  }
  ~AdminRestore() override {
    PositionBlock none{};
    std::uint32_t len = 0;
    EngineCall(BtrOp::Reset, none, {}, len, {}, 0);
    ::setenv("PATH", path_.c_str(), 1);
  }

  // What the database holds: its form, its tables and who may use them,
  // and every file's records.
  std::string State() {
    std::string state = Call({"form"}).out;
    state += Ask(superuser, "SELECT string_agg(relname || ' ' || coalesce(relacl::text, ''), E'\\n' ORDER BY relname)"
                            " FROM pg_class WHERE relnamespace = 'public'::regnamespace");
    std::vector<std::string> names;
    std::string error;
    EXPECT_TRUE(ListServerRecordFiles(names, error)) << error;
    for (const std::string& name : names) state += "\n" + name + ":\n" + Call({"export", name}).out;
    return state;
  }
  // A session of the programs' role (or of `role`) in `database`, named
  // `app` to the server.
  std::unique_ptr<PGconn, void (*)(PGconn*)> ProgramsSession(const std::string& database, const std::string& app,
                                                             const std::string& role = "") {
    const std::string setting = tree.server()->Setting(database) + " user=" + (role.empty() ? programs.name() : role) +
                                " application_name=" + app;
    std::unique_ptr<PGconn, void (*)(PGconn*)> pg(PQconnectdb(setting.c_str()), PQfinish);
    EXPECT_EQ(PQstatus(pg.get()), CONNECTION_OK) << PQerrorMessage(pg.get());
    return pg;
  }
  // Waits until no session is left in the database but the one asking
  // (which has gone once the answer is given): a session ends on the server
  // a moment after its client closed it.
  bool NoOtherSession() {
    for (int waited = 0; waited < kHangBoundMs; waited += 10) {
      if (Ask(superuser, "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                         " AND pid <> pg_backend_pid()") == "0")
        return true;
      ::poll(nullptr, 0, 10);
    }
    return false;
  }

  // What the server answers, asked from another database (the server's
  // own, postgres), so as not to be a session the restore counts.
  std::string Watched(const std::string& sql) { return Ask(tree.server()->Setting("postgres"), sql); }
  // In SQL, the server processes (or `what` else of pg_stat_activity a) of
  // the sessions of the admin tool's process `pid` that hold the advisory
  // lock on `key` in the test's database, and how many there are.
  std::string Holders(pid_t pid, std::int64_t key, const std::string& what = "a.pid") {
    return "SELECT " + what + " FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE " +
           server::AdvisoryKeyHeldSql("l", key, "'" + tree.database() + "'") + " AND a.application_name LIKE 'brq:" +
           std::to_string(pid) + ":%'";
  }
  std::string Holding(pid_t pid, std::int64_t key) { return "SELECT count(*) FROM (" + Holders(pid, key) + ") h"; }
  // How the admin tool names the session of the process `pid` that holds
  // the makers' lock ("brqadmin restore (process 4790 on ...)").
  std::string LockHolder(pid_t pid) {
    return server::DescribeClient(Watched(Holders(pid, server::kMakerLockKey, "a.application_name")), nullptr);
  }
  // Whether the admin tool's process `pid` has `n` sessions on the server.
  bool Sessions(pid_t pid, int n) {
    return Watched("SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE 'brq:" + std::to_string(pid) +
                   ":%'") == std::to_string(n);
  }
  // Ends the session of the server process `backend` as an administrator
  // does, and waits until it has gone.
  bool Terminated(const std::string& backend) {
    return Watched("SELECT pg_terminate_backend(" + backend + ", 10000)") == "t" &&
           Awaited([&] { return Watched("SELECT count(*) FROM pg_stat_activity WHERE pid = " + backend) == "0"; });
  }
  // Whether a session of the process `pid` has asked for the makers' lock
  // (for its session or its transaction).
  bool AskedForTheLock(pid_t pid) {
    return Watched("SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE 'brq:" + std::to_string(pid) +
                   ":%' AND query LIKE '%pg_try_advisory%'") != "0";
  }
  // Whether a restore started with its pg_restore held at `gate` (HeldThere)
  // is held there, in its transaction where it is held as it writes its
  // script.
  bool HeldAt(const RestoreHeld& at, const Gate& gate) {
    return Awaited([&] { return gate.Held() && (at.listing || InItsTransaction()); });
  }
  // Whether a restore's psql is in its transaction, everything of the
  // owner's dropped and held, the guard passed the second time.
  bool InItsTransaction() {
    return Watched("SELECT count(*) FROM pg_stat_activity a WHERE a.datname = '" + tree.database() +
                   "' AND a.application_name = 'psql' AND a.state = 'idle in transaction' AND a.query LIKE"
                   " '%brq_guard%' AND EXISTS(SELECT FROM pg_locks l WHERE l.pid = a.pid"
                   " AND l.mode = 'AccessExclusiveLock' AND l.granted)") == "1";
  }

  const std::string path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  DriveTree tree;
  ProgramsRoleNamed programs{tree};
  DatabaseOwner owned{tree};
  const std::string owner = owned.name();
  const std::string superuser = tree.server()->Setting(tree.database());
  const std::string ownerSetting = superuser + " user=" + owner;
  const std::string programsSetting = superuser + " user=" + programs.name();
  const std::string kept = "/D/DAT/BRQ/KEPT.BTR";
  const std::string dump = tree_.root() + "/brq.dump";
  std::string dumped;  // State() when the dump was made
};

// A dump that pg_restore cannot read, or not whole, changes nothing and
// says why, whatever part of its script psql had run; a good one puts the
// database back as it was dumped, the programs' rights on its files
// included, and says how many files it held before and holds now.
TEST_F(AdminRestore, AFailedRestoreChangesNothingAndAGoodOneRestoresAll) {
  const std::string bytes = ReadFile(dump);
  ASSERT_GT(bytes.size(), 100u);
  const std::string cut = tree_.root() + "/cut.dump", newer = tree_.root() + "/newer.dump",
                    text = tree_.root() + "/text.dump";
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 10);
  std::string later = bytes;
  later[6] = 99;  // the header's minor version of the format
  std::ofstream(newer, std::ios::binary) << later;
  std::ofstream(text) << "AAAA 1\n";
  const std::string missing = tree_.root() + "/missing.dump";
  const struct {
    std::string dump;
    std::string said;  // on the standard error
  } cases[] = {
      // pg_restore cannot read it at all: its reason, in the admin tool's line
      {missing, "brqadmin: " + missing + ": could not open input file \"" + missing +
                    "\": No such file or directory; nothing was restored\n"},
      {newer, "brqadmin: " + newer + ": unsupported version (1.99) in file header; nothing was restored\n"},
      {text, "brqadmin: " + text + ": input file does not appear to be a valid archive (too short?); nothing was restored\n"},
      // it stops halfway: its own message, then the admin tool's
      {cut, "pg_restore: error: could not read from input file: end of file\nbrqadmin: " + cut +
                ": pg_restore could not read it whole (exit code 1); nothing was restored\n"},
  };
  const std::string before = State();
  ASSERT_NE(before, dumped);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dump);
    const AdminRun r = Call({"restore", c.dump});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.ends_with(c.said)) << r.err;
    EXPECT_EQ(r.err.find("could not read it whole"), c.dump == cut ? r.err.find("could not read it whole")
                                                                   : std::string::npos)
        << r.err;
    EXPECT_EQ(State(), before);
  }

  // Two files made after the dump: each is named as taken away.
  ASSERT_EQ(Call({"create", "/D/DAT/BRQ/ADDED.BTR", "--record-length", "20", "--key-length", "4"}).exit, 0);
  const AdminRun r = Call({"restore", dump});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "restored from " + dump +
                       " in place of 4 record files: 2 record files, in this version's form\n"
                       "/D/DAT/BRQ/ADDED.BTR: taken away with its records, the dump does not hold it\n"
                       "/D/DAT/BRQ/LATE.BTR: taken away with its records, the dump does not hold it\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(State(), dumped);
  SetRecordServer(programsSetting);
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("KEPT.BTR")), 0);
  EXPECT_EQ(ch.Op(BtrOp::GetEqual, "BBBB"), 0);
  EXPECT_EQ(ch.Write(BtrOp::Insert, "DDDD restored"), 0);
  SetRecordServer(ownerSetting);
}

// Whatever the dump holds, all of it is restored in the one transaction or
// nothing changes: pg_restore writes a large object's data in a
// transaction of its own unless told otherwise, and a failure after it
// (a right given to a role dropped since) then left an empty database.
TEST_F(AdminRestore, ADumpWithALargeObjectIsRestoredInOneTransaction) {
  const std::string reporting = "brq_reporting_" + std::to_string(::getpid());
  ASSERT_EQ(tree.server()->Exec("postgres", "DROP ROLE IF EXISTS " + reporting + "; CREATE ROLE " + reporting), "");
  ASSERT_NE(Ask(ownerSetting, "SELECT lo_from_bytea(0, 'a picture'::bytea)")[0], '!');
  ASSERT_EQ(Ask(ownerSetting, "GRANT SELECT ON brq_file TO " + reporting), "");
  const std::string withObject = tree_.root() + "/object.dump";
  const AdminRun made = Run("pg_dump", {"-Fc", "-f", withObject, ownerSetting});
  ASSERT_EQ(made.exit, 0) << made.err;
  ASSERT_EQ(Ask(ownerSetting, "REVOKE SELECT ON brq_file FROM " + reporting), "");
  ASSERT_EQ(tree.server()->Exec("postgres", "DROP ROLE " + reporting), "");
  const auto objects = [&] { return Ask(superuser, "SELECT count(*) FROM pg_largeobject_metadata"); };
  const std::string before = State();

  AdminRun r = Call({"restore", withObject});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("role \"" + reporting + "\" does not exist"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("already a transaction in progress"), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("brqadmin: psql ended with exit code 3; nothing was restored\n")) << r.err;
  EXPECT_EQ(State(), before);
  EXPECT_EQ(objects(), "1");

  ASSERT_EQ(tree.server()->Exec("postgres", "CREATE ROLE " + reporting), "");
  r = Call({"restore", withObject});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(objects(), "1");
  EXPECT_EQ(Ask(superuser, "SELECT convert_from(lo_get(oid), 'UTF8') FROM pg_largeobject_metadata"), "a picture");
  tree.server()->Exec(tree.database(), "DROP OWNED BY " + reporting);
  tree.server()->Exec("postgres", "DROP ROLE " + reporting);
}

// The script is run inside the restore's own transaction: pg_restore's
// BEGIN and its last COMMIT are taken out wherever the pieces it comes in
// end, a COMMIT that more of the script follows is data and stays, and a
// script that is not one transaction is never committed.
TEST(RestoreScriptTest, TheDumpsOwnTransactionIsTakenOutOnlyAtItsEnds) {
  const std::string tail = "COMMIT;\n\n--\n-- done\n--\n\n\\unrestrict K\n";
  const std::string after = "\n--\n-- done\n--\n\n\\unrestrict K\n";
  const struct {
    std::string script, run, rest;
    bool whole;
  } cases[] = {
      {"\\restrict K\nSET a = 1;\nBEGIN;\nCREATE TABLE t();\n" + tail, "\\restrict K\nSET a = 1;\nCREATE TABLE t();\n",
       after, true},
      {"BEGIN;\nCOPY t (x) FROM stdin;\nCOMMIT;\nBEGIN;\n\\.\nSELECT 1;\n" + tail,
       "COPY t (x) FROM stdin;\nCOMMIT;\nBEGIN;\n\\.\nSELECT 1;\n", after, true},
      {"SET a = 1;\nCREATE TABLE t();\n" + tail, "SET a = 1;\nCREATE TABLE t();\nCOMMIT;\n" + after, "", false},
      {"BEGIN;\nCREATE TABLE t();\n", "CREATE TABLE t();\n", "", false},
      {"BEGIN;\nCREATE TABLE t();\nCOMMIT;", "CREATE TABLE t();\n", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, c.script.size()}) {
      server::RestoreScript script;
      std::string run, rest;
      for (std::size_t at = 0; at < c.script.size(); at += piece) run += script.Feed(c.script.substr(at, piece));
      EXPECT_EQ(script.End(rest), c.whole) << piece;
      if (c.whole) {
        EXPECT_EQ(run, c.run) << piece;
        EXPECT_EQ(rest, c.rest) << piece;
      } else {
        EXPECT_EQ(run + rest, c.run) << piece;
      }
    }
  }
}

// A dump of another database (an empty one, another application's) holds
// no catalog of record files: refused before anything changes.
TEST_F(AdminRestore, ADumpOfAnotherDatabaseIsRefused) {
  const std::string other = "brq_other_" + std::to_string(::getpid());
  ASSERT_EQ(tree.server()->Exec("postgres", "DROP DATABASE IF EXISTS " + other), "");
  ASSERT_EQ(tree.server()->Exec("postgres", "CREATE DATABASE " + other), "");
  const std::string empty = tree_.root() + "/empty.dump";
  const AdminRun made = Run("pg_dump", {"-Fc", "-f", empty, tree.server()->Setting(other)});
  tree.server()->Exec("postgres", "DROP DATABASE " + other);
  ASSERT_EQ(made.exit, 0) << made.err;
  const std::string before = State();
  const AdminRun r = Call({"restore", empty});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "brqadmin: " + empty +
                       ": not a dump of a record server's database (it holds no catalog of record files, brq_file);"
                       " nothing was restored\n");
  EXPECT_EQ(State(), before);
}

// While any other session is connected to the database (a program under
// the programs' role or the owner's, psql as anyone), the restore is
// refused, names each of them and changes nothing, and leaves no error in
// the server's log; a session in another database does not count.
TEST_F(AdminRestore, ARestoreIsRefusedWhileAnySessionIsConnected) {
  SetRecordServer(programsSetting);
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("KEPT.BTR")), 0);
  SetRecordServer(ownerSetting);
  Channel owners;
  ASSERT_EQ(owners.Open(DriveTree::Logical("DUPS.BTR")), 0);
  const std::string app = Ask(superuser, "SELECT application_name FROM pg_stat_activity WHERE application_name LIKE"
                                         " 'brq:" + std::to_string(::getpid()) + ":%' LIMIT 1");
  const std::string engine = server::DescribeClient(app, nullptr);
  ASSERT_TRUE(engine.starts_with(std::string(program_invocation_short_name) + " (process " +
                                 std::to_string(::getpid()) + " on "))
      << engine;
  std::vector<PGconn*> psqls = {PQconnectdb((programsSetting + " application_name=psql").c_str()),
                                PQconnectdb((superuser + " application_name=psql").c_str())};
  std::vector<std::string> named;
  for (PGconn* pg : psqls) {
    ASSERT_EQ(PQstatus(pg), CONNECTION_OK) << PQerrorMessage(pg);
    named.push_back("psql (server process " + std::to_string(PQbackendPID(pg)) + ")");
  }
  std::sort(named.begin(), named.end());
  const auto elsewhere = ProgramsSession("postgres", "elsewhere");
  const std::string before = State();
  const std::string log = tree.server()->SocketFolder() + "/server.log";
  const std::size_t logged = ReadFile(log).size();
  const std::string refusals[] = {
      "3 programs are connected to the database: " + named[0] + ", " + named[1] + ", " + engine,
      "1 program is connected to the database: " + engine,
  };
  for (const std::string& connected : refusals) {
    const AdminRun r = Call({"restore", dump});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "brqadmin: " + connected + "; close every program on every workstation first; nothing was restored\n");
    EXPECT_EQ(State(), before);
    for (PGconn* pg : psqls) {
      const std::string pid = std::to_string(PQbackendPID(pg));
      PQfinish(pg);
      AdminSession watch(tree);
      ASSERT_TRUE(watch.AwaitValue("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid, "0"));
    }
    psqls.clear();
  }
  // The server is shared with other tests: only this test's refusal is
  // looked for, by the sessions it names.
  EXPECT_EQ(ReadFile(log).substr(logged).find(named[0]), std::string::npos) << ReadFile(log).substr(logged);
  PositionBlock none{};
  std::uint32_t len = 0;
  EngineCall(BtrOp::Reset, none, {}, len, {}, 0);
  {
    AdminSession watch(tree);
    ASSERT_TRUE(watch.AwaitValue("SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE 'brq:" +
                                     std::to_string(::getpid()) + ":%'",
                                 "0"));
  }
  ASSERT_TRUE(NoOtherSession());
  const AdminRun r = Call({"restore", dump});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(State(), dumped);
}

// The programs' role restores nothing; the database's owner, a role with
// its rights and a superuser restore it, always as the owner: the tables
// made are the owner's, the programs' rights on them as dumped.
TEST_F(AdminRestore, TheOwnerARoleWithItsRightsOrASuperuserRestoresAsTheOwner) {
  const std::string before = State();
  ::setenv("BRQ_RECORD_SERVER", programsSetting.c_str(), 1);
  AdminRun r = Call({"restore", dump});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "brqadmin: record server: connected as " + programs.name() + ", not as the database's owner " +
                       owner + ": a restore is the owner's work; nothing was restored\n");
  ::setenv("BRQ_RECORD_SERVER", ownerSetting.c_str(), 1);
  EXPECT_EQ(State(), before);

  const std::string member = "brq_member_" + std::to_string(::getpid());
  ASSERT_EQ(tree.server()->Exec("postgres", "DROP ROLE IF EXISTS " + member), "");
  ASSERT_EQ(tree.server()->Exec("postgres", "CREATE ROLE " + member + " LOGIN IN ROLE " + owner), "");
  const std::string owned = "SELECT string_agg(DISTINCT pg_get_userbyid(relowner), ' ') FROM pg_class"
                            " WHERE relnamespace = 'public'::regnamespace";
  for (const std::string& setting : {superuser, superuser + " user=" + member}) {
    SCOPED_TRACE(setting);
    ::setenv("BRQ_RECORD_SERVER", setting.c_str(), 1);
    r = Call({"restore", dump});
    ::setenv("BRQ_RECORD_SERVER", ownerSetting.c_str(), 1);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(State(), dumped);
    EXPECT_EQ(Ask(superuser, owned), owner);
  }
  tree.server()->Exec("postgres", "DROP ROLE " + member);
}

// The wait clock of the tests below: it moves on a second at each slice a
// call waits while `jump` says so (the call waits for the makers' lock),
// and stands still otherwise.
struct JumpingClock {
  static inline std::int64_t nowMs = 0;
  static inline std::function<bool()> jump;
  static bool Heard(ServerWait state) {
    if (state == ServerWait::Waiting && jump && jump()) nowMs += 1000;
    return true;
  }
  static std::int64_t Clock() { return nowMs; }
};
class JumpingClockInForce {
 public:
  explicit JumpingClockInForce(std::function<bool()> jump) {
    JumpingClock::jump = std::move(jump);
    SetServerWaitHook(&JumpingClock::Heard, std::chrono::milliseconds(15), &JumpingClock::Clock);
  }
  ~JumpingClockInForce() {
    SetServerWaitHook(nullptr, std::chrono::milliseconds(15), nullptr);
    JumpingClock::jump = nullptr;
  }
  JumpingClockInForce(const JumpingClockInForce&) = delete;
  JumpingClockInForce& operator=(const JumpingClockInForce&) = delete;
};

// The program `program` (pg_restore, psql) as the restore finds it on PATH
// while the object lives: a script of the test's own, in a folder put first
// in PATH, that runs `first` (shell lines; "$@" are the program's
// arguments) and then the real program in its own place (the same process).
class OnPath {
 public:
  OnPath(const std::string& dir, const std::string& program, const std::string& first)
      : path_(std::getenv("PATH")) {
    const std::string bin = dir + "/" + program + ".bin", real = FoundOnPath(program);
    EXPECT_FALSE(real.empty()) << program;
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "/" + program) << "#!/bin/sh\n" << first << "\nexec '" << real << "' \"$@\"\n";
    ::chmod((bin + "/" + program).c_str(), 0755);
    ::setenv("PATH", (bin + ":" + path_).c_str(), 1);
  }
  ~OnPath() { ::setenv("PATH", path_.c_str(), 1); }
  OnPath(const OnPath&) = delete;
  OnPath& operator=(const OnPath&) = delete;

 private:
  std::string path_;
};

// Shell lines that run `lines` when the program runs as pg_restore -l does
// (listing the dump's contents), or else (writing its script).
std::string WhenListing(const std::string& lines) { return "case \" $* \" in *\" -l \"*) " + lines + ";; esac"; }
std::string WhenWritingTheScript(const std::string& lines) {
  return "case \" $* \" in *\" -l \"*) ;; *) " + lines + ";; esac";
}

// The shell lines that hold pg_restore at `gate` where `at` says.
std::string HeldThere(const RestoreHeld& at, const Gate& gate) {
  return at.listing ? WhenListing(gate.Hold()) : WhenWritingTheScript(gate.Hold());
}

// One brqadmin at work at a time. A restore that meets a copy-all or a
// remove-copied at work refuses at once (it would put back what the
// copy-all has just copied, or take away what the remove-copied has just
// compared a file with), names it and changes nothing; the other, which
// nobody came between, ends as it would have: every file the copy-all says
// it copied is on the server, and so is every file the remove-copied
// removed (the register made after the dump among them). Each is held at
// work after its first file, by its first report line (Background's
// `held`); the remove-copied runs as the programs' role.
TEST_F(AdminRestore, ARestoreThatMeetsAnotherBrqadminAtWorkRefusesAtOnceNamesItAndChangesNothing) {
  const std::string local = tree_.root() + "/local", copies = tree_.root() + "/copies";
  std::vector<std::string> names;
  for (int i = 1; i <= 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/D/LOCAL/F%02d.BTR", i);
    names.push_back(name);
    std::vector<std::string> records;
    for (int k = 0; k < 500; ++k) records.push_back(std::to_string(1000 + k) + " record");
    LocalFile(local + name, records);
  }
  ASSERT_EQ(Call({"copy-all", "server:", copies}).exit, 0);
  const std::string dat = copies + "/D/DAT/BRQ/";
  std::vector<std::string> expected = ServerFiles();
  expected.insert(expected.end(), names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  const struct {
    const char* command;
    std::vector<std::string> args;
    std::string setting;
    std::function<bool()> firstDone;  // its first file is done
    std::function<void(const AdminRun&)> ended;
  } cases[] = {
      {"copy-all", {"copy-all", local, "server:"}, ownerSetting,
       [&] { return Call({"stat", names.front()}).exit == 0; },
       [&](const AdminRun& r) {
         EXPECT_EQ(r.exit, 0) << r.err;
         EXPECT_EQ(r.err, "");
         EXPECT_TRUE(r.out.starts_with(names.front() + ": 500 records copied\n")) << r.out;
         EXPECT_TRUE(r.out.ends_with("\n12 files copied\n")) << r.out;
         EXPECT_EQ(ServerFiles(), expected);
         for (const std::string& name : names) {
           EXPECT_NE(Call({"stat", name}).out.find("records 500\n"), std::string::npos) << name;
         }
       }},
      {"remove-copied", {"remove-copied", copies}, programsSetting,
       [&] { return !std::filesystem::exists(dat + "DUPS.BTR"); },
       [&](const AdminRun& r) {
         EXPECT_EQ(r.exit, 0) << r.err;
         EXPECT_EQ(r.err, "");
         EXPECT_EQ(r.out, dat + "DUPS.BTR: removed, the server holds its 2 records\n" + dat +
                              "KEPT.BTR: removed, the server holds its 3 records\n" + dat +
                              "LATE.BTR: removed, the server holds its 1 record\n3 files removed\n");
         EXPECT_EQ(ServerFiles(), expected);
         EXPECT_EQ(Call({"export", "/D/DAT/BRQ/LATE.BTR"}).out, "LATE 1              \n");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ::setenv("BRQ_RECORD_SERVER", c.setting.c_str(), 1);
    Background other(BRQADMIN, c.args, tree_.root(), false, c.command, Background::Output::HeldAtItsFirstLine);
    ::setenv("BRQ_RECORD_SERVER", ownerSetting.c_str(), 1);
    ASSERT_GT(other.pid(), 0);
    // Caught at work, holding the makers' lock, its first file done and
    // its sessions for it gone.
    ASSERT_TRUE(Awaited([&] { return c.firstDone() && Sessions(other.pid(), 1); }));
    const std::string holder = LockHolder(other.pid());
    EXPECT_TRUE(holder.starts_with("brqadmin " + std::string(c.command) + " (process " +
                                   std::to_string(other.pid()) + " on "))
        << holder;

    // The clock jumps while the restore asks for the lock: a restore that
    // waited would give up at once, saying that the other has not finished
    // within 30 s, where one that refuses at once says only that it is at
    // work. (A slow answer on a loaded machine may move the clock too,
    // which changes nothing of a refusal.)
    AdminSession look(tree);
    const std::string asked = "SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE 'brq:" +
                              std::to_string(::getpid()) + ":%' AND query LIKE '%pg_try_advisory_lock%'";
    server::Restored before;
    std::string error;
    const std::string state = State();
    {
      JumpingClockInForce clock([&] { return look.Exec(asked) != "0"; });
      EXPECT_FALSE(server::Restore(dump, before, error, {}));
    }
    EXPECT_EQ(error, AtWork(holder) + "; nothing was restored");
    EXPECT_EQ(State(), state);
    // A command that makes nothing does not wait for it: it holds none of
    // the tables that command reads.
    const AdminRun read = Call({"stat", kept});
    EXPECT_EQ(read.exit, 0);
    EXPECT_EQ(read.err, "");
    c.ended(other.Ended());
  }
}

// And the other way: while a restore is at work (its script on its way),
// a maker (a create, a copy, a copy-all, an upgrade), and any other
// command on the server (an export here), waits for it within the bound of
// a statement, then names it and makes nothing; the restore goes on to its
// end undisturbed. The admin tool's work (a copy-all here) is told once
// that it waits, and for whom.
TEST_F(AdminRestore, AMakerThatMeetsARestoreAtWorkWaitsNamesItAndMakesNothing) {
  // pg_restore as the restore finds it on PATH: it lists the dump's
  // contents at once, and writes the script only once the test lets it.
  Gate gate(tree_.root() + "/gate");
  std::unique_ptr<Background> restore;
  {
    OnPath held(tree_.root(), "pg_restore", WhenWritingTheScript(gate.Hold()));
    ASSERT_TRUE(NoOtherSession());
    restore = std::make_unique<Background>(BRQADMIN, std::vector<std::string>{"restore", dump}, tree_.root());
  }
  ASSERT_GT(restore->pid(), 0);
  ASSERT_TRUE(Awaited([&] { return gate.Held() && InItsTransaction(); }));

  const std::string local = tree_.root() + "/local/X.BTR";
  LocalFile(local, {"AAAA local"});
  const std::string asked = "SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE 'brq:" +
                            std::to_string(::getpid()) +
                            ":%' AND (query LIKE '%pg_try_advisory%' OR query LIKE '%pg_advisory_unlock_shared%')";
  const std::string holder = LockHolder(restore->pid());
  EXPECT_TRUE(holder.starts_with("brqadmin restore (process " + std::to_string(restore->pid()) + " on ")) << holder;
  std::vector<std::string> told;
  const struct {
    const char* maker;
    std::function<bool(std::string& error)> make;
  } makers[] = {
      {"create", [&](std::string& error) { return CreateRecordFile(tree.Real("NEW.BTR"), 20, 4, false, error); }},
      {"copy",
       [&](std::string& error) {
         std::size_t copied = 0;
         return CopyRecordFile({local, false}, {tree.Real("COPIED.BTR"), true}, copied, error);
       }},
      {"upgrade",
       [&](std::string& error) {
         ServerChange change;
         return server::Upgrade(change, error);
       }},
      {"copy-all",
       [&](std::string& error) {
         return ServerWorkHeld().Take(error, "copy-all", [&](const std::string& line) { told.push_back(line); });
       }},
      {"export", [&](std::string& error) { return RestoreAwaited().Take(error, "export"); }},
  };
  for (const auto& m : makers) {
    SCOPED_TRACE(m.maker);
    std::string error;
    JumpingClockInForce clock([&] { return Watched(asked) != "0"; });
    EXPECT_FALSE(m.make(error));
    EXPECT_EQ(error, AtWork(holder) + " and has not finished within 30 s");
  }
  EXPECT_EQ(told, std::vector<std::string>{Waiting(holder)});
  // The restore's script let through.
  gate.Open();
  const AdminRun restored = restore->Ended();
  EXPECT_EQ(restored.exit, 0) << restored.err;
  EXPECT_EQ(State(), dumped);
}

// A brqadmin started while a restore is at work does not make it fail: a
// maker (a copy-all, a create) waits for it, saying so once and naming it,
// which the restore does not count as a program connected, and then works
// on the restored database; a second restore refuses at once, naming the
// first, and changes nothing.
// The first restore, 12 files of 2,000 records, is caught taking its first
// look (holding the makers' lock, pg_restore listing the dump) or in psql's
// transaction (pg_restore's script on its way), and held there until the
// second command is seen at work or has ended.
TEST_F(AdminRestore, ABrqadminStartedWhileARestoreIsAtWorkLetsItEnd) {
  std::vector<std::string> bigFiles;
  for (int i = 1; i <= 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/D/BIG/B%02d.BTR", i);
    bigFiles.push_back(name);
    ASSERT_EQ(Call({"create", name, "--record-length", "20", "--key-length", "6"}).exit, 0);
    const std::string id = Ask(superuser, "SELECT id FROM brq_file WHERE name = '" + std::string(name) + "'");
    ASSERT_EQ(Ask(ownerSetting, "INSERT INTO brq_rec_" + id +
                                    "(k, data) SELECT convert_to(left(r, 6), 'UTF8'), convert_to(r, 'UTF8') FROM"
                                    " (SELECT lpad(i::text, 6, '0') || rpad(' big', 14) AS r"
                                    " FROM generate_series(1, 2000) i) s"),
              "");
  }
  const std::string big = tree_.root() + "/big.dump";
  const AdminRun made = Run("pg_dump", {"-Fc", "-f", big, ownerSetting});
  ASSERT_EQ(made.exit, 0) << made.err;
  const std::string bigState = State();
  std::vector<std::string> restored = ServerFiles();
  const std::string local = tree_.root() + "/local";
  std::vector<std::string> copied;
  for (int i = 1; i <= 4; ++i) {
    copied.push_back("/D/LOCAL/F" + std::to_string(i) + ".BTR");
    LocalFile(local + copied.back(), {"AAAA " + std::to_string(i), "BBBB " + std::to_string(i)});
  }

  const struct {
    const char* second;
    std::vector<std::string> args;
    std::vector<std::string> made;  // the files it makes
  } seconds[] = {
      {"copy-all", {"copy-all", local, "server:"}, copied},
      {"create", {"create", "/D/DAT/BRQ/NEW.BTR", "--record-length", "20", "--key-length", "4"},
       {"/D/DAT/BRQ/NEW.BTR"}},
      {"restore", {"restore", dump}, {}},
  };
  int run = 0;
  for (const RestoreHeld& w : kRestoreHeld) {
    for (const auto& c : seconds) {
      SCOPED_TRACE(std::string(c.second) + " while the restore is " + w.when);
      // The database as the fixture's dump holds it, not as the big one.
      ASSERT_TRUE(NoOtherSession());
      ASSERT_EQ(Call({"restore", dump}).exit, 0);
      const std::string dir = tree_.root() + "/run" + std::to_string(++run);
      Gate gate(dir);
      std::unique_ptr<Background> first, second;
      std::string holder;
      {
        OnPath held(dir, "pg_restore", HeldThere(w, gate));
        ASSERT_TRUE(NoOtherSession());
        first = std::make_unique<Background>(BRQADMIN, std::vector<std::string>{"restore", big}, dir, false, "first");
        ASSERT_TRUE(HeldAt(w, gate));
        holder = LockHolder(first->pid());
        second = std::make_unique<Background>(BRQADMIN, c.args, dir, false, "second");
        ASSERT_TRUE(Awaited([&] { return second->Done() || AskedForTheLock(second->pid()); }));
      }
      gate.Open();
      const AdminRun one = first->Ended(), two = second->Ended();
      EXPECT_EQ(one.exit, 0) << one.err;
      EXPECT_EQ(one.out, "restored from " + big + " in place of 2 record files: 15 record files, in this version's"
                         " form\n");
      EXPECT_TRUE(holder.starts_with("brqadmin restore (process " + std::to_string(first->pid()) + " on ")) << holder;
      if (c.made.empty()) {
        EXPECT_EQ(two.exit, 1);
        EXPECT_EQ(two.err, "brqadmin: " + AtWork(holder) + "; nothing was restored\n");
        EXPECT_TRUE(State() == bigState);
        continue;
      }
      EXPECT_EQ(two.exit, 0) << two.err;
      EXPECT_EQ(two.err, "brqadmin: " + Waiting(holder) + "\n");
      std::vector<std::string> expected = restored;
      expected.insert(expected.end(), c.made.begin(), c.made.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(ServerFiles(), expected);
      EXPECT_NE(Call({"stat", bigFiles.back()}).out.find("records 2000\n"), std::string::npos);
    }
  }
}

// remove-copied and a restore never undo each other. A remove-copied
// started while a restore is at work (taking its first look, or in psql's
// transaction) waits for it, saying so once and naming it, and then
// compares with the restored database: it removes only what that holds as
// it stands. A register made after the dump (LATE.BTR) and one written to
// since (KEPT.BTR) stay on the disk, where they are the only copy. As the
// programs' role, which the restore counts as a program connected whatever
// it holds, it has no session on the server while it waits: the restore
// ends as it would have.
TEST_F(AdminRestore, ARemoveCopiedStartedWhileARestoreIsAtWorkRemovesOnlyWhatTheRestoredDatabaseHolds) {
  const std::string current = tree_.root() + "/current.dump";
  const AdminRun made = Run("pg_dump", {"-Fc", "-f", current, ownerSetting});
  ASSERT_EQ(made.exit, 0) << made.err;
  const struct {
    const char* as;
    std::string setting;
  } roles[] = {{"the database's owner", ownerSetting}, {"the programs' role", programsSetting}};
  int run = 0;
  for (const RestoreHeld& w : kRestoreHeld) {
    for (const auto& role : roles) {
      SCOPED_TRACE(std::string("as ") + role.as + " while the restore is " + w.when);
      // The server as it was before the dump was restored, and a copy of
      // its files on the disk.
      ASSERT_TRUE(NoOtherSession());
      ASSERT_EQ(Call({"restore", current}).exit, 0);
      const std::string dir = tree_.root() + "/run" + std::to_string(++run), root = dir + "/install",
                        dat = root + "/D/DAT/BRQ/";
      ASSERT_EQ(Call({"copy-all", "server:", root}).exit, 0);
      Gate gate(dir);
      std::unique_ptr<Background> restore, remove;
      std::string holder;
      {
        OnPath held(dir, "pg_restore", HeldThere(w, gate));
        ASSERT_TRUE(NoOtherSession());
        restore = std::make_unique<Background>(BRQADMIN, std::vector<std::string>{"restore", dump}, dir, false,
                                               "restore");
        ASSERT_TRUE(HeldAt(w, gate));
        holder = LockHolder(restore->pid());
        ::setenv("BRQ_RECORD_SERVER", role.setting.c_str(), 1);
        remove = std::make_unique<Background>(BRQADMIN, std::vector<std::string>{"remove-copied", root}, dir, false,
                                              "remove");
        ::setenv("BRQ_RECORD_SERVER", ownerSetting.c_str(), 1);
        ASSERT_TRUE(Awaited([&] { return remove->Done() || !remove->Told().empty(); }));
      }
      gate.Open();
      const AdminRun restored = restore->Ended(), removed = remove->Ended();
      EXPECT_EQ(restored.exit, 0) << restored.err;
      EXPECT_EQ(restored.err, "");
      EXPECT_EQ(State(), dumped);
      EXPECT_EQ(removed.exit, 1);
      EXPECT_EQ(removed.out, dat + "DUPS.BTR: removed, the server holds its 2 records\n1 file removed, 2 kept\n");
      EXPECT_EQ(removed.err, "brqadmin: " + Waiting(holder) + "\nbrqadmin: " + dat +
                                 "KEPT.BTR: its records differ from the server's /D/DAT/BRQ/KEPT.BTR; kept\nbrqadmin: " +
                                 dat + "LATE.BTR: the server holds no file /D/DAT/BRQ/LATE.BTR: copy it first; kept\n");
      std::vector<std::string> onTheDisk;
      std::string error;
      EXPECT_TRUE(ListLocalRecordFiles(root, onTheDisk, error)) << error;
      EXPECT_EQ(onTheDisk, (std::vector<std::string>{"/D/DAT/BRQ/KEPT.BTR", "/D/DAT/BRQ/LATE.BTR"}));
    }
  }
}

// Every command on the server meets a restore at work by one rule, the
// makers' (above): it waits for it within the bound of a statement, saying
// so once and naming it, and then works on the restored database. An
// import, export, stat, verify, locks or form started while a restore is
// at work (taking its first look, or in psql's transaction, which holds
// every table) waits likewise: each tells what the restored database
// holds, the import's record goes into the restored file, and the restore
// ends as it would have. As the programs' role (an export here), which the
// restore counts as a program connected whatever it holds, it has no
// session on the server while it waits.
TEST_F(AdminRestore, AFileCommandStartedWhileARestoreIsAtWorkWaitsForItAndMeetsTheRestoredDatabase) {
  const std::string current = tree_.root() + "/current.dump";
  const AdminRun made = Run("pg_dump", {"-Fc", "-f", current, ownerSetting});
  ASSERT_EQ(made.exit, 0) << made.err;
  const std::string dups = "/D/DAT/BRQ/DUPS.BTR";
  const std::string keptRecords = "AAAA 1              \nBBBB 2              \n";
  const struct {
    const char* command;
    std::vector<std::string> args;
    std::string input;
    std::string setting;
    std::string out;
  } commands[] = {
      {"export", {"export", kept}, "", ownerSetting, keptRecords},
      {"export as the programs' role", {"export", kept}, "", programsSetting, keptRecords},
      {"import", {"import", dups}, "XXXX 3\n", ownerSetting, "1 record imported\n"},
      {"stat", {"stat", kept}, "", ownerSetting,
       "record-length 20\nkey-length 4\nduplicates no\npage-size 4096\nrecords 2\n"},
      {"verify", {"verify", kept}, "", ownerSetting, "ok\n"},
      {"locks", {"locks", kept}, "", ownerSetting, "no locks\n"},
      {"form", {"form"}, "", ownerSetting, "2 record files, in this version's form\n"},
  };
  int run = 0;
  for (const RestoreHeld& w : kRestoreHeld) {
    SCOPED_TRACE(std::string("while the restore is ") + w.when);
    // The server as it was before the dump was restored.
    ASSERT_TRUE(NoOtherSession());
    ASSERT_EQ(Call({"restore", current}).exit, 0);
    const std::string dir = tree_.root() + "/run" + std::to_string(++run);
    Gate gate(dir);
    std::unique_ptr<Background> restore;
    std::vector<std::unique_ptr<Background>> started;
    std::string holder;
    {
      OnPath held(dir, "pg_restore", HeldThere(w, gate));
      ASSERT_TRUE(NoOtherSession());
      restore = std::make_unique<Background>(BRQADMIN, std::vector<std::string>{"restore", dump}, dir, false,
                                             "restore");
      ASSERT_TRUE(HeldAt(w, gate));
      holder = LockHolder(restore->pid());
      int n = 0;
      for (const auto& c : commands) {
        const std::string input = dir + "/input" + std::to_string(++n);
        std::ofstream(input) << c.input;
        ::setenv("BRQ_RECORD_SERVER", c.setting.c_str(), 1);
        // Its records on its standard input: the shell hands them on.
        std::string line = "exec '" + std::string(BRQADMIN) + "'";
        for (const std::string& a : c.args) line += " '" + a + "'";
        const std::vector<std::string> shell = {"-c", line + " < '" + input + "'"};
        started.push_back(std::make_unique<Background>("sh", shell, dir, false, "command" + std::to_string(n)));
        ::setenv("BRQ_RECORD_SERVER", ownerSetting.c_str(), 1);
      }
      for (auto& command : started) {
        ASSERT_TRUE(Awaited([&] { return command->Done() || !command->Told().empty(); }));
      }
    }
    gate.Open();
    const AdminRun restored = restore->Ended();
    EXPECT_EQ(restored.exit, 0) << restored.err;
    EXPECT_EQ(restored.err, "");
    for (std::size_t i = 0; i < started.size(); ++i) {
      SCOPED_TRACE(commands[i].command);
      const AdminRun r = started[i]->Ended();
      EXPECT_EQ(r.exit, 0);
      EXPECT_EQ(r.err, "brqadmin: " + Waiting(holder) + "\n");
      EXPECT_EQ(r.out, commands[i].out);
    }
    EXPECT_EQ(Call({"export", dups}).out, "XXXX 1              \nXXXX 2              \nXXXX 3              \n");
  }
}

// The makers' lock lives in a session of its own: once that session has
// ended (here ended by an administrator; as well timed out, or the server
// restarted), another brqadmin may come in (a restore, which would put
// back the files before, or take away what a file was compared with), so
// the work commits or removes nothing more. A copy-all or a remove-copied
// stops, says so, and counts the file it was at and every one after it as
// not copied or kept (exit code 1): the files it said it copied are on the
// server, and no other; those it said it removed are gone, and no other.
// Each has its lock's session ended once its first file is done (held at
// its first report line meanwhile).
TEST_F(AdminRestore, ABrqadminWhoseLockIsLostStopsAndSaysWhatItDid) {
  const std::string local = tree_.root() + "/local", copies = tree_.root() + "/copies";
  for (int i = 1; i <= 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/D/LOCAL/F%02d.BTR", i);
    LocalFile(local + name, {"AAAA " + std::to_string(i), "BBBB " + std::to_string(i)});
  }
  ASSERT_EQ(Call({"copy-all", "server:", copies}).exit, 0);
  const std::string dat = copies + "/D/DAT/BRQ/";
  std::vector<std::string> copied = ServerFiles();
  copied.push_back("/D/LOCAL/F01.BTR");
  std::sort(copied.begin(), copied.end());
  const std::string lost = "brqadmin: " + std::string(server::kMakerLockLost) + "; stopped before ";
  const struct {
    const char* command;
    std::vector<std::string> args;
    std::function<bool()> firstDone;
    std::string out, err;
    std::vector<std::string> onTheDisk;  // of the copies
  } cases[] = {
      {"copy-all", {"copy-all", local, "server:"}, [&] { return Call({"stat", "/D/LOCAL/F01.BTR"}).exit == 0; },
       "/D/LOCAL/F01.BTR: 2 records copied\n1 file copied, 39 not copied\n",
       lost + "/D/LOCAL/F02.BTR: it and every file after it not copied\n",
       {"/D/DAT/BRQ/DUPS.BTR", "/D/DAT/BRQ/KEPT.BTR", "/D/DAT/BRQ/LATE.BTR"}},
      {"remove-copied", {"remove-copied", copies}, [&] { return !std::filesystem::exists(dat + "DUPS.BTR"); },
       dat + "DUPS.BTR: removed, the server holds its 2 records\n1 file removed, 2 kept\n",
       lost + dat + "KEPT.BTR: it and every file after it kept\n", {"/D/DAT/BRQ/KEPT.BTR", "/D/DAT/BRQ/LATE.BTR"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Background other(BRQADMIN, c.args, tree_.root(), false, c.command, Background::Output::HeldAtItsFirstLine);
    ASSERT_GT(other.pid(), 0);
    ASSERT_TRUE(Awaited([&] { return c.firstDone() && Sessions(other.pid(), 1); }));
    const std::string holder = Watched(Holders(other.pid(), server::kMakerLockKey));
    ASSERT_FALSE(holder.empty());
    ASSERT_TRUE(Terminated(holder));

    const AdminRun r = other.Ended();
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ServerFiles(), copied);
    std::vector<std::string> onTheDisk;
    std::string error;
    EXPECT_TRUE(ListLocalRecordFiles(copies, onTheDisk, error)) << error;
    EXPECT_EQ(onTheDisk, c.onTheDisk);
  }
}

// A dump of part of the database is refused, and changes nothing: one of
// the catalog alone (pg_dump -t brq_file), whose files have no record table
// in it, inside the transaction before its COMMIT, naming the first such
// file; before anything changes, one without the catalog's rows
// (--schema-only), one without the tables (--data-only), and one with the
// record table of a file without its rows (--exclude-table-data), naming
// the file as the catalog in the dump names it (or the table, where the
// dump holds the catalog's rows in another form than COPY's). And form
// names a file of the catalog that has no record table (exit code 1).
TEST_F(AdminRestore, ADumpOfPartOfTheDatabaseIsRefused) {
  const std::string part = tree_.root() + "/part.dump";
  const std::string keptId = Ask(superuser, "SELECT id FROM brq_file WHERE name = '" + kept + "'");
  const std::string dupsId = Ask(superuser, "SELECT id FROM brq_file WHERE name = '/D/DAT/BRQ/DUPS.BTR'");
  const std::string lateId = Ask(superuser, "SELECT id FROM brq_file WHERE name = '/D/DAT/BRQ/LATE.BTR'");
  ASSERT_LT(std::stoi(keptId), std::stoi(dupsId));
  ASSERT_LT(std::stoi(dupsId), std::stoi(lateId));
  const std::string notWhole = "brqadmin: " + part + ": not a whole dump of a record server's database: ";
  const struct {
    std::vector<std::string> only;  // what pg_dump is told to dump
    std::string said;
  } cases[] = {
      {{"-t", "brq_file"},
       "brqadmin: not a whole dump of a record server's database: its catalog names " + kept +
           ", without its record table brq_rec_" + keptId + "; nothing was restored\n"},
      {{"--schema-only"},
       "brqadmin: " + part +
           ": not a whole dump of a record server's database (it holds the catalog of record files, brq_file,"
           " without its rows); nothing was restored\n"},
      {{"--data-only"},
       notWhole + "it holds the rows of the catalog of record files, brq_file, without the table itself (made with"
                  " --data-only?); nothing was restored\n"},
      {{"--exclude-table-data=brq_rec_" + dupsId},
       notWhole + "it holds the record table of /D/DAT/BRQ/DUPS.BTR (brq_rec_" + dupsId +
           ") without its rows (made with --exclude-table-data?); nothing was restored\n"},
      {{"--exclude-table-data=brq_rec_*"},
       notWhole + "it holds the record tables of " + kept + " (brq_rec_" + keptId + "), of /D/DAT/BRQ/DUPS.BTR (brq_rec_" +
           dupsId + ") and of /D/DAT/BRQ/LATE.BTR (brq_rec_" + lateId +
           ") without their rows (made with --exclude-table-data?); nothing was restored\n"},
      {{"--inserts", "--exclude-table-data=brq_rec_" + lateId},
       notWhole + "it holds the record table brq_rec_" + lateId +
           " without its rows (made with --exclude-table-data?); nothing was restored\n"},
  };
  const std::string before = State();
  for (const auto& c : cases) {
    std::string only;
    for (const std::string& a : c.only) only += " " + a;
    SCOPED_TRACE(only);
    std::filesystem::remove(part);
    std::vector<std::string> args = {"-Fc", "-f", part};
    args.insert(args.end(), c.only.begin(), c.only.end());
    args.push_back(ownerSetting);
    const AdminRun made = Run("pg_dump", args);
    ASSERT_EQ(made.exit, 0) << made.err;
    const AdminRun r = Call({"restore", part});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.said);
    EXPECT_EQ(State(), before);
  }

  const std::string dups = "/D/DAT/BRQ/DUPS.BTR";
  ASSERT_EQ(Ask(superuser, "DROP TABLE brq_rec_" + dupsId), "");
  const AdminRun r = Call({"form"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "3 record files, in this version's form\n" + dups + ": in the catalog without its record table"
                   " brq_rec_" + dupsId + "; no program can open it\n");
}

// Once the restore's COMMIT is sent, only the server knows what became of
// it, whatever ends psql: here the COMMIT waits for a synchronous standby
// that is not there, and meanwhile psql is killed, or the restore is
// interrupted (Ctrl+C to its process group, as a terminal sends it). The
// restore asks the server, waits while the COMMIT is under way, and says
// what the server says: restored. The COMMIT went in one round trip with
// the last look at the restore's lock. Where the standby still has not
// answered when the wait's bound has gone by (on the test's clock, which
// jumps while the restore waits), the restore says that its COMMIT is
// still under way, naming the server process and what it waits for; once
// that has ended, the database is restored.
TEST_F(AdminRestore, OnceItsCommitIsSentTheRestoreSaysWhatTheServerSays) {
  // The commits of the test's database wait for the standby; the server's
  // other databases (synchronous_commit off) go on as they were.
  const auto standby = [&](bool waited) {
    const std::string name = waited ? "brq_absent_standby" : "";
    EXPECT_EQ(tree.server()->Exec("postgres", waited ? "ALTER SYSTEM SET synchronous_standby_names = '" + name + "'"
                                                     : std::string("ALTER SYSTEM RESET synchronous_standby_names")),
              "");
    EXPECT_EQ(tree.server()->Exec("postgres", "SELECT pg_reload_conf()"), "");
    return Awaited([&] { return Watched("SHOW synchronous_standby_names") == name; });
  };
  struct NoStandbyAfterwards {
    std::function<bool(bool)> standby;
    ~NoStandbyAfterwards() { standby(false); }
  } afterwards{standby};
  ASSERT_EQ(tree.server()->Exec("postgres", "ALTER DATABASE " + tree.database() + " SET synchronous_commit = on"), "");
  const struct {
    const char* ending;
    std::function<void(Background& restore, pid_t psql)> end;
  } cases[] = {
      {"psql killed", [](Background&, pid_t psql) { ::kill(psql, SIGKILL); }},
      {"Ctrl+C", [](Background& restore, pid_t) { restore.Interrupt(); }},
  };
  const std::string late = "/D/DAT/BRQ/LATE.BTR";
  const auto madeAgain = [&] {
    if (ServerFiles().size() == 2) {  // restored before: a file made after the dump again
      ASSERT_EQ(Call({"create", late, "--record-length", "20", "--key-length", "4"}).exit, 0);
      ASSERT_EQ(Call({"import", late}, "LATE 1\n").exit, 0);
    }
  };
  // psql's session, once its COMMIT waits for the standby: its server
  // process and the query it sent.
  const std::string committing = "FROM pg_stat_activity WHERE datname = '" + tree.database() +
                                 "' AND application_name = 'psql' AND wait_event = 'SyncRep'";
  const auto oneRoundTrip = [&] {
    const std::string query = Watched("SELECT query " + committing);
    EXPECT_NE(query.find("END $brq_held$ ;\nCOMMIT;"), std::string::npos) << query;
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    madeAgain();
    const std::string dir = tree_.root() + "/run" + std::to_string(++run), told = dir + "/psql.pid";
    std::filesystem::create_directories(dir);
    OnPath psql(dir, "psql", "echo $$ > '" + told + "'");
    ASSERT_TRUE(standby(true));
    ASSERT_TRUE(NoOtherSession());
    Background restore(BRQADMIN, {"restore", dump}, dir, true);
    ASSERT_TRUE(Awaited([&] { return Watched("SELECT count(*) " + committing) == "1"; }));
    oneRoundTrip();
    c.end(restore, std::stoi(ReadFile(told)));
    // The restore asks the server what became of its COMMIT (or has ended).
    ASSERT_TRUE(Awaited([&] {
      return restore.Done() || Watched("SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE 'brq:" +
                                       std::to_string(restore.pid()) + ":%' AND query LIKE '%pg_xact_status%'") != "0";
    }));
    ASSERT_TRUE(standby(false));
    const AdminRun r = restore.Ended();
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "restored from " + dump + " in place of 3 record files: 2 record files, in this version's form\n" +
                         late + ": taken away with its records, the dump does not hold it\n");
    EXPECT_EQ(State(), dumped);
  }

  // The standby not there for longer than the wait: the restore, in this
  // process, with psql killed once its COMMIT waits.
  madeAgain();
  const std::string dir = tree_.root() + "/longer", told = dir + "/psql.pid";
  std::filesystem::create_directories(dir);
  OnPath psql(dir, "psql", "echo $$ > '" + told + "'");
  ASSERT_TRUE(standby(true));
  ASSERT_TRUE(NoOtherSession());
  std::string backend;
  std::atomic<bool> killed{false};
  std::thread killer([&] {
    if (!Awaited([&] { return !(backend = Watched("SELECT pid " + committing)).empty(); })) return;
    oneRoundTrip();
    ::kill(std::stoi(ReadFile(told)), SIGKILL);
    killed = true;
  });
  // The restore's clock jumps while it waits between two looks at what
  // became of its COMMIT (and stands still before: its other waits go on
  // as they would).
  const std::string between = "SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE 'brq:" +
                              std::to_string(::getpid()) + ":%' AND state = 'idle' AND query LIKE '%pg_xact_status%'";
  server::Restored before;
  std::string error;
  bool restored = true;
  {
    JumpingClockInForce clock([&] { return killed && Watched(between) != "0"; });
    restored = server::Restore(dump, before, error, {});
  }
  killer.join();
  EXPECT_FALSE(restored);
  EXPECT_EQ(error, "psql was killed by signal 9 (Killed) after the restore's COMMIT was sent; its COMMIT is still"
                   " under way on the server (server process " + backend + ", waiting for SyncRep): what the"
                   " database holds is known once that process has ended");
  ASSERT_TRUE(standby(false));
  ASSERT_TRUE(Awaited([&] { return Watched("SELECT count(*) FROM pg_stat_activity WHERE pid = " + backend) == "0"; }));
  EXPECT_EQ(State(), dumped);
}

// A restore stopped while psql's transaction is under way (pg_restore's
// script held back meanwhile) restores nothing and says why: its lock lost
// (the session that holds it ended by an administrator), whose COMMIT is
// refused; or Ctrl+C (to its process group, as a terminal sends it), after
// which the admin tool lets pg_restore and psql end.
TEST_F(AdminRestore, ARestoreStoppedInItsTransactionRestoresNothingAndSaysWhy) {
  const struct {
    const char* stop;
    std::function<bool(Background& restore, Gate& gate)> stops;
    std::string said;  // at the end of its standard error
  } cases[] = {
      {"its lock lost",
       [&](Background& restore, Gate& gate) {
         const std::string holder = Watched(Holders(restore.pid(), server::kMakerLockKey));
         if (holder.empty() || !Terminated(holder)) return false;
         gate.Open();
         return true;
       },
       "brqadmin: " + std::string(server::kMakerLockLost) + "; nothing was restored\n"},
      {"Ctrl+C",
       [](Background& restore, Gate&) {
         restore.Interrupt();
         return true;
       },
       "brqadmin: the restore was interrupted; nothing was restored\n"},
  };
  const std::string before = State();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop);
    const std::string dir = tree_.root() + "/" + c.stop;
    Gate gate(dir);
    OnPath held(dir, "pg_restore", WhenWritingTheScript(gate.Hold()));
    ASSERT_TRUE(NoOtherSession());
    Background restore(BRQADMIN, {"restore", dump}, dir, true);
    ASSERT_TRUE(Awaited([&] { return gate.Held() && InItsTransaction(); }));
    ASSERT_TRUE(c.stops(restore, gate));
    const AdminRun r = restore.Ended();
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    // (after what the held pg_restore says as it is interrupted)
    EXPECT_TRUE(r.err.ends_with(c.said)) << r.err;
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    EXPECT_EQ(State(), before);
  }
}

// The guard in psql's transaction refuses in the admin tool's words, as its
// first look does, not in psql's: here a program that connected after the
// first look and stays (psql held back meanwhile).
TEST_F(AdminRestore, TheGuardsRefusalIsToldInTheAdminToolsWords) {
  const std::string dir = tree_.root() + "/guard";
  Gate gate(dir);
  OnPath held(dir, "psql", gate.Hold());
  const std::string before = State();
  ASSERT_TRUE(NoOtherSession());
  Background restore(BRQADMIN, {"restore", dump}, dir);
  ASSERT_TRUE(Awaited([&] { return gate.Held(); }));
  const auto program = ProgramsSession(tree.database(), "reporting");
  gate.Open();
  const AdminRun r = restore.Ended();
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "brqadmin: 1 program is connected to the database: reporting (server process " +
                       std::to_string(PQbackendPID(program.get())) +
                       "); close every program on every workstation first; nothing was restored\n");
  EXPECT_EQ(State(), before);
}

// A pg_restore that was killed is told as killed, and nothing is restored.
TEST_F(AdminRestore, APgRestoreThatWasKilledIsToldAsKilled) {
  OnPath killed(tree_.root() + "/killed", "pg_restore", WhenWritingTheScript("kill -9 $$"));
  const std::string before = State();
  const AdminRun r = Call({"restore", dump});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "brqadmin: pg_restore was killed by signal 9 (Killed); nothing was restored\n");
  EXPECT_EQ(State(), before);
}

// No secret of the setting on psql's command line, where every user of
// the machine sees it: the password goes to psql's environment, the
// sslpassword (which libpq takes from nowhere else) to a service file in
// memory that only psql is handed.
TEST_F(AdminRestore, PsqlIsHandedTheSecretsOfTheSettingApartFromItsCommandLine) {
  const std::string bin = tree_.root() + "/told", told = bin + "/told";
  std::filesystem::create_directories(bin);
  std::ofstream(bin + "/psql") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + told +
                                      "'\necho \"password=$PGPASSWORD\" >> '" + told + "'\ncat \"$PGSERVICEFILE\" >> '" +
                                      told + "'\nexit 1\n";
  ::chmod((bin + "/psql").c_str(), 0755);
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (bin + ":" + path).c_str(), 1);
  ::setenv("BRQ_RECORD_SERVER", (ownerSetting + " password=pw-secret sslpassword=key-secret").c_str(), 1);
  const AdminRun r = Call({"restore", dump});
  ::setenv("BRQ_RECORD_SERVER", ownerSetting.c_str(), 1);
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.ends_with("brqadmin: psql ended with exit code 1; nothing was restored\n")) << r.err;
  const std::string said = ReadFile(told);
  const std::size_t env = said.find("password=pw-secret\n");
  ASSERT_NE(env, std::string::npos) << said;
  const std::string commandLine = said.substr(0, env);
  EXPECT_EQ(commandLine.find("secret"), std::string::npos) << commandLine;
  EXPECT_NE(commandLine.find("service=brq_restore "), std::string::npos) << commandLine;
  EXPECT_EQ(said.substr(env), "password=pw-secret\n[brq_restore]\nsslpassword=key-secret\n");
}

// "nothing was restored" is said only where it is true: a script that ends
// the restore's transaction before its end (none pg_restore writes today)
// leaves what came before, and the restore says so.
TEST_F(AdminRestore, ARestoreWhoseScriptEndedItsTransactionEarlySaysSo) {
  const std::string bin = tree_.root() + "/early";
  std::filesystem::create_directories(bin);
  const AdminRun real = Run("sh", {"-c", "command -v pg_restore"});
  ASSERT_EQ(real.exit, 0);
  std::ofstream(bin + "/pg_restore") << "#!/bin/bash\nset -o pipefail\ncase \" $* \" in *\" -l \"*) exec '" +
                                            real.out.substr(0, real.out.size() - 1) + "' \"$@\";; esac\n'" +
                                            real.out.substr(0, real.out.size() - 1) +
                                            "' \"$@\" | sed 's/^SET row_security = off;$/&\\nCOMMIT;\\nSELECT 1\\/0;/'\n";
  ::chmod((bin + "/pg_restore").c_str(), 0755);
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (bin + ":" + path).c_str(), 1);
  const AdminRun r = Call({"restore", dump});
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("division by zero"), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("brqadmin: psql ended with exit code 3; but the restore's transaction had ended before"
                              " the end of the dump's script, and what came before that was kept: restore again from"
                              " a dump that restores whole\n"))
      << r.err;
  EXPECT_EQ(Call({"form"}).out, "no record files yet: the first file made makes the catalog in this version's form\n");
}

// The restore asks again inside its transaction, once it holds the tables
// (a program may connect between its first look and then): the server's
// list of sessions is asked anew, not the one it gave the transaction
// first. The session that holds the makers' lock for it does not count,
// nor one that waits for that lock with the database owner's rights (a
// brqadmin started meanwhile, holding kMakerWaitKey), nor one that goes a
// moment later; one that stays is refused, after a moment, with the reason
// marked as the admin tool's own: a session of the programs' role holding
// kMakerWaitKey too (no brqadmin waits so), which the restore's first look
// refuses as well.
TEST_F(AdminRestore, TheGuardSeesASessionThatCameDuringItsTransaction) {
  const std::string waits = "SELECT pg_advisory_lock_shared(" + std::to_string(server::kMakerWaitKey) + ")";
  {
    AdminSession admin(tree), kept(tree);
    const std::string guard = server::ProgramsConnectedGuard(std::stoi(kept.Exec("SELECT pg_backend_pid()")));
    const struct {
      const char* session;
      std::string role;   // "": the programs' role
      std::string first;  // its first statement
      bool goes;          // it goes once the guard is under way
      bool refused;
    } cases[] = {
        {"a program that stays", "", "", false, true},
        {"a session that holds another advisory lock", "",
         "SELECT pg_advisory_lock_shared(" + std::to_string(server::kMakerLockKey) + ")", false, true},
        {"a brqadmin of the owner's waiting for the makers' lock", owner, waits, false, false},
        {"a session of the programs' role holding the makers' wait key", "", waits, false, true},
        {"a program that goes", "", "", true, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.session);
      ASSERT_EQ(admin.Exec("BEGIN"), "");
      ASSERT_EQ(admin.Exec(guard), "");
      auto psql = ProgramsSession(tree.database(), "psql", c.role);
      const std::string backend = std::to_string(PQbackendPID(psql.get()));
      if (!c.first.empty()) PQclear(PQexec(psql.get(), c.first.c_str()));
      admin.Send(guard);
      if (c.goes) psql.reset();
      const std::string said = admin.Finish();
      if (c.refused) {
        EXPECT_TRUE(said.starts_with("error: ERROR:  brqadmin: 1 program is connected to the database: psql (server"
                                     " process " +
                                     backend + "); close every program on every workstation first\n"))
            << said;
      } else {
        EXPECT_EQ(said, "");
      }
      admin.Exec("ROLLBACK");
    }
  }

  ASSERT_TRUE(NoOtherSession());
  const auto waiting = ProgramsSession(tree.database(), "waiting");
  PQclear(PQexec(waiting.get(), waits.c_str()));
  const std::string before = State();
  const AdminRun r = Call({"restore", dump});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: 1 program is connected to the database: waiting (server process " +
                       std::to_string(PQbackendPID(waiting.get())) +
                       "); close every program on every workstation first; nothing was restored\n");
  EXPECT_EQ(State(), before);
}

// A program whose session went before a restore (ended by the server here;
// as well a server restarted, a network cut, a workstation asleep) is
// connected to nothing meanwhile, so the restore does not see it. Its file
// was made after the dump: the restore took it away and wound the ids of
// the files back, and a file made next takes the id the program knew. Once
// the call that finds the loss has answered 20, the handle connects again,
// sees that its file is not the one it opened, and answers 3 to everything
// but Close, touching nothing (End and Abort too, also of a transaction
// open when the session went): the new file keeps what it held. Without
// the restore, the handle connects again to its own file and goes on.
TEST_F(AdminRestore, AProgramThatLostItsSessionBeforeARestoreWritesIntoNoOtherFile) {
  const std::string late = "/D/DAT/BRQ/LATE.BTR", made = "/D/DAT/BRQ/NEW.BTR";
  const auto idOf = [&](const std::string& name) {
    return Ask(superuser, "SELECT id FROM brq_file WHERE name = '" + name + "'");
  };
  const std::string lateId = idOf(late);
  const auto make = [&](const std::string& name, const std::string& records) {
    ASSERT_EQ(Call({"create", name, "--record-length", "20", "--key-length", "4"}).exit, 0);
    ASSERT_EQ(Call({"import", name}, records).exit, 0);
  };
  const auto op = [](int operation, const std::string& key = "") {
    return "op " + std::to_string(operation) + (key.empty() ? "" : " " + key);
  };
  const auto write = [](int operation, const std::string& record) {
    return "write " + std::to_string(operation) + " " + record;
  };
  const struct {
    const char* what;
    std::string line;
  } calls[] = {
      {"insert", write(BtrOp::Insert, "ZZZZ written")},
      {"read", op(BtrOp::GetEqual, "LATE")},
      {"locked read", op(BtrOp::GetEqual + BtrOp::SingleLockNoWait, "LATE")},
      {"update", write(BtrOp::Update, "LATE edited")},
      {"unlock", op(BtrOp::Unlock)},
      {"begin", op(BtrOp::BeginTransaction)},
      {"insert in the transaction", write(BtrOp::Insert, "YYYY undone")},
      {"abort", op(BtrOp::AbortTransaction)},
      {"end", op(BtrOp::EndTransaction)},
  };
  const struct {
    const char* meanwhile;
    bool transaction;  // open when the session went
    bool restore;
    std::vector<int> answers;  // of the calls after the one that answers the loss
    std::string file;
    std::vector<std::string> records;  // the file's afterwards
  } cases[] = {
      {"nothing more", false, false, {0, 0, 0, 0, 0, 0, 0, 0, BtrStatus::NoTransaction}, late,
       {"LATE edited         ", "ZZZZ written        "}},
      {"a restore, and a file made that took the file's id", false, true, std::vector<int>(9, BtrStatus::FileNotOpen),
       made, {"NNNN new            "}},
      {"the same, a transaction open", true, true, std::vector<int>(9, BtrStatus::FileNotOpen), made,
       {"NNNN new            "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meanwhile);
    if (idOf(late).empty()) {  // a restore before took it away: as the fixture left it
      ASSERT_TRUE(NoOtherSession());
      ASSERT_EQ(Call({"restore", dump}).exit, 0);
      make(late, "LATE 1\n");
    }
    ASSERT_EQ(idOf(late), lateId);
    Child program({}, {}, {"BRQ_RECORD_SERVER=" + programsSetting});
    ASSERT_EQ(program.Status("open " + late), 0);
    ASSERT_EQ(program.Status(op(BtrOp::GetEqual, "LATE")), 0);
    if (c.transaction) {
      ASSERT_EQ(program.Status(op(BtrOp::BeginTransaction)), 0);
      ASSERT_EQ(program.Status(write(BtrOp::Insert, "TTTT in the transaction")), 0);
    }
    EndSessionsOf(tree, program.pid());
    ASSERT_TRUE(NoOtherSession());
    if (c.restore) {
      const AdminRun r = Call({"restore", dump});
      ASSERT_EQ(r.exit, 0) << r.err;
      make(made, "NNNN new\n");
      ASSERT_EQ(idOf(made), lateId);
    }
    EXPECT_EQ(program.Status(write(BtrOp::Insert, "XXXX at the loss")), BtrStatus::ServerGone);
    ASSERT_EQ(c.answers.size(), std::size(calls));
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      EXPECT_EQ(program.Status(calls[i].line), c.answers[i]) << calls[i].what;
    }
    EXPECT_EQ(AllRecords(c.file), c.records);
    EXPECT_EQ(program.Status(op(BtrOp::Close)), 0);
    // The program opens its file again, or finds it gone.
    EXPECT_EQ(program.Status("open " + late), c.restore ? BtrStatus::FileNotFound : 0);
    ASSERT_EQ(program.Status("open " + c.file), 0);
    EXPECT_EQ(program.Status(op(BtrOp::GetFirst)), 0);
    EXPECT_EQ(program.Status(op(BtrOp::Close)), 0);
  }
}

// A restore on a server of the test's own, over its socket, which the test
// restarts as an administrator does (every session ended, the server
// stopped, then started again on its data).
struct ServerOfItsOwn {
  OwnRecordServer own{OwnRecordServer::Reach::SocketOnly};
};
class AdminRestoreRestarted : protected ServerOfItsOwn, public AdminRestore {
 protected:
  AdminRestoreRestarted() : AdminRestore(&own) {}
  // How often this process has found the server not answering (the
  // restore, asking it again while it restarts).
  static inline std::atomic<int> failures{0};
  static void Failed(const std::string&, const std::string&) { ++failures; }
};

// A restore cut short by the server's restart says what became of it as
// the server tells once it answers again, asked on a new session (within
// the bound of a statement; the restore's clock stands still here, and the
// server is started again once the restore has found it not answering).
// Before its COMMIT was sent (psql in its transaction, pg_restore's script
// held back meanwhile), nothing was restored. Its COMMIT sent and the
// server restarted before it committed (a deferred trigger of the dump's
// script sleeps at the COMMIT), the server rolled it back. Its COMMIT sent
// and committed, the answer lost (the COMMIT waits for a synchronous
// standby that is not there), the database is restored. Where the server
// does not answer again within the bound (the restore's clock jumps once
// it has found it not answering), a COMMIT never sent has kept nothing,
// and of one sent it is not known, told with the query that tells it once
// the server is back.
TEST_F(AdminRestoreRestarted, ARestoreCutShortByTheServersRestartSaysWhatTheServerSays) {
  SetConnectFailureLog(&Failed);
  const auto standby = [&](bool waited) {
    const std::string name = waited ? "brq_absent_standby" : "";
    EXPECT_EQ(own.Exec("postgres", waited ? "ALTER SYSTEM SET synchronous_standby_names = '" + name + "'"
                                          : std::string("ALTER SYSTEM RESET synchronous_standby_names")),
              "");
    EXPECT_EQ(own.Exec("postgres", "SELECT pg_reload_conf()"), "");
    return Awaited([&] { return Watched("SHOW synchronous_standby_names") == name; });
  };
  struct Afterwards {
    std::function<bool(bool)> standby;
    ~Afterwards() {
      standby(false);
      SetConnectFailureLog(nullptr);
    }
  } afterwards{standby};
  ASSERT_EQ(own.Exec("postgres", "ALTER DATABASE " + tree.database() + " SET synchronous_commit = on"), "");
  // The dump's script with a deferred trigger that holds its COMMIT.
  const std::string pgRestore = FoundOnPath("pg_restore"), held = tree_.root() + "/held.sql";
  std::ofstream(held) << "CREATE FUNCTION pg_temp.brq_held() RETURNS trigger LANGUAGE plpgsql AS $brq_held$"
                         " BEGIN PERFORM pg_catalog.pg_sleep("
                      << kHangBoundMs / 1000 << "); RETURN NULL; END $brq_held$;\n"
                         "CREATE TEMP TABLE brq_held(x int);\n"
                         "CREATE CONSTRAINT TRIGGER brq_held AFTER INSERT ON pg_temp.brq_held DEFERRABLE INITIALLY"
                         " DEFERRED FOR EACH ROW EXECUTE FUNCTION pg_temp.brq_held();\n"
                         "INSERT INTO pg_temp.brq_held VALUES (1);\n";
  const std::string late = "/D/DAT/BRQ/LATE.BTR";
  const auto madeAgain = [&] {
    if (ServerFiles().size() == 2) {  // restored before: a file made after the dump again
      ASSERT_EQ(Call({"create", late, "--record-length", "20", "--key-length", "4"}).exit, 0);
      ASSERT_EQ(Call({"import", late}, "LATE 1\n").exit, 0);
    }
  };
  // psql's session once its COMMIT waits for `event`.
  const auto committing = [&](const std::string& event) {
    return Watched("SELECT count(*) FROM pg_stat_activity WHERE datname = '" + tree.database() +
                   "' AND application_name = 'psql' AND query LIKE '%COMMIT;%' AND wait_event = '" + event + "'") ==
           "1";
  };
  enum class Cut { BeforeTheCommit, AtTheCommit, AfterTheCommit };
  const std::string notBack = "the record server did not answer again within 30 s: ";
  const struct {
    const char* when;
    Cut cut;
    bool back;      // the server answers again within the bound
    bool restored;  // what the database holds afterwards
    std::string error, errorEnd;  // the error, or how it begins and ends
  } cases[] = {
      {"before its COMMIT was sent", Cut::BeforeTheCommit, true, false,
       "psql ended with exit code 2; nothing was restored", ""},
      {"its COMMIT sent, not committed", Cut::AtTheCommit, true, false,
       "psql ended with exit code 2 after the restore's COMMIT was sent; the server rolled it back; nothing was"
       " restored",
       ""},
      {"its COMMIT sent and committed, the answer lost", Cut::AfterTheCommit, true, true, "", ""},
      {"before its COMMIT was sent, the server not back", Cut::BeforeTheCommit, false, false,
       "psql ended with exit code 2; nothing was restored: its COMMIT was never sent (the server could not be asked to"
       " confirm it: " + notBack,
       ")"},
      {"its COMMIT sent and committed, the server not back", Cut::AfterTheCommit, false, true,
       "psql ended with exit code 2 after the restore's COMMIT was sent; whether the server kept it is not known (" +
           notBack,
       "') there tells (committed: restored; aborted: nothing was restored)"},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    madeAgain();
    const std::string before = State();
    const std::string dir = tree_.root() + "/run" + std::to_string(++run);
    Gate gate(dir);
    std::optional<OnPath> restoring;
    if (c.cut == Cut::BeforeTheCommit) restoring.emplace(dir, "pg_restore", WhenWritingTheScript(gate.Hold()));
    if (c.cut == Cut::AtTheCommit) {
      restoring.emplace(dir, "pg_restore",
                        WhenWritingTheScript("'" + pgRestore + "' \"$@\" | sed '/^SET row_security = off;$/r " +
                                             held + "'; exit"));
    }
    if (c.cut == Cut::AfterTheCommit) {
      ASSERT_TRUE(standby(true));
    }
    ASSERT_TRUE(NoOtherSession());
    failures = 0;
    std::atomic<bool> halted{false}, resumed{false};
    std::thread restarter([&] {
      const bool cut = Awaited([&] {
        switch (c.cut) {
          case Cut::BeforeTheCommit: return gate.Held() && InItsTransaction();
          case Cut::AtTheCommit: return committing("PgSleep");
          default: return committing("SyncRep");
        }
      });
      halted = cut && own.Halt(false);
      if (c.cut == Cut::BeforeTheCommit) gate.Open();
      if (halted && c.back && Awaited([] { return failures > 0; })) resumed = own.Resume();
    });
    server::Restored restored;
    std::string error;
    bool kept = false;
    {
      JumpingClockInForce clock([&] { return !c.back && failures > 0; });
      kept = server::Restore(dump, restored, error, {});
    }
    restarter.join();
    ASSERT_TRUE(halted);
    if (c.back) {
      ASSERT_TRUE(resumed);
    } else {
      ASSERT_TRUE(own.Resume());
    }
    if (c.cut == Cut::AfterTheCommit) {
      ASSERT_TRUE(standby(false));
    }
    EXPECT_EQ(kept, c.restored && c.back);
    if (c.errorEnd.empty()) {
      EXPECT_EQ(error, c.error);
    } else {
      EXPECT_TRUE(error.starts_with(c.error) && error.ends_with(c.errorEnd)) << error;
    }
    if (kept) {
      EXPECT_EQ(restored.takenAway, std::vector<std::string>{late});
    }
    EXPECT_EQ(State(), c.restored ? dumped : before);
    // The query it names tells, now that the server is back.
    if (const std::size_t at = error.find("SELECT pg_xact_status("); at != std::string::npos) {
      EXPECT_EQ(Watched(error.substr(at, error.find(" there tells") - at)), "committed");
    }
  }
}

// psql, which runs the restore's script, is given the setting as the engine
// takes it: every keyword the setting gives (of a URI too), the engine's
// bound of connecting and TCP probes where it gives none, verify-full where
// it chooses no TLS; a password it holds goes apart, never onto psql's
// command line.
TEST(RestoreClient, PsqlConnectsAsTheEngineDoes) {
  const struct {
    std::string setting;
    std::string sslmode, timeout, keepalivesIdle, dbname, password;
  } cases[] = {
      {"host=server.office dbname=brq user=brqadmin", "verify-full", "10", "15", "brq", ""},
      {"postgresql://brqadmin:secret@server.office/brq?sslmode=require&connect_timeout=0", "require", "10", "15", "brq",
       "secret"},
      {"service=office", "", "10", "15", "", ""},
      {"host=/run/postgresql dbname='o\\'brien \\\\x' connect_timeout=3 keepalives_idle=60", "verify-full", "3",
       "60", "o'brien \\x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    std::string conninfo, password, sslpassword, error;
    ASSERT_TRUE(server::ClientSetting(c.setting, conninfo, password, sslpassword, error)) << error;
    EXPECT_EQ(password, c.password);
    if (!c.password.empty()) {
      EXPECT_EQ(conninfo.find(c.password), std::string::npos) << conninfo;
    }
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
    ASSERT_NE(options, nullptr) << conninfo;
    std::map<std::string, std::string> given;
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
      if (o->val) given[o->keyword] = o->val;
    }
    PQconninfoFree(options);
    EXPECT_EQ(given["sslmode"], c.sslmode);
    EXPECT_EQ(given["connect_timeout"], c.timeout);
    EXPECT_EQ(given["keepalives_idle"], c.keepalivesIdle);
    EXPECT_EQ(given["dbname"], c.dbname);
    EXPECT_EQ(given.count("password"), 0u);
  }
  std::string conninfo, password, sslpassword, error;
  EXPECT_FALSE(server::ClientSetting("host='unterminated", conninfo, password, sslpassword, error));
  EXPECT_NE(error.find("unterminated quoted string"), std::string::npos) << error;
}

}  // namespace
}  // namespace brq::test
