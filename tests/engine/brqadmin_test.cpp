// The admin tool as other tools call it: arguments, exit codes, the record
// format of import and export.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <pwd.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "admin/drivewalk.h"
#include "admin/makerlock.h"
#include "admin/serverfile.h"
#include "admin/serverrestore.h"
#include "admin/serversql.h"
#include "engine/serverconnect.h"
#include "engine/servername.h"
#include "engine_support.h"
#include "tests/support/delaylink.h"

extern char** environ;

namespace brq::test {
namespace {

struct AdminRun {
  int exit = -1;
  std::string out;
  std::string err;
  long peakKb = 0;  // the most memory the run held (resident), KiB
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Admin : public OnBothHomes {
 protected:
  AdminRun Call(std::vector<std::string> args, const std::string& input = "") {
    return Run(BRQADMIN, std::move(args), input);
  }
  // A program (a path, or a name looked up in PATH) run with `args`.
  AdminRun Run(std::string exe, std::vector<std::string> args, const std::string& input = "") {
    const std::string in = tree_.root() + "/stdin", out = tree_.root() + "/stdout", err = tree_.root() + "/stderr";
    std::ofstream(in, std::ios::binary) << input;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{exe.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    AdminRun r;
    if (posix_spawnp(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      rusage usage{};
      ::wait4(pid, &status, 0, &usage);
      r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      r.peakKb = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&fa);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
  }

  DriveTree tree_;
  const std::string file_ = tree_.Real("BRQ-DATA.BTR");
};
BRQ_ON_BOTH_HOMES(Admin);

TEST_P(Admin, BadArgumentsGiveTheUsageAndExitCode2) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"create"},
      {"frobnicate", file_},
      {"create", file_},
      {"create", file_, "--record-length", "51"},
      {"create", file_, "--record-length", "4", "--key-length", "5"},
      {"create", file_, "--record-length", "x1", "--key-length", "4"},
      {"create", file_, "--record-length", "0", "--key-length", "4"},
      {"create", file_, "--record-length", "51", "--key-length", "4", "--unique"},
      {"backup", file_},
      {"stat", file_, "extra"},
      {"stat", "--utf8", file_},
      {"import", "--utf8"},
      {"export", "--utf8", file_, "extra"},
      {"copy-all", "server:"},
      {"copy-all", "server:", "server:"},
      {"copy-all", tree_.root(), tree_.root()},
      {"copy-all", "--keep-existing", "server:"},
      {"copy-all", tree_.root(), "server:", "extra"},
      {"copy-all", "server:", "server:X"},
      {"form", "extra"},
      {"upgrade", file_},
      {"restore"},
      {"restore", ""},
      {"restore", "brq.dump", "extra"},
  };
  for (const auto& args : cases) {
    const AdminRun r = Call(args);
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.err.rfind("usage: brqadmin create FILE --record-length N --key-length K [--duplicates]\n", 0), 0u);
    EXPECT_NE(r.err.find("\n       brqadmin form\n       brqadmin upgrade\n       brqadmin restore DUMP\n"),
              std::string::npos)
        << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_P(Admin, CreateImportExportStatVerify) {
  ASSERT_EQ(Call({"create", file_, "--record-length", "12", "--key-length", "4"}).exit, 0);
  EXPECT_EQ(Call({"create", file_, "--record-length", "12", "--key-length", "4"}).exit, 1) << "never over a file";
  // Short lines are filled with blanks; CR LF is taken as a line end; the
  // bytes are Windows-1252 (Ä Ö) and come back unchanged, in key order.
  const std::string input = std::string("BV13 tolv\r\n") + "\xC4" + "BC1\n" + "AB12 tolv12c\n" + "\xD6\n";
  AdminRun r = Call({"import", file_}, input);
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "4 records imported\n");
  r = Call({"export", file_});
  ASSERT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, std::string("AB12 tolv12c\n") + "BV13 tolv   \n" + "\xC4" + "BC1        \n" +
                       "\xD6" + "           \n");
  r = Call({"stat", file_});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "record-length 12\nkey-length 4\nduplicates no\npage-size 4096\nrecords 4\n");
  r = Call({"verify", file_});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "ok\n");
}

TEST_P(Admin, AFailedImportImportsNothing) {
  ASSERT_EQ(Call({"create", file_, "--record-length", "8", "--key-length", "2"}).exit, 0);
  ASSERT_EQ(Call({"import", file_}, "AA one\n").exit, 0);
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      {"BB two\nCC too long\n", "brqadmin: line 2: longer than the record length 8; nothing imported\n"},
      {"BB two\nAA dup\n", "brqadmin: line 2: duplicate key; nothing imported\n"},
  };
  for (const auto& c : cases) {
    const AdminRun r = Call({"import", file_}, c.input);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(Call({"export", file_}).out, "AA one  \n");
  }
}

TEST_P(Admin, DuplicatesFileTakesEqualKeys) {
  ASSERT_EQ(Call({"create", file_, "--record-length", "6", "--key-length", "2", "--duplicates"}).exit, 0);
  ASSERT_EQ(Call({"import", file_}, "BB 1\nAA 1\nBB 2\n").exit, 0);
  EXPECT_EQ(Call({"export", file_}).out, "AA 1  \nBB 1  \nBB 2  \n");
  EXPECT_EQ(Call({"stat", file_}).out, "record-length 6\nkey-length 2\nduplicates yes\npage-size 4096\nrecords 3\n");
}

TEST_F(Admin, VerifyFindsDamage) {
  ASSERT_EQ(Call({"create", file_, "--record-length", "6", "--key-length", "2"}).exit, 0);
  ASSERT_EQ(Call({"import", file_}, "AA 1\nBB 2\n").exit, 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "UPDATE rec SET data = x'4141' WHERE id = 1; UPDATE rec SET k = x'5858' WHERE id = 2", nullptr,
               nullptr, nullptr);
  sqlite3_close(db);
  const AdminRun r = Call({"verify", file_});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "record 1: length 2, not 6\nrecord 2: key is not the head of the record\n");
}

// What makes a file no record file is said: its header, its description.
TEST_F(Admin, VerifySaysWhatMakesAFileNoRecordFile) {
  auto sql = [](const std::string& path, const char* statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  };
  auto ours = [&](const char* statements) {
    return [&, statements] {
      ASSERT_EQ(Call({"create", file_, "--record-length", "6", "--key-length", "2"}).exit, 0);
      if (*statements) sql(file_, statements);
    };
  };
  const struct {
    const char* what;
    std::function<void()> make;
    std::string why;
  } cases[] = {
      {"empty", [&] { std::ofstream(file_).flush(); }, "the file is empty"},
      {"text", [&] { std::ofstream(file_) << "text\n"; }, "its first bytes are no database header"},
      {"another program's database", [&] { sql(file_, "CREATE TABLE t(x)"); },
       "a database of another program (application id 0)"},
      {"header damaged",
       [&] {
         ours("")();
         std::fstream f(file_, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(16);
         f.write("\x00\x03", 2);  // a page size no database has
       },
       "its database header is damaged"},
      {"no description", ours("DROP TABLE meta"),
       "its description (table meta) is missing or damaged (no such table: meta)"},
      {"empty description", ours("DELETE FROM meta"), "its description (table meta) is empty"},
      {"damaged description", ours("UPDATE meta SET record_length = 0"),
       "its description is damaged (record length 0, key length 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file_);
    std::filesystem::remove(file_ + ".lck");
    c.make();
    const AdminRun r = Call({"verify", file_});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "brqadmin: " + file_ + ": not a record file: " + c.why + "\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Admin, NotARecordFileIsRefused) {
  std::ofstream(file_) << "text\n";
  for (const char* cmd : {"stat", "export", "verify", "locks", "import"}) {
    const AdminRun r = Call({cmd, file_});
    EXPECT_EQ(r.exit, 1) << cmd;
  }
  EXPECT_EQ(Call({"stat", tree_.Real("MISSING.BTR")}).exit, 1);
}

TEST_F(Admin, BackupIsAWorkingCopy) {
  ASSERT_EQ(Call({"create", file_, "--record-length", "6", "--key-length", "2"}).exit, 0);
  ASSERT_EQ(Call({"import", file_}, "AA 1\nBB 2\n").exit, 0);
  // A program holds a lock and a transaction is open while the copy is made.
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("BRQ-DATA.BTR")), 0);
  ASSERT_EQ(ch.Op(BtrOp::GetEqual + BtrOp::SingleLockNoWait, "AA"), 0);
  ASSERT_EQ(ch.Plain(BtrOp::BeginTransaction), 0);
  ASSERT_EQ(ch.Write(BtrOp::Insert, "CC 3"), 0);
  const std::string copy = tree_.Real("COPY.BTR");
  ASSERT_EQ(Call({"backup", file_, copy}).exit, 0);
  ASSERT_EQ(ch.Plain(BtrOp::EndTransaction), 0);
  EXPECT_EQ(Call({"export", copy}).out, "AA 1  \nBB 2  \n");
  EXPECT_EQ(Call({"verify", copy}).out, "ok\n");
  EXPECT_TRUE(HeldLocks(copy).empty());
  Channel c2;
  ASSERT_EQ(c2.Open(DriveTree::Logical("COPY.BTR")), 0);
  EXPECT_EQ(c2.Write(BtrOp::Insert, "DD 4"), 0);
  EXPECT_EQ(Call({"backup", file_, copy}).exit, 1) << "never over a file";
}

TEST_P(Admin, LocksShowsTheLockedRecords) {
  ASSERT_EQ(Call({"create", file_, "--record-length", "6", "--key-length", "2"}).exit, 0);
  ASSERT_EQ(Call({"import", file_}, "AA 1\n\xC4\xD6 2\n").exit, 0);
  EXPECT_EQ(Call({"locks", file_}).out, "no locks\n");
  // One lock held here, one by another program (installed as BRQTEST.EXE:
  // named without the .EXE).
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("BRQ-DATA.BTR")), 0);
  ASSERT_EQ(ch.Op(BtrOp::GetEqual + BtrOp::SingleLockNoWait, "\xC4\xD6"), 0);
  Child other({}, "BRQTEST.EXE");
  ASSERT_EQ(other.Status("open " + file_), 0);
  ASSERT_EQ(other.Status("op " + std::to_string(BtrOp::GetEqual + BtrOp::SingleLockNoWait) + " AA"), 0);
  const AdminRun r = Call({"locks", file_});
  EXPECT_EQ(r.exit, 0);
  // On the server the holder's program, process and machine; locally its process.
  const auto holder = [&](const std::string& program, pid_t pid) {
    if (GetParam() == Home::Local) return std::to_string(pid);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string head = program + " (process " + std::to_string(pid) + " on " + host + ", machine ";
    const auto at = r.out.find(head);
    return at == std::string::npos ? head + "?)" : r.out.substr(at, r.out.find('\n', at) - at);
  };
  EXPECT_EQ(r.out, "file\tkey\tprocess\n" + file_ + "\t'AA'\t" + holder("BRQTEST", other.pid()) + "\n" + file_ +
                       "\t'ÄÖ'\t" + holder(program_invocation_short_name, ::getpid()) + "\n");
  other.Kill();
  ASSERT_EQ(ch.Plain(BtrOp::Unlock), 0);
  EXPECT_EQ(Call({"locks", file_}).out, "no locks\n");
}

TEST_P(Admin, ImportAndExportConvertUtf8WhenAsked) {
  ASSERT_EQ(Call({"create", file_, "--record-length", "8", "--key-length", "2"}).exit, 0);
  AdminRun r = Call({"import", "--utf8", file_}, "ÅÄ 1 €\r\nÖB 2 é\n");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "2 records imported\n");
  EXPECT_EQ(Call({"export", file_}).out, "\xC5\xC4 1 \x80  \n\xD6" "B 2 \xE9  \n") << "stored as Windows-1252";
  EXPECT_EQ(Call({"export", file_, "--utf8"}).out, "ÅÄ 1 €  \nÖB 2 é  \n");
  r = Call({"import", file_}, "CC 3\n");
  EXPECT_EQ(r.out, "1 record imported\n");
  // A character Windows-1252 has not, or bytes that are not UTF-8: the line
  // is named and nothing is imported.
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      {"DD 4\nΩm 5\n", "brqadmin: line 2: \"Ω\" (U+03A9) is not a Windows-1252 character; nothing imported\n"},
      {"DD 4\nEE 5\nłó 6\n", "brqadmin: line 3: \"ł\" (U+0142) is not a Windows-1252 character; nothing imported\n"},
      {"D\xC0\xAF 4\n", "brqadmin: line 1: not UTF-8 at byte 2; nothing imported\n"},
      {"DD \xED\xA0\x80\n", "brqadmin: line 1: not UTF-8 at byte 4; nothing imported\n"},
  };
  for (const auto& c : cases) {
    r = Call({"import", "--utf8", file_}, c.input);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, c.message);
  }
  EXPECT_EQ(Call({"stat", file_}).out, "record-length 8\nkey-length 2\nduplicates no\npage-size 4096\nrecords 3\n");
  r = Call({"import", file_, "--utf8", "--utf8"}, "FF\n");
  EXPECT_EQ(r.exit, 2);
  EXPECT_NE(r.err.find("one record per line"), std::string::npos) << "the usage states the format";
  EXPECT_NE(r.err.find("Windows-1252"), std::string::npos);
}

// Copies between the local disk and the record server: the same records,
// in the same order for Step Next, and never over a file; a copy that cannot
// be finished leaves nothing.
class AdminCopy : public Admin {};

TEST_F(AdminCopy, CopiesALocalFileToTheServerAndBack) {
  DriveTree tree(Home::Server);
  const std::string setting = ::brq::RecordServer();
  const std::string local = tree.root() + "/D/DAT/BRQ/LOCAL.BTR", back = tree.root() + "/D/DAT/BRQ/BACK.BTR";
  auto stepOrder = [](const std::string& logical) {
    Channel ch;
    EXPECT_EQ(ch.Open(logical), 0);
    std::vector<std::string> seen;
    while (ch.Op(BtrOp::StepNext) == 0) seen.push_back(ch.Record());
    EXPECT_EQ(ch.Plain(BtrOp::Close), 0);
    return seen;
  };
  SetRecordServer("");
  std::string error;
  ASSERT_TRUE(CreateRecordFile(local, 10, 2, true, error)) << error;
  {
    Channel ch;
    ASSERT_EQ(ch.Open(DriveTree::Logical("LOCAL.BTR")), 0);
    for (const char* r : {"BB 1", "AA 1", "BB 2", "\xC4\xD6 3"}) ASSERT_EQ(ch.Write(BtrOp::Insert, r), 0);
    ASSERT_EQ(ch.Plain(BtrOp::Close), 0);
  }
  const auto localRecords = AllRecords(local);
  const auto localSteps = stepOrder(DriveTree::Logical("LOCAL.BTR"));
  SetRecordServer(setting);

  AdminRun r = Call({"copy", local, "server:" + DriveTree::Logical("COPY.BTR")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "4 records copied\n");
  EXPECT_EQ(AllRecords(tree.Real("COPY.BTR")), localRecords);
  EXPECT_EQ(stepOrder(DriveTree::Logical("COPY.BTR")), localSteps);
  EXPECT_EQ(Call({"stat", DriveTree::Logical("COPY.BTR")}).out,
            "record-length 10\nkey-length 2\nduplicates yes\npage-size 4096\nrecords 4\n");
  EXPECT_TRUE(Verifies(tree.Real("COPY.BTR")));
  // Never over a file, on either side.
  r = Call({"copy", local, "server:" + tree.Real("COPY.BTR")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("already exists; nothing copied"), std::string::npos) << r.err;
  EXPECT_EQ(Call({"copy", "server:" + tree.Real("COPY.BTR"), local}).exit, 1);

  // The copy on the disk, and its lock file, are for the eyes of whoever
  // made it only, whatever the umask (as copy-all's way back).
  const mode_t umaskWas = ::umask(022);
  r = Call({"copy", "server:" + tree.Real("COPY.BTR"), back});
  ::umask(umaskWas);
  ASSERT_EQ(r.exit, 0) << r.err;
  for (const std::string& written : {back, back + ".lck"}) {
    struct stat st {};
    ASSERT_EQ(::stat(written.c_str(), &st), 0) << written;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << written;
  }
  SetRecordServer("");
  EXPECT_EQ(AllRecords(back), localRecords);
  EXPECT_EQ(stepOrder(DriveTree::Logical("BACK.BTR")), localSteps);
  EXPECT_TRUE(Verifies(back));
  SetRecordServer(setting);
}

// A key that comes twice into a file without duplicate keys (verify keeps
// such a file from being copied; a copy that meets one all the same) is
// told in the admin tool's words, and leaves nothing.
TEST_F(AdminCopy, AKeyThatComesTwiceIsToldInTheAdminToolsWords) {
  DriveTree tree(Home::Server);
  RecordFileInfo shape;
  shape.recordLength = 8;
  shape.keyLength = 4;
  std::string error;
  EXPECT_FALSE(server::CreateFilled(
      "/D/DAT/BRQ/TWICE.BTR", shape,
      [](const server::RecordSink& put) { return put("AAAA 1  ") && put("\xC4\x01  2   ") && put("\xC4\x01  3   "); },
      [](const server::RecordWalk&) { return true; }, error));
  EXPECT_EQ(error, "/D/DAT/BRQ/TWICE.BTR: the key '\xC3\x84\\x01' comes twice, and the file takes no duplicate keys");
  std::vector<std::string> names;
  ASSERT_TRUE(ListServerRecordFiles(names, error)) << error;
  EXPECT_TRUE(names.empty());
}

TEST_F(AdminCopy, ACopyThatCannotBeFinishedLeavesNothing) {
  DriveTree tree(Home::Server);
  const std::string setting = ::brq::RecordServer();
  ASSERT_EQ(Call({"create", tree.Real("SRC.BTR"), "--record-length", "6", "--key-length", "2"}).exit, 0);
  ASSERT_EQ(Call({"import", tree.Real("SRC.BTR")}, "AA 1\nBB 2\n").exit, 0);
  // A local target whose folder is not there, a server target whose name
  // does not map, a source that is missing.
  const std::vector<std::vector<std::string>> cases = {
      {"copy", "server:" + tree.Real("SRC.BTR"), tree.root() + "/NO/SUCH/FOLDER/T.BTR"},
      {"copy", "server:" + tree.Real("SRC.BTR"), "server:D:\\DAT\\..\\T.BTR"},
      {"copy", "server:" + tree.Real("MISSING.BTR"), "server:" + tree.Real("T.BTR")},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[2]);
    const AdminRun r = Call(args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("nothing copied"), std::string::npos) << r.err;
  }
  RecordFileInfo info;
  std::string error;
  EXPECT_FALSE(ReadRecordFileInfo(tree.Real("T.BTR"), info, error));
  EXPECT_FALSE(std::filesystem::exists(tree.root() + "/NO"));
  // Without a server set, a server side is refused.
  ::unsetenv("BRQ_RECORD_SERVER");
  const AdminRun r = Call({"copy", "server:" + tree.Real("SRC.BTR"), tree.root() + "/T.BTR"});
  ::setenv("BRQ_RECORD_SERVER", setting.c_str(), 1);
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("no record server is set"), std::string::npos) << r.err;
}

// A file on the server has one name, whichever form the admin tool is given
// (a logical path, or the name from the drive letter on, both UTF-8 on its
// command line) and however the programs open it (Windows-1252); a name no
// program can open is refused, and nothing is made for it.
class AdminNames : public Admin {};

TEST_F(AdminNames, BothFormsNameTheFileTheProgramsOpen) {
  DriveTree tree(Home::Server);
  const std::vector<std::string> create = {"--record-length", "6", "--key-length", "2"};
  auto make = [&](const std::string& name) {
    std::vector<std::string> args = {"create", name};
    args.insert(args.end(), create.begin(), create.end());
    return Call(args);
  };
  AdminRun r = make("D:\\HDAT\\ÅÄÖ.BTR");
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(Call({"import", "/D/HDAT/ÅÄÖ.BTR"}, "AA 1\n").exit, 0);
  Channel ch;
  ASSERT_EQ(ch.Open("D:\\HDAT   \\\xC5\xC4\xD6.BTR"), 0) << "the programs' path, Windows-1252";
  ASSERT_EQ(ch.Op(BtrOp::GetEqual, "AA"), 0);
  ASSERT_EQ(ch.Write(BtrOp::Insert, "BB 2"), 0);
  for (const char* name : {"D:\\HDAT\\ÅÄÖ.BTR", "d:\\HDAT \\ÅÄÖ.BTR", "/D/HDAT/ÅÄÖ.BTR"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Call({"export", name}).out, "AA 1  \nBB 2  \n");
    r = make(name);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "brqadmin: /D/HDAT/ÅÄÖ.BTR: already exists\n");
  }
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(ListServerRecordFiles(names, error)) << error;
  EXPECT_EQ(names, std::vector<std::string>{"/D/HDAT/ÅÄÖ.BTR"});
}

TEST_F(AdminNames, ANameNoProgramCanOpenIsRefusedByCreateAndCopy) {
  DriveTree tree(Home::Server);
  const std::string local = tree.root() + "/D/DAT/BRQ/LOCAL.BTR";
  const std::string setting = ::brq::RecordServer();
  SetRecordServer("");
  std::string made;
  EXPECT_TRUE(CreateRecordFile(local, 6, 2, false, made)) << made;
  SetRecordServer(setting);
  const std::string refused[] = {
      "/D/../../X.BTR", "/D/DAT/./X.BTR", "/d/DAT/X.BTR", "/D/DAT /X.BTR", "/D//X.BTR", "/DAT/X.BTR",
      "/D/DAT/Ω.BTR",   "D:\\DAT\\Ω.BTR", "D:\\DAT\\..\\X.BTR", "X.BTR",   "/D/DAT/",
  };
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    AdminRun r = Call({"create", name, "--record-length", "6", "--key-length", "2"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "brqadmin: " + name + ": refused, no logical path gives this name\n");
    r = Call({"copy", local, "server:" + name});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "brqadmin: " + name + ": refused, no logical path gives this name; nothing copied\n");
  }
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(ListServerRecordFiles(names, error)) << error;
  EXPECT_EQ(names, std::vector<std::string>{});
}

// A large file goes to the server and back record by record as it is read:
// the copy never holds the file in memory (it once held it four times over).
TEST_F(AdminCopy, ALargeFileIsCopiedWithoutHoldingItInMemory) {
  DriveTree tree(Home::Server);
  const std::string setting = ::brq::RecordServer();
  const std::string local = tree.root() + "/D/DAT/BRQ/LARGE.BTR", back = tree.root() + "/D/DAT/BRQ/BACK.BTR";
  constexpr int kRecords = 12000;
  constexpr long kFileKb = kRecords * 4096L / 1024;  // 48 MiB of records
  SetRecordServer("");
  std::string error;
  ASSERT_TRUE(CreateRecordFile(local, 4096, 8, false, error)) << error;
  {
    PositionBlock block{};
    ASSERT_EQ(EngineOpenPath(local, block), 0);
    std::vector<std::uint8_t> record(4096), key(8);
    std::uint32_t len = 0;
    ASSERT_EQ(EngineCall(BtrOp::BeginTransaction, block, {}, len, {}, 0), 0);
    for (int i = 0; i < kRecords; ++i) {
      std::fill(record.begin(), record.end(), static_cast<std::uint8_t>('a' + i % 26));
      const std::string k = std::to_string(10000000 + i);
      std::copy(k.begin(), k.end(), record.begin());
      len = 4096;
      ASSERT_EQ(EngineCall(BtrOp::Insert, block, record, len, key, 0), 0);
    }
    ASSERT_EQ(EngineCall(BtrOp::EndTransaction, block, {}, len, {}, 0), 0);
    EngineCall(BtrOp::Close, block, {}, len, {}, 0);
  }
  SetRecordServer(setting);
  const AdminRun there = Call({"copy", local, "server:/D/DAT/BRQ/LARGE.BTR"});
  ASSERT_EQ(there.exit, 0) << there.err;
  EXPECT_EQ(there.out, "12000 records copied\n");
  EXPECT_LT(there.peakKb, kFileKb);
  const AdminRun home = Call({"copy", "server:/D/DAT/BRQ/LARGE.BTR", back});
  ASSERT_EQ(home.exit, 0) << home.err;
  EXPECT_LT(home.peakKb, kFileKb);
  EXPECT_EQ(Call({"stat", "/D/DAT/BRQ/LARGE.BTR"}).out,
            "record-length 4096\nkey-length 8\nduplicates no\npage-size 4096\nrecords 12000\n");
}

// The record server's database as the admin tool sees it: which form it
// has, the upgrade from an earlier version's, and what a restore leaves.
class AdminForm : public Admin {
 protected:
  void UpgradeTheCountingVersion(bool defaults);
};

// A login role of the test's own, named `prefix` and the process id,
// dropped again with what it owns in the tree's database however the test
// ends.
class LoginRole {
 public:
  LoginRole(const DriveTree& tree, const std::string& prefix)
      : tree_(tree), name_(prefix + std::to_string(::getpid())) {
    EXPECT_EQ(tree.server()->Exec("postgres", "DROP ROLE IF EXISTS " + name_ + "; CREATE ROLE " + name_ + " LOGIN"),
              "");
  }
  ~LoginRole() {
    tree_.server()->Exec(tree_.database(), "DROP OWNED BY " + name_);
    tree_.server()->Exec("postgres", "DROP ROLE IF EXISTS " + name_);
  }
  LoginRole(const LoginRole&) = delete;
  LoginRole& operator=(const LoginRole&) = delete;
  const std::string& name() const { return name_; }

 protected:
  const DriveTree& tree_;

 private:
  std::string name_;
};

// A login role of the programs' kind named by BRQ_PROGRAMS_ROLE while it
// lives, dropped again however the test ends.
class ProgramsRoleNamed : public LoginRole {
 public:
  explicit ProgramsRoleNamed(const DriveTree& tree) : LoginRole(tree, "brq_form_") {
    ::setenv("BRQ_PROGRAMS_ROLE", name().c_str(), 1);
  }
  ~ProgramsRoleNamed() { ::unsetenv("BRQ_PROGRAMS_ROLE"); }
};

// The statements of the version that kept record counts, and the rights
// its set-up gave the programs' role `role` on every table there; with
// `defaults`, also as it gave them on every table made afterwards (the
// default privileges of the database's owner, which makes them; here the
// server's superuser).
std::string CountingVersion(const std::string& role, bool defaults = false) {
  return ReadFile(BRQ_SOURCE_DIR_PATH "/tests/support/counting_version.sql") +
         "; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role +
         (defaults ? "; ALTER DEFAULT PRIVILEGES GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO " + role : "");
}

// A database of the counting version with one file, UNIQUE.BTR.
void MakeCountingVersion(const DriveTree& tree, const std::string& role) {
  tree.Create("UNIQUE.BTR", 20, 4);
  ASSERT_EQ(tree.server()->Exec(tree.database(), CountingVersion(role)), "");
}

// What an upgrade of such a database (its programs' role `role`, `files`
// files, all counted) says it did.
std::string UpgradeDone(const std::string& role, const std::string& files) {
  return "dropped the triggers that kept record counts (on " + files + ") and their function brq_counted()\n"
         "dropped the count columns of the catalog (records, dupes)\n"
         "the programs' role " + role + " can no longer change the catalog (it reads it)\n";
}

// An installation on the local disk, under the tree, holding the record file
// /D/DAT/LOCAL.BTR (empty); its drive root.
std::string LocalInstallation(const DriveTree& tree) {
  const std::string root = tree.root() + "/install", setting = ::brq::RecordServer();
  std::filesystem::create_directories(root + "/D/DAT");
  SetRecordServer("");
  std::string error;
  EXPECT_TRUE(CreateRecordFile(root + "/D/DAT/LOCAL.BTR", 20, 4, false, error)) << error;
  SetRecordServer(setting);
  return root;
}

// A database made by the version that kept record counts (made here with
// that version's statements, on files of this version), its programs' role
// with the rights that version's set-up gave it, with or without the default
// privileges it made: `form` says what of that form is left and names the
// command that changes it; `upgrade` changes it and says what it did, and a
// second run has nothing to do. The files keep their records and go on
// working for the programs' role, which can no longer change the catalog nor
// gets rights on the tables made from then on.
TEST_F(AdminForm, UpgradeBringsADatabaseOfTheCountingVersionToThisVersionsForm) {
  for (const bool defaults : {false, true}) {
    SCOPED_TRACE(defaults ? "with the default privileges" : "without default privileges");
    UpgradeTheCountingVersion(defaults);
  }
}

void AdminForm::UpgradeTheCountingVersion(bool defaults) {
  DriveTree tree(Home::Server);
  ProgramsRoleNamed role(tree);
  const std::string owner = Ask(tree.server()->Setting(tree.database()), "SELECT current_user");
  const std::string unique = tree.Create("UNIQUE.BTR", 20, 4), dups = tree.Create("DUPS.BTR", 20, 4, true);
  {
    Channel u, d;
    ASSERT_EQ(u.Open(DriveTree::Logical("UNIQUE.BTR")), 0);
    ASSERT_EQ(d.Open(DriveTree::Logical("DUPS.BTR")), 0);
    for (const char* r : {"AAAA 1", "BBBB 2"}) ASSERT_EQ(u.Write(BtrOp::Insert, r), 0);
    for (const char* r : {"XXXX 1", "XXXX 2", "YYYY 3"}) ASSERT_EQ(d.Write(BtrOp::Insert, r), 0);
  }
  const auto uniqueRecords = AllRecords(unique), dupsRecords = AllRecords(dups);
  ASSERT_EQ(tree.server()->Exec(tree.database(), CountingVersion(role.name(), defaults)), "");
  const std::string asRole = ::brq::RecordServer() + " user=" + role.name();
  ASSERT_EQ(Ask(asRole, "INSERT INTO brq_rec_1(k, data) VALUES('CCCC', 'CCCC 3              ')"), "");
  ASSERT_EQ(Ask(asRole, "SELECT records FROM brq_file WHERE id = 1"), "3") << "the triggers count";

  AdminRun r = Call({"form"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "2 record files, in an earlier version's form:\n"
                   "  record counts kept by triggers on 2 record tables (function brq_counted())\n"
                   "  count columns in the catalog (records, dupes)\n"
                   "  the programs' role " + role.name() + " may change the catalog\n" +
                   (defaults ? "  default privileges give the programs' role " + role.name() + " rights on what " +
                                   owner + " makes\n"
                             : "") +
                   "brqadmin upgrade brings it to this version's form\n");
  r = Call({"upgrade"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, UpgradeDone(role.name(), "2 record tables") +
                       (defaults ? "dropped the default privileges that gave the programs' role " + role.name() +
                                       " rights on what " + owner + " makes\n"
                                 : "") +
                       "2 record files, in this version's form\n");
  r = Call({"upgrade"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "nothing to do: 2 record files, in this version's form\n");
  r = Call({"form"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "2 record files, in this version's form\n");

  EXPECT_EQ(Ask(asRole, "UPDATE brq_file SET record_length = 10"), "!42501");
  EXPECT_EQ(Ask(asRole, "SELECT count(*) FROM brq_file"), "2");
  EXPECT_EQ(Ask(tree.server()->Setting(tree.database()),
                "SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid WHERE c.relname LIKE 'brq_rec_%'"),
            "0");
  EXPECT_EQ(Ask(tree.server()->Setting(tree.database()), "SELECT count(*) FROM pg_default_acl"), "0");
  SetRecordServer(asRole);
  {
    Channel u, d;
    ASSERT_EQ(u.Open(DriveTree::Logical("UNIQUE.BTR")), 0);
    ASSERT_EQ(d.Open(DriveTree::Logical("DUPS.BTR")), 0);
    EXPECT_EQ(StatOf(u), (Counts{3, 3}));
    EXPECT_EQ(StatOf(d), (Counts{3, 2}));
    EXPECT_EQ(d.Write(BtrOp::Insert, "YYYY 4"), 0);
    EXPECT_EQ(StatOf(d), (Counts{4, 2}));
  }
  PositionBlock none{};
  std::uint32_t len = 0;
  EngineCall(BtrOp::Reset, none, {}, len, {}, 0);
  SetRecordServer(tree.server()->Setting(tree.database()));
  EXPECT_TRUE(Verifies(unique));
  EXPECT_TRUE(Verifies(dups));
  EXPECT_EQ(AllRecords(unique).size(), uniqueRecords.size() + 1);
  EXPECT_EQ(AllRecords(dups).size(), dupsRecords.size() + 1);
}

// As the programs' role, what is the database owner's work is refused
// before anything is changed, saying who is connected and who owns the
// database: making a file, copying one or all to the server, the upgrade.
// The form, that role's rights in it included, is told to it as to the
// owner.
TEST_F(AdminForm, AsTheProgramsRoleNothingIsMadeOrUpgradedAndTheFormIsToldWhole) {
  DriveTree tree(Home::Server);
  ProgramsRoleNamed role(tree);
  const std::string setting = tree.server()->Setting(tree.database()), asRole = setting + " user=" + role.name();
  const std::string owner = Ask(setting, "SELECT current_user");
  MakeCountingVersion(tree, role.name());
  const std::string root = LocalInstallation(tree);
  const std::string earlier = "1 record file, in an earlier version's form:\n"
                              "  record counts kept by triggers on 1 record table (function brq_counted())\n"
                              "  count columns in the catalog (records, dupes)\n"
                              "  the programs' role " + role.name() + " may change the catalog\n"
                              "brqadmin upgrade brings it to this version's form\n";
  const std::string refused = "brqadmin: record server: connected as " + role.name() +
                              ", not as the database's owner " + owner +
                              ": creating files, copying them to the server and upgrading are the owner's work";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"upgrade"}, refused + "; nothing changed\n"},
      {{"create", tree.Real("NEW.BTR"), "--record-length", "20", "--key-length", "4"}, refused + "\n"},
      {{"copy", "server:" + tree.Real("UNIQUE.BTR"), "server:" + tree.Real("NEW.BTR")}, refused + "; nothing copied\n"},
      {{"copy", root + "/D/DAT/LOCAL.BTR", "server:/D/DAT/LOCAL.BTR"}, refused + "; nothing copied\n"},
      {{"copy-all", root, "server:"}, refused + "; nothing copied\n"},
  };
  ::setenv("BRQ_RECORD_SERVER", asRole.c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
    const AdminRun r = Call(c.args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  const AdminRun asItSees = Call({"form"});
  ::setenv("BRQ_RECORD_SERVER", setting.c_str(), 1);
  EXPECT_EQ(asItSees.exit, 1) << asItSees.err;
  EXPECT_EQ(asItSees.out, earlier);
  const AdminRun r = Call({"form"});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(r.out, earlier);
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(ListServerRecordFiles(names, error)) << error;
  EXPECT_EQ(names, std::vector<std::string>{"/D/DAT/BRQ/UNIQUE.BTR"});
  // A role that may not read the catalog is told who reads the form whole.
  ASSERT_EQ(Ask(setting, "REVOKE SELECT ON brq_file FROM " + role.name() + "; SELECT 'revoked'"), "revoked");
  ::setenv("BRQ_RECORD_SERVER", asRole.c_str(), 1);
  const AdminRun unread = Call({"form"});
  ::setenv("BRQ_RECORD_SERVER", setting.c_str(), 1);
  EXPECT_EQ(unread.exit, 1);
  EXPECT_EQ(unread.out, "");
  EXPECT_NE(unread.err.find("permission denied for table brq_file (connected as " + role.name() +
                            ", which may not read all of it: the database's owner " + owner + " reads it whole)\n"),
            std::string::npos)
      << unread.err;
}

// Rights the programs' role has through PUBLIC or through a role whose
// rights it has are not the upgrade's to take: it takes the role's own,
// reads the form again, says what it did and what is left, and ends with
// exit code 1, run once or again; form says the same. Once they are revoked
// where they were given, the form is this version's.
TEST_F(AdminForm, RightsThroughOthersAreToldAsLeftByTheUpgradeAndTheForm) {
  const std::string writers = "brq_writers_" + std::to_string(::getpid());
  const struct {
    std::string through;
    std::function<std::string(const std::string& role)> give;
    std::string take;
  } cases[] = {
      {"PUBLIC", [](const std::string&) { return std::string("GRANT UPDATE ON brq_file TO PUBLIC"); },
       "REVOKE UPDATE ON brq_file FROM PUBLIC"},
      {writers,
       [&](const std::string& role) {
         return "DROP ROLE IF EXISTS " + writers + "; CREATE ROLE " + writers + "; GRANT UPDATE ON brq_file TO " +
                writers + "; GRANT " + writers + " TO " + role;
       },
       "DROP OWNED BY " + writers + "; DROP ROLE " + writers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.through);
    DriveTree tree(Home::Server);
    ProgramsRoleNamed role(tree);
    MakeCountingVersion(tree, role.name());
    ASSERT_EQ(tree.server()->Exec(tree.database(), c.give(role.name())), "");
    const std::string& through = c.through;
    const std::string programs = "the programs' role " + role.name();
    AdminRun r = Call({"form"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "1 record file, in an earlier version's form:\n"
                     "  record counts kept by triggers on 1 record table (function brq_counted())\n"
                     "  count columns in the catalog (records, dupes)\n"
                     "  " + programs + " may change the catalog (also through " + through + ")\n"
                     "brqadmin upgrade brings it to this version's form, but for the rights through " + through + "\n");
    const std::string left = "1 record file, in an earlier version's form:\n"
                             "  " + programs + " may change the catalog (through " + through + ")\n"
                             "brqadmin upgrade does not take the rights through " + through +
                             ": revoke them where they were given\n";
    r = Call({"upgrade"});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(r.out, "dropped the triggers that kept record counts (on 1 record table) and their function"
                     " brq_counted()\n"
                     "dropped the count columns of the catalog (records, dupes)\n" +
                         programs + " lost its own rights to change the catalog (it reads it)\n" + left);
    for (const char* command : {"upgrade", "form"}) {
      SCOPED_TRACE(command);
      r = Call({command});
      EXPECT_EQ(r.exit, 1) << r.err;
      EXPECT_EQ(r.out, left);
    }
    ASSERT_EQ(tree.server()->Exec(tree.database(), c.take), "");
    r = Call({"upgrade"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "nothing to do: 1 record file, in this version's form\n");
  }
}

// A create or a copy to the server (one file or all) on a database of the
// counting version brings it to this version's form first and says so as
// the upgrade says it: workstations still on that version can no longer use
// it. Then it does what it does. The first file made in a new database
// makes the catalog in this version's form: nothing was upgraded, and
// nothing is said of it. Either way the programs' role reads the catalog.
TEST_F(AdminForm, ACreateOrCopySaysWhatAnUpgradeDidOnlyWhereItUpgraded) {
  const struct {
    bool counting;  // on a database of the counting version, or a new one
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {true, {"create", "/D/DAT/BRQ/NEW.BTR", "--record-length", "20", "--key-length", "4"}, ""},
      {true, {"copy", "server:/D/DAT/BRQ/UNIQUE.BTR", "server:/D/DAT/BRQ/NEW.BTR"}, "0 records copied\n"},
      {true, {"copy", "LOCAL", "server:/D/DAT/BRQ/NEW.BTR"}, "0 records copied\n"},
      {true, {"copy-all", "ROOT", "server:"}, "/D/DAT/LOCAL.BTR: 0 records copied\n1 file copied\n"},
      {false, {"create", "/D/DAT/BRQ/NEW.BTR", "--record-length", "20", "--key-length", "4"}, ""},
      {false, {"copy", "LOCAL", "server:/D/DAT/BRQ/NEW.BTR"}, "0 records copied\n"},
      {false, {"copy-all", "ROOT", "server:"}, "/D/DAT/LOCAL.BTR: 0 records copied\n1 file copied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + (c.counting ? " on the counting version" : " on a new database"));
    DriveTree tree(Home::Server);
    ProgramsRoleNamed role(tree);
    if (c.counting) MakeCountingVersion(tree, role.name());
    const std::string root = LocalInstallation(tree);
    std::vector<std::string> args = c.args;
    if (args[1] == "LOCAL") args[1] = root + "/D/DAT/LOCAL.BTR";
    if (args[1] == "ROOT") args[1] = root;
    AdminRun r = Call(args);
    EXPECT_EQ(r.exit, 0) << r.err;
    const std::string upgraded = UpgradeDone(role.name(), "1 record table") + "1 record file, in this version's form\n";
    EXPECT_EQ(r.out, (c.counting ? upgraded : "") + c.out);
    r = Call({"form"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, (c.counting ? "2 record files" : "1 record file") + std::string(", in this version's form\n"));
    EXPECT_EQ(Ask(::brq::RecordServer() + " user=" + role.name(), "SELECT count(*) FROM brq_file"),
              c.counting ? "2" : "1");
  }
}

// The database owned by a role of the admin tool's own (not a superuser)
// while it lives, the admin tool connected as that role.
class DatabaseOwner : public LoginRole {
 public:
  explicit DatabaseOwner(const DriveTree& tree) : LoginRole(tree, "brq_dbowner_"), superuser_(::brq::RecordServer()) {
    EXPECT_EQ(tree.server()->Exec("postgres", "ALTER DATABASE " + tree.database() + " OWNER TO " + name()), "");
    const std::string setting = superuser_ + " user=" + name();
    SetRecordServer(setting);
    ::setenv("BRQ_RECORD_SERVER", setting.c_str(), 1);
  }
  ~DatabaseOwner() {
    PositionBlock none{};
    std::uint32_t len = 0;
    EngineCall(BtrOp::Reset, none, {}, len, {}, 0);
    SetRecordServer(superuser_);
    ::setenv("BRQ_RECORD_SERVER", superuser_.c_str(), 1);
    tree_.server()->Exec("postgres", "ALTER DATABASE " + tree_.database() + " OWNER TO brq");
  }

 private:
  std::string superuser_;
};

// Default privileges that give the programs' role rights on what a role
// makes whose default privileges the role connected may not change (the
// server's superuser's, for the database's owner): form and upgrade say who
// takes them and with what statement, and upgrade ends with exit code 1
// while they are left, having taken those it may. Once that role has run
// the statement, the form is this version's.
TEST_F(AdminForm, DefaultPrivilegesTheUpgradeCannotTakeAreToldWithWhoTakesThem) {
  const struct {
    std::string name;
    bool ownersToo;  // the owner's own default privileges give rights too
  } cases[] = {{"the superuser's only", false}, {"the owner's and the superuser's", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DriveTree tree(Home::Server);
    ProgramsRoleNamed role(tree);
    const std::string superuserSetting = ::brq::RecordServer();
    const std::string superuser = Ask(superuserSetting, "SELECT current_user");
    DatabaseOwner owner(tree);
    ASSERT_EQ(Call({"create", "/D/DAT/BRQ/KEPT.BTR", "--record-length", "20", "--key-length", "4"}).exit, 0);
    std::string give = "ALTER DEFAULT PRIVILEGES GRANT SELECT ON TABLES TO " + role.name();
    if (c.ownersToo) {
      give = "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO " + role.name() +
             "; ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE ON SEQUENCES TO " + role.name() +
             "; ALTER DEFAULT PRIVILEGES FOR ROLE " + owner.name() + " GRANT SELECT ON TABLES TO " + role.name();
    }
    ASSERT_EQ(tree.server()->Exec(tree.database(), give), "");
    const std::string programs = "the programs' role " + role.name();
    const std::string revoke =
        c.ownersToo ? "ALTER DEFAULT PRIVILEGES FOR ROLE " + superuser + " IN SCHEMA public REVOKE ALL ON SEQUENCES"
                      " FROM " + role.name() + "; ALTER DEFAULT PRIVILEGES FOR ROLE " + superuser +
                      " IN SCHEMA public REVOKE ALL ON TABLES FROM " + role.name()
                    : "ALTER DEFAULT PRIVILEGES FOR ROLE " + superuser + " REVOKE ALL ON TABLES FROM " + role.name();
    const std::string cannot = "brqadmin upgrade cannot take the default privileges of " + superuser + ": " +
                               superuser + " (or a superuser) revokes them: " + revoke + "\n";
    const std::string left = "1 record file, in an earlier version's form:\n"
                             "  default privileges give " + programs + " rights on what " + superuser + " makes\n" +
                             cannot;
    AdminRun r = Call({"form"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, c.ownersToo ? "1 record file, in an earlier version's form:\n"
                                   "  default privileges give " + programs + " rights on what " + superuser +
                                       " and " + owner.name() + " make\n"
                                       "brqadmin upgrade brings it to this version's form, but for the default"
                                       " privileges of " + superuser + "\n" + cannot
                                 : left);
    r = Call({"upgrade"});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(r.out, (c.ownersToo ? "dropped the default privileges that gave " + programs + " rights on what " +
                                        owner.name() + " makes\n"
                                  : "") +
                         left);
    for (const char* command : {"upgrade", "form"}) {
      SCOPED_TRACE(command);
      r = Call({command});
      EXPECT_EQ(r.exit, 1) << r.err;
      EXPECT_EQ(r.out, left);
    }
    ASSERT_EQ(tree.server()->Exec(tree.database(), revoke), "");
    r = Call({"upgrade"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "nothing to do: 1 record file, in this version's form\n");
  }
}

// What a restore of a backup leaves when files were made after the backup:
// the catalog and its next id as they were then, and the record tables of
// those files outside it. `form` names each of them; a create and a copy
// made then succeed the first time, and leave those tables as they were.
TEST_F(AdminForm, AfterARestoreACreateOrCopySucceedsAndTheTablesOutsideTheCatalogAreNamed) {
  DriveTree tree(Home::Server);
  const std::string setting = tree.server()->Setting(tree.database());
  tree.Create("KEPT.BTR", 20, 4);  // in the backup
  ASSERT_EQ(Call({"create", tree.Real("LATE1.BTR"), "--record-length", "20", "--key-length", "4"}).exit, 0);
  ASSERT_EQ(Call({"import", tree.Real("LATE1.BTR")}, "AAAA 1\n").exit, 0);
  ASSERT_EQ(Call({"create", tree.Real("LATE2.BTR"), "--record-length", "20", "--key-length", "4"}).exit, 0);
  ASSERT_EQ(Call({"import", tree.Real("LATE2.BTR")}, "AAAA 1\nBBBB 2\n").exit, 0);
  // The restore: the catalog as the backup holds it.
  ASSERT_EQ(tree.server()->Exec(tree.database(), "DELETE FROM brq_file WHERE name <> '/D/DAT/BRQ/KEPT.BTR';"
                                                 " SELECT setval(pg_get_serial_sequence('brq_file', 'id'), 1)"),
            "");
  const std::string outside =
      "brq_rec_2: a record table outside the catalog, 1 record; no program reads it\n"
      "brq_rec_3: a record table outside the catalog, 2 records; no program reads it\n";
  AdminRun r = Call({"form"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "1 record file, in this version's form\n" + outside);

  r = Call({"create", tree.Real("NEW.BTR"), "--record-length", "20", "--key-length", "4"});
  EXPECT_EQ(r.exit, 0) << r.err;
  r = Call({"copy", "server:" + tree.Real("KEPT.BTR"), "server:" + tree.Real("COPIED.BTR")});
  EXPECT_EQ(r.exit, 0) << r.err;
  for (const char* name : {"NEW.BTR", "COPIED.BTR"}) {
    SCOPED_TRACE(name);
    Channel ch;
    ASSERT_EQ(ch.Open(DriveTree::Logical(name)), 0);
    EXPECT_EQ(ch.Write(BtrOp::Insert, "ZZZZ new"), 0);
    EXPECT_EQ(AllRecords(tree.Real(name)), std::vector<std::string>{"ZZZZ new            "});
  }
  r = Call({"form"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "3 record files, in this version's form\n" + outside);
  EXPECT_EQ(Ask(setting, "SELECT string_agg(name || '=' || id, ' ' ORDER BY id) FROM brq_file"),
            "/D/DAT/BRQ/KEPT.BTR=1 /D/DAT/BRQ/NEW.BTR=4 /D/DAT/BRQ/COPIED.BTR=5");
}

// copy-all as the office runs it: a local installation to the server (and
// back), with the same removal of the local files afterwards.
class AdminCopyAll : public Admin {
 protected:
  // copy-all from `from` to `to`, with `flag` first when one is given.
  static std::vector<std::string> CopyAll(const std::string& flag, const std::string& from, const std::string& to) {
    if (flag.empty()) return {"copy-all", from, to};
    return {"copy-all", flag, from, to};
  }
  // What the office's removal of the local record files after a copy would
  // remove under the drive root `root`: the files it finds, by their names on
  // the server. It follows a link at ROOT and at a drive folder only.
  std::vector<std::string> Removable(const std::string& root) {
    const AdminRun found =
        Run("bash", {"-c", "cd \"$1\"/ && LC_ALL=C find -H [A-Z] -type f -name '*.BTR' | LC_ALL=C sort", "find", root});
    EXPECT_EQ(found.exit, 0) << found.err;
    std::vector<std::string> names;
    std::istringstream lines(found.out);
    for (std::string line; std::getline(lines, line);) names.push_back("/" + line);
    return names;
  }
};

// A record file on the local disk at `path` (its folders made as needed),
// whatever home is in force, holding `records` (blank-filled to 20 bytes,
// keys of 4).
void LocalFile(const std::string& path, const std::vector<std::string>& records) {
  const std::string setting = ::brq::RecordServer();
  SetRecordServer("");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string error;
  EXPECT_TRUE(CreateRecordFile(path, 20, 4, false, error)) << error;
  PositionBlock block{};
  EXPECT_EQ(EngineOpenPath(path, block), 0);
  std::vector<std::uint8_t> record(20), key(4);
  std::uint32_t len = 0;
  for (const std::string& r : records) {
    std::fill(record.begin(), record.end(), ' ');
    std::copy(r.begin(), r.end(), record.begin());
    len = 20;
    EXPECT_EQ(EngineCall(BtrOp::Insert, block, record, len, key, 0), 0) << r;
  }
  EngineCall(BtrOp::Close, block, {}, len, {}, 0);
  SetRecordServer(setting);
}

std::vector<std::string> ServerFiles() {
  std::vector<std::string> names;
  std::string error;
  EXPECT_TRUE(ListServerRecordFiles(names, error)) << error;
  return names;
}

// A symbolic link is followed at ROOT and at a drive folder, as the removal
// of the local files afterwards follows one, never below them: a link there
// that may hide record files (to a folder, or named *.BTR, dangling too) is
// named, nothing behind it is copied, and it counts as not copied, so that
// the exit code 0 says that every record file the removal finds is on the
// server. Once the links are out of the way, the copy ends with 0.
TEST_F(AdminCopyAll, ALinkBelowTheDriveFoldersIsNotFollowedAndCountsAsNotCopied) {
  DriveTree tree(Home::Server);
  namespace fs = std::filesystem;
  const std::string real = tree.root() + "/install", root = tree.root() + "/root", outside = tree.root() + "/outside";
  LocalFile(real + "/D/DAT/LOCAL.BTR", {"AAAA 1"});
  LocalFile(outside + "/old/UNRELATED.BTR", {"OLD 1"});
  LocalFile(outside + "/shared/SHARED.BTR", {"SHRD 1"});
  fs::create_directories(real + "/C");
  fs::create_directory_symlink(real, root);                        // the drive root
  fs::create_directory_symlink(outside + "/shared", real + "/E");  // a drive folder
  fs::create_directory_symlink(outside, real + "/C/archive");
  fs::create_symlink(outside + "/old/UNRELATED.BTR", real + "/D/DAT/LINKED.BTR");
  fs::create_symlink(outside + "/GONE.BTR", real + "/D/DAT/GONE.BTR");
  fs::create_symlink(outside + "/old/UNRELATED.BTR", real + "/D/DAT/notes.txt");
  fs::create_symlink(outside + "/gone.txt", real + "/D/DAT/gone.txt");

  AdminRun r = Call({"copy-all", root, "server:"});
  EXPECT_EQ(r.exit, 1);
  const std::string notFollowed =
      ": a symbolic link below the drive folders, not followed: nothing behind it was copied (move the link out of"
      " the drive folders, or put what it points to in its place); not copied\n";
  EXPECT_EQ(r.err, "brqadmin: " + root + "/C/archive" + notFollowed + "brqadmin: " + root + "/D/DAT/GONE.BTR" +
                       notFollowed + "brqadmin: " + root + "/D/DAT/LINKED.BTR" + notFollowed);
  EXPECT_EQ(r.out, "/D/DAT/LOCAL.BTR: 1 record copied\n/E/SHARED.BTR: 1 record copied\n2 files copied, 3 not copied\n");
  EXPECT_EQ(ServerFiles(), Removable(root));
  EXPECT_EQ(ServerFiles(), (std::vector<std::string>{"/D/DAT/LOCAL.BTR", "/E/SHARED.BTR"}));

  // The links moved out of the way, and what one pointed to put in its place.
  fs::remove(real + "/C/archive");
  fs::remove(real + "/D/DAT/GONE.BTR");
  fs::remove(real + "/D/DAT/LINKED.BTR");
  LocalFile(real + "/D/DAT/LINKED.BTR", {"OLD 1"});
  r = Call({"copy-all", root, "server:"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "/D/DAT/LINKED.BTR: 1 record copied\n"
                   "/D/DAT/LOCAL.BTR is on the server already, with the same 1 record\n"
                   "/E/SHARED.BTR is on the server already, with the same 1 record\n"
                   "1 file copied, 2 on the server already\n");
  EXPECT_EQ(ServerFiles(), Removable(root));
}

// Step 6 of the office's set-up finished after a partial copy: each run
// copies what it can, and a file the server holds already with the same
// shape and records counts as there, so that a run ends with exit code 0
// exactly when every local record file is on the server, with or without
// --keep-existing. A file the server holds with other records or another
// shape is never overwritten and keeps the exit code 1 (with
// --keep-existing it is said to be left as it is).
TEST_F(AdminCopyAll, ARunAgainAfterAPartialCopyEndsWith0OnceEveryFileIsOnTheServer) {
  DriveTree tree(Home::Server);
  const std::string root = tree.root() + "/install", dat = root + "/D/DAT/";
  LocalFile(dat + "A.BTR", {"AAAA 1", "AAAB 2"});
  LocalFile(dat + "B.BTR", {"BBBB 1"});
  LocalFile(root + "/C.BTR", {"CCCC 1"});
  LocalFile(dat + "D.BTR", {"DDDD 1"});
  std::ofstream(dat + "E.BTR") << "damaged\n";
  // C a link to its file elsewhere, D busy (another holds it whole), E damaged.
  std::filesystem::create_symlink(root + "/C.BTR", dat + "C.BTR");
  sqlite3* busy = nullptr;
  ASSERT_EQ(sqlite3_open((dat + "D.BTR").c_str(), &busy), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(busy, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  AdminRun r = Call({"copy-all", root, "server:"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: " + dat + "C.BTR: a symbolic link below the drive folders, not followed: nothing"
                   " behind it was copied (move the link out of the drive folders, or put what it points to in its"
                   " place); not copied\n"
                   "brqadmin: /D/DAT/D.BTR: " + dat + "D.BTR: the file is busy; not copied\n"
                   "brqadmin: /D/DAT/E.BTR: " + dat + "E.BTR: not a record file: its first bytes are no"
                   " database header; not copied\n");
  EXPECT_EQ(r.out, "/D/DAT/A.BTR: 2 records copied\n/D/DAT/B.BTR: 1 record copied\n2 files copied, 3 not copied\n");

  // The first two mended: they are copied, and what was copied before is there.
  std::filesystem::remove(dat + "C.BTR");
  std::filesystem::rename(root + "/C.BTR", dat + "C.BTR");
  std::filesystem::rename(root + "/C.BTR.lck", dat + "C.BTR.lck");
  sqlite3_close(busy);
  r = Call({"copy-all", root, "server:"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: /D/DAT/E.BTR: " + dat + "E.BTR: not a record file: its first bytes are no"
                   " database header; not copied\n");
  EXPECT_EQ(r.out, "/D/DAT/A.BTR is on the server already, with the same 2 records\n"
                   "/D/DAT/B.BTR is on the server already, with the same 1 record\n"
                   "/D/DAT/C.BTR: 1 record copied\n"
                   "/D/DAT/D.BTR: 1 record copied\n"
                   "2 files copied, 2 on the server already, 1 not copied\n");

  // The last one mended: every local file is on the server.
  std::filesystem::remove(dat + "E.BTR");
  LocalFile(dat + "E.BTR", {});
  const std::string everyOne = "/D/DAT/A.BTR is on the server already, with the same 2 records\n"
                               "/D/DAT/B.BTR is on the server already, with the same 1 record\n"
                               "/D/DAT/C.BTR is on the server already, with the same 1 record\n"
                               "/D/DAT/D.BTR is on the server already, with the same 1 record\n";
  r = Call({"copy-all", root, "server:"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, everyOne + "/D/DAT/E.BTR: 0 records copied\n1 file copied, 4 on the server already\n");
  for (const char* flag : {"", "--keep-existing"}) {
    SCOPED_TRACE(flag);
    r = Call(CopyAll(flag, root, "server:"));
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, everyOne + "/D/DAT/E.BTR is on the server already, with the same 0 records\n"
                                "0 files copied, 5 on the server already\n");
  }

  // On the server a record more in A, and E made again with another shape:
  // neither is overwritten, and the local records are not on the server.
  ASSERT_EQ(Call({"import", "/D/DAT/A.BTR"}, "AAAC 3\n").exit, 0);
  std::string error;
  ASSERT_TRUE(RemoveRecordFile("/D/DAT/E.BTR", error)) << error;
  ASSERT_TRUE(CreateRecordFile("/D/DAT/E.BTR", 20, 4, true, error)) << error;
  const std::string others = "/D/DAT/B.BTR is on the server already, with the same 1 record\n"
                             "/D/DAT/C.BTR is on the server already, with the same 1 record\n"
                             "/D/DAT/D.BTR is on the server already, with the same 1 record\n"
                             "0 files copied, 3 on the server already, 2 not copied\n";
  const struct {
    std::string flag, a, e;
  } cases[] = {
      {"", "/D/DAT/A.BTR is on the server already; its records differ from the local file's; not copied",
       "/D/DAT/E.BTR is on the server already; its shape differs from the local file's; not copied"},
      {"--keep-existing",
       "/D/DAT/A.BTR is on the server already; left as it is; its records differ from the local file's",
       "/D/DAT/E.BTR is on the server already; left as it is; its shape differs from the local file's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    r = Call(CopyAll(c.flag, root, "server:"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "brqadmin: " + c.a + "\nbrqadmin: " + c.e + "\n");
    EXPECT_EQ(r.out, others);
  }
  EXPECT_EQ(AllRecords("/D/DAT/A.BTR").size(), 3u);
}

// A local record file that a program has open is neither copied nor
// removed: the program could write into it afterwards (an idle one, or one
// inside a transaction that it commits later), and what it wrote would be
// on this disk only, then gone with the file. Each is named with the program
// and its process. Once the programs have ended, the copy takes what they
// wrote, and the removal takes what the server holds as it stands: not a
// file written after it was copied. While a file is copied or removed, a
// program opening it finds it busy, and once it is removed, not there.
TEST_F(AdminCopyAll, AFileAProgramHasOpenIsNeitherCopiedNorRemoved) {
  DriveTree tree(Home::Server);
  const std::string root = tree.root() + "/install", dat = root + "/D/DAT/";
  LocalFile(dat + "IDLE.BTR", {"IDLE 1"});
  LocalFile(dat + "TRAN.BTR", {"TRAN 1"});
  LocalFile(dat + "DONE.BTR", {"DONE 1"});
  const std::vector<std::string> local = {"BRQ_RECORD_SERVER="};
  Child idle({}, "BRQV0200", local), inTransaction({}, "BRQV0300", local);
  ASSERT_EQ(idle.Status("open " + dat + "IDLE.BTR"), 0);
  ASSERT_EQ(inTransaction.Status("open " + dat + "TRAN.BTR"), 0);
  ASSERT_EQ(inTransaction.Status("op 19"), 0);
  ASSERT_EQ(inTransaction.Status("write 2 TRA2 in the transaction"), 0);
  auto open = [&](pid_t pid, const std::string& file) {
    return dat + file + ": a program has it open: BRQV0" + (file == "IDLE.BTR" ? "2" : "3") + "00 (process " +
           std::to_string(pid) + "); close every program first";
  };

  AdminRun r = Call({"copy-all", root, "server:"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: /D/DAT/IDLE.BTR: " + open(idle.pid(), "IDLE.BTR") + "; not copied\n" +
                       "brqadmin: /D/DAT/TRAN.BTR: " + open(inTransaction.pid(), "TRAN.BTR") + "; not copied\n");
  EXPECT_EQ(r.out, "/D/DAT/DONE.BTR: 1 record copied\n1 file copied, 2 not copied\n");
  r = Call({"copy", dat + "IDLE.BTR", "server:/D/DAT/IDLE.BTR"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: " + open(idle.pid(), "IDLE.BTR") + "; nothing copied\n");
  EXPECT_EQ(ServerFiles(), std::vector<std::string>{"/D/DAT/DONE.BTR"});

  r = Call({"remove-copied", root});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: " + open(idle.pid(), "IDLE.BTR") + "; kept\nbrqadmin: " +
                       open(inTransaction.pid(), "TRAN.BTR") + "; kept\n");
  EXPECT_EQ(r.out, dat + "DONE.BTR: removed, the server holds its 1 record\n1 file removed, 2 kept\n");
  EXPECT_EQ(Removable(root), (std::vector<std::string>{"/D/DAT/IDLE.BTR", "/D/DAT/TRAN.BTR"}));

  // The programs write and commit, and end.
  ASSERT_EQ(idle.Status("write 2 IDL2 written after the copy"), 0);
  ASSERT_EQ(inTransaction.Status("op 20"), 0);
  idle.Quit();
  inTransaction.Quit();
  r = Call({"copy-all", root, "server:"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "/D/DAT/IDLE.BTR: 2 records copied\n/D/DAT/TRAN.BTR: 2 records copied\n2 files copied\n");

  // A record written into a copied file before the removal keeps it.
  LocalFile(dat + "LATE.BTR", {"LATE 1"});
  ASSERT_EQ(Call({"copy", dat + "LATE.BTR", "server:/D/DAT/LATE.BTR"}).exit, 0);
  {
    Child writer({}, "BRQV0400", local);
    ASSERT_EQ(writer.Status("open " + dat + "LATE.BTR"), 0);
    ASSERT_EQ(writer.Status("write 2 LAT2 written after the copy"), 0);
    writer.Quit();
  }
  r = Call({"remove-copied", root});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: " + dat + "LATE.BTR: its records differ from the server's /D/DAT/LATE.BTR; kept\n");
  EXPECT_EQ(r.out, dat + "IDLE.BTR: removed, the server holds its 2 records\n" + dat +
                       "TRAN.BTR: removed, the server holds its 2 records\n2 files removed, 1 kept\n");
  EXPECT_EQ(Removable(root), std::vector<std::string>{"/D/DAT/LATE.BTR"});
  EXPECT_FALSE(std::filesystem::exists(dat + "IDLE.BTR.lck"));

  // Held by the admin tool, a file is busy to a program; removed, it is gone.
  Child late({}, "BRQV0500", local);
  {
    LocalFileHeld held;
    std::string error;
    ASSERT_TRUE(held.Take(dat + "LATE.BTR", error)) << error;
    EXPECT_EQ(late.Status("open " + dat + "LATE.BTR"), BtrStatus::FileLocked);
  }
  EXPECT_EQ(late.Status("open " + dat + "LATE.BTR"), 0);
  EXPECT_EQ(late.Status("open " + dat + "IDLE.BTR"), BtrStatus::FileNotFound);
}

// A file that verify finds damaged is not copied, to the server or back,
// whatever the other side holds: its records would land there under other
// keys than the ones the programs read them by. copy and copy-all refuse it
// with what verify finds.
TEST_F(AdminCopyAll, AFileVerifyFindsDamagedIsNotCopied) {
  DriveTree tree(Home::Server);
  const std::string root = tree.root() + "/install", dat = root + "/D/DAT/", back = tree.root() + "/back";
  std::vector<std::string> records;
  for (int i = 1000; i < 1050; ++i) records.push_back(std::to_string(i) + " record");
  LocalFile(dat + "BAD.BTR", records);
  LocalFile(dat + "HELD.BTR", records);
  ASSERT_EQ(Call({"copy", dat + "HELD.BTR", "server:/D/DAT/HELD.BTR"}).exit, 0);
  // One record's head changed in place: its key, and the order, as they were.
  for (const std::string& file : {dat + "BAD.BTR", dat + "HELD.BTR"}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE rec SET data = CAST('9999' || substr(data, 5) AS BLOB) WHERE id = 25", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  const std::string damaged = ": brqadmin verify finds it damaged: record 25: key is not the head of the record";
  AdminRun r = Call({"copy-all", root, "server:"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: /D/DAT/BAD.BTR: " + dat + "BAD.BTR" + damaged +
                       "; not copied\nbrqadmin: /D/DAT/HELD.BTR: " + dat + "HELD.BTR" + damaged + "; not copied\n");
  EXPECT_EQ(r.out, "0 files copied, 2 not copied\n");
  r = Call({"copy", dat + "BAD.BTR", "server:/D/DAT/BAD.BTR"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: " + dat + "BAD.BTR" + damaged + "; nothing copied\n");
  EXPECT_EQ(ServerFiles(), std::vector<std::string>{"/D/DAT/HELD.BTR"});

  // The way back: a server file damaged the same way.
  ASSERT_EQ(Call({"copy-all", "server:", back}).exit, 0);
  std::filesystem::remove_all(back);
  const std::string id = Ask(tree.server()->Setting(tree.database()), "SELECT id FROM brq_file");
  EXPECT_EQ(Ask(tree.server()->Setting(tree.database()),
                "UPDATE brq_rec_" + id + " SET data = overlay(data PLACING '9999'::bytea FROM 1) WHERE id = 25"),
            "");
  r = Call({"copy-all", "server:", back});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: /D/DAT/HELD.BTR: /D/DAT/HELD.BTR" + damaged + "; not copied\n");
  EXPECT_FALSE(std::filesystem::exists(back + "/D/DAT/HELD.BTR"));

  // Neither is removed: one the server does not hold, one that cannot be read.
  std::ofstream(dat + "HELD.BTR", std::ios::trunc) << "text\n";
  r = Call({"remove-copied", root});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: " + dat + "BAD.BTR: the server holds no file /D/DAT/BAD.BTR: copy it first; kept\n" +
                       "brqadmin: " + dat +
                       "HELD.BTR: not a record file: its first bytes are no database header; kept\n");
  EXPECT_EQ(r.out, "0 files removed, 2 kept\n");
}

// A drive folder that leads where another does (linked to it, or into it),
// and a second name of a file, are one local register: copied once, under
// the name not reached through a link, or of two such (a hard link) the
// first in byte order, the other named, so that no two files on the server
// stand for one on the disk. The removal takes each once, under that name,
// and names the others; a hard link keeps both names of its file until one
// is taken away. A file named just ".BTR" is a record file to the copy and
// to the removal alike.
TEST_F(AdminCopyAll, ADriveFolderThatLeadsWhereAnotherDoesIsCopiedOnce) {
  DriveTree tree(Home::Server);
  namespace fs = std::filesystem;
  const std::string root = tree.root() + "/install", dat = root + "/D/DAT/";
  LocalFile(dat + "A.BTR", {"AAAA 1"});
  LocalFile(dat + ".BTR", {"DOT 1"});
  fs::create_directory_symlink(root + "/D", root + "/E");
  fs::create_directory_symlink(root + "/D/DAT", root + "/F");
  fs::create_directories(root + "/G");
  fs::create_hard_link(dat + "A.BTR", root + "/G/A.BTR");

  AdminRun r = Call({"copy-all", root, "server:"});
  EXPECT_EQ(r.exit, 1);
  const std::string second = ": what is there is copied once, under ";
  const std::string rest =
      "; a second name of it would be a second register on the server (give the drive a folder of its own, or take"
      " the name away); not copied\n";
  EXPECT_EQ(r.err, "brqadmin: " + root + "/E: the same folder as " + root + "/D" + second + "/D (not a link)" + rest +
                       "brqadmin: " + root + "/F: the same folder as " + root + "/D/DAT" + second +
                       "/D/DAT (not a link)" + rest + "brqadmin: " + root + "/G/A.BTR: the same file as " + root +
                       "/D/DAT/A.BTR" + second + "/D/DAT/A.BTR (the first in byte order)" + rest);
  EXPECT_EQ(r.out, "/D/DAT/.BTR: 1 record copied\n/D/DAT/A.BTR: 1 record copied\n2 files copied, 3 not copied\n");
  EXPECT_EQ(ServerFiles(), (std::vector<std::string>{"/D/DAT/.BTR", "/D/DAT/A.BTR"}));

  r = Call({"remove-copied", root});
  EXPECT_EQ(r.exit, 1);
  const std::string removed = ": what is there is removed only under ";
  const std::string takeIt = " (the name the server holds); take the name away, or give the drive a folder of its own;"
                             " kept\n";
  EXPECT_EQ(r.err, "brqadmin: " + dat + "A.BTR: the same file as " + root + "/G/A.BTR (a hard link): removed under"
                   " this name, its records would stay on this disk under the other name; take the other name away"
                   " first; kept\n"
                   "brqadmin: " + root + "/E: the same folder as " + root + "/D" + removed + "/D" + takeIt +
                   "brqadmin: " + root + "/F: the same folder as " + root + "/D/DAT" + removed + "/D/DAT" + takeIt +
                   "brqadmin: " + root + "/G/A.BTR: the same file as " + dat + "A.BTR" + removed + "/D/DAT/A.BTR" +
                   takeIt);
  EXPECT_EQ(r.out, dat + ".BTR: removed, the server holds its 1 record\n1 file removed, 4 kept\n");
  EXPECT_EQ(Removable(root), (std::vector<std::string>{"/D/DAT/A.BTR", "/E/DAT/A.BTR", "/F/A.BTR", "/G/A.BTR"}));

  // The other names taken away, the file goes.
  fs::remove(root + "/E");
  fs::remove(root + "/F");
  fs::remove(root + "/G/A.BTR");
  r = Call({"remove-copied", root});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, dat + "A.BTR: removed, the server holds its 1 record\n1 file removed\n");
  EXPECT_EQ(Removable(root), std::vector<std::string>{});
}

// A local register of two names keeps one, the same on every run, and is
// removed only under it: the name the server holds once one is copied, so
// that a link or a hard link added later (first in byte order too) is named
// and not copied as a second register; before that, the name not reached
// through a link. A hard link keeps both names, named, and a copy run again
// after the removal copies nothing under the other name.
TEST_F(AdminCopyAll, ARegisterOfTwoNamesKeepsTheSameNameEveryRun) {
  namespace fs = std::filesystem;
  const struct Case {
    std::string what;
    std::string file;        // the record file made, under ROOT
    std::string link, to;    // the second name made, under ROOT, and what it names
    bool hardLink, later;    // the second name a hard link; made after the first copy
    std::string kept;        // the name on the server
    std::string firstWhy;    // why it is kept on the first run, where it has two names then
  } cases[] = {
      {"a drive folder linked to a real one", "/D/DAT/X.BTR", "/A", "/D", false, false, "/D/DAT/X.BTR",
       "not a link"},
      {"a drive folder linked to one copied before", "/E/DAT/X.BTR", "/D", "/E", false, true, "/E/DAT/X.BTR", ""},
      {"a hard link", "/D/DAT/X.BTR", "/G/X.BTR", "/D/DAT/X.BTR", true, false, "/D/DAT/X.BTR",
       "the first in byte order"},
      {"a hard link made after the copy", "/D/DAT/X.BTR", "/C/X.BTR", "/D/DAT/X.BTR", true, true, "/D/DAT/X.BTR",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DriveTree tree(Home::Server);
    const std::string root = tree.root() + "/install";
    LocalFile(root + c.file, {"XXXX 1"});
    const auto second = [&] {
      if (!c.hardLink) {
        fs::create_directory_symlink(root + c.to, root + c.link);
        return;
      }
      fs::create_directories(fs::path(root + c.link).parent_path());
      fs::create_hard_link(root + c.to, root + c.link);
    };
    const std::string same = root + c.link + ": the same " + (c.hardLink ? "file" : "folder") + " as " + root + c.to;
    const auto copiedOnce = [&](const std::string& why) {
      return "brqadmin: " + same + ": what is there is copied once, under " + c.to + " (" + why + "); a second name"
             " of it would be a second register on the server (give the drive a folder of its own, or take the name"
             " away); not copied\n";
    };
    if (!c.later) second();
    AdminRun r = Call({"copy-all", root, "server:"});
    EXPECT_EQ(r.exit, c.later ? 0 : 1);
    EXPECT_EQ(r.err, c.later ? "" : copiedOnce(c.firstWhy));
    EXPECT_EQ(r.out, c.kept + ": 1 record copied\n1 file copied" + (c.later ? "" : ", 1 not copied") + "\n");
    if (c.later) second();

    // Run again, it keeps the name the server holds.
    r = Call({"copy-all", root, "server:"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, copiedOnce("the name the server holds"));
    EXPECT_EQ(r.out, c.kept + " is on the server already, with the same 1 record\n"
                              "0 files copied, 1 on the server already, 1 not copied\n");
    EXPECT_EQ(ServerFiles(), std::vector<std::string>{c.kept});

    // The removal takes the file under that name, where it takes it with
    // every name; the other name stays, named, with the exit code 1.
    r = Call({"remove-copied", root});
    EXPECT_EQ(r.exit, 1);
    const std::string other = "brqadmin: " + same + ": what is there is removed only under " + c.to +
                              " (the name the server holds); take the name away, or give the drive a folder of its"
                              " own; kept\n";
    if (c.hardLink) {
      const std::string kept = "brqadmin: " + root + c.kept + ": the same file as " + root + c.link +
                               " (a hard link): removed under this name, its records would stay on this disk under"
                               " the other name; take the other name away first; kept\n";
      EXPECT_EQ(r.err, c.link < c.kept ? other + kept : kept + other);
      EXPECT_EQ(r.out, "0 files removed, 2 kept\n");
      EXPECT_TRUE(fs::exists(root + c.kept));
    } else {
      EXPECT_EQ(r.err, other);
      EXPECT_EQ(r.out, root + c.kept + ": removed, the server holds its 1 record\n1 file removed, 1 kept\n");
    }
    std::vector<std::string> left;
    if (c.hardLink) left = {std::min(c.kept, c.link), std::max(c.kept, c.link)};
    EXPECT_EQ(Removable(root), left);

    // A copy after the removal takes nothing as a second register.
    r = Call({"copy-all", root, "server:"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(ServerFiles(), std::vector<std::string>{c.kept});
  }
}

// Where the server holds a local file under two of its names (copied under
// each before), they are two registers that the programs write apart: each
// name is told, none is copied or removed, until the administrator has
// made them one. The other files of the folders go under one name each.
TEST_F(AdminCopyAll, AFileTheServerHoldsUnderTwoOfItsNamesIsNeitherCopiedNorRemoved) {
  DriveTree tree(Home::Server);
  namespace fs = std::filesystem;
  const std::string root = tree.root() + "/install", dat = root + "/E/DAT/";
  LocalFile(dat + "X.BTR", {"XXXX 1"});
  LocalFile(dat + "Y.BTR", {"YYYY 1"});
  for (const char* name : {"/D/DAT/X.BTR", "/E/DAT/X.BTR"}) {
    ASSERT_EQ(Call({"copy", dat + "X.BTR", std::string("server:") + name}).exit, 0) << name;
  }
  fs::create_directory_symlink(root + "/E", root + "/D");

  const auto twice = [&](const std::string& other) {
    return ": the same file as " + root + other + ", and the server holds it under 2 names, /D/DAT/X.BTR and"
           " /E/DAT/X.BTR, registers the programs write apart: compare them (brqadmin export), bring the records"
           " into the one to keep, and take every other name away here and from the programs' disk units";
  };
  AdminRun r = Call({"copy-all", root, "server:"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: " + root + "/D/DAT/X.BTR" + twice("/E/DAT/X.BTR") + "; not copied\n" +
                       "brqadmin: " + root + "/D/DAT/Y.BTR: the same file as " + dat + "Y.BTR: what is there is"
                       " copied once, under /E/DAT/Y.BTR (not a link); a second name of it would be a second register"
                       " on the server (give the drive a folder of its own, or take the name away); not copied\n" +
                       "brqadmin: " + dat + "X.BTR" + twice("/D/DAT/X.BTR") + "; not copied\n");
  EXPECT_EQ(r.out, "/E/DAT/Y.BTR: 1 record copied\n1 file copied, 3 not copied\n");
  EXPECT_EQ(ServerFiles(), (std::vector<std::string>{"/D/DAT/X.BTR", "/E/DAT/X.BTR", "/E/DAT/Y.BTR"}));

  r = Call({"remove-copied", root});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: " + root + "/D/DAT/X.BTR" + twice("/E/DAT/X.BTR") + "; kept\n" +
                       "brqadmin: " + root + "/D/DAT/Y.BTR: the same file as " + dat + "Y.BTR: what is there is"
                       " removed only under /E/DAT/Y.BTR (the name the server holds); take the name away, or give the"
                       " drive a folder of its own; kept\n" +
                       "brqadmin: " + dat + "X.BTR" + twice("/D/DAT/X.BTR") + "; kept\n");
  EXPECT_EQ(r.out, dat + "Y.BTR: removed, the server holds its 1 record\n1 file removed, 3 kept\n");
  EXPECT_EQ(Removable(root), (std::vector<std::string>{"/D/DAT/X.BTR", "/E/DAT/X.BTR"}));
}

// The way back the same: a file on the disk already that holds what the
// server's holds counts as copied; any other is never overwritten and keeps
// the exit code 1.
TEST_F(AdminCopyAll, TheWayBackAgainEndsWith0OnceEveryFileIsOnTheDisk) {
  DriveTree tree(Home::Server);
  const std::string back = tree.root() + "/back";
  ASSERT_EQ(Call({"create", "/D/DAT/A.BTR", "--record-length", "20", "--key-length", "4"}).exit, 0);
  ASSERT_EQ(Call({"import", "/D/DAT/A.BTR"}, "AAAA 1\nAAAB 2\n").exit, 0);
  ASSERT_EQ(Call({"create", "/D/DAT/B.BTR", "--record-length", "20", "--key-length", "4"}).exit, 0);
  AdminRun r = Call({"copy-all", "server:", back});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "/D/DAT/A.BTR: 2 records copied\n/D/DAT/B.BTR: 0 records copied\n2 files copied\n");
  for (const char* flag : {"", "--keep-existing"}) {
    SCOPED_TRACE(flag);
    r = Call(CopyAll(flag, "server:", back));
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, back + "/D/DAT/A.BTR exists already, with the same 2 records\n" + back +
                         "/D/DAT/B.BTR exists already, with the same 0 records\n"
                         "0 files copied, 2 on the disk already\n");
  }
  ASSERT_EQ(Call({"import", "/D/DAT/B.BTR"}, "BBBB 1\n").exit, 0);
  r = Call({"copy-all", "server:", back});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err,
            "brqadmin: " + back + "/D/DAT/B.BTR exists already; its records differ from the server's; not copied\n");
  EXPECT_EQ(r.out, back + "/D/DAT/A.BTR exists already, with the same 2 records\n"
                          "0 files copied, 1 on the disk already, 1 not copied\n");
}

// A ROOT the way back cannot have is refused with the system's reason.
TEST_F(AdminCopyAll, TheWayBackSaysWhyItCannotMakeItsRoot) {
  DriveTree tree(Home::Server);
  ASSERT_EQ(Call({"create", "/D/DAT/A.BTR", "--record-length", "20", "--key-length", "4"}).exit, 0);
  const std::string file = tree.root() + "/file", longName = tree.root() + "/" + std::string(256, 'X');
  std::ofstream(file) << "x\n";
  const struct {
    std::string root, reason;
  } cases[] = {
      {file, "not a folder"},
      {file + "/ROOT", "Not a directory"},
      {longName + "/ROOT", "File name too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    const AdminRun r = Call({"copy-all", "server:", c.root});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "brqadmin: " + c.root + ": " + c.reason + "\n");
    EXPECT_EQ(r.out, "");
  }
}

// The restore of a dump as the office does it: the database owned by a role
// of the admin tool's own, the programs' role apart, the dump made by
// pg_dump as the owner; a file made and a record written after the dump.
// PostgreSQL's programs of the version the record server runs come first
// on PATH meanwhile.
// Polls `done` every 10 ms up to the hang bound.
bool Awaited(const std::function<bool()>& done) {
  for (int waited = 0; waited < kHangBoundMs; waited += 10) {
    if (done()) return true;
    ::poll(nullptr, 0, 10);
  }
  return false;
}

// What the admin tool says of another brqadmin at work, `holder` (as
// brqadmin names it: "brqadmin restore (process 4790 on ...)"): where it
// refuses, and where it waits.
std::string AtWork(const std::string& holder) {
  return "record server: another brqadmin is at work (making, copying or restoring files, or upgrading: " + holder +
         ")";
}
std::string Waiting(const std::string& holder) {
  return "another brqadmin is at work on the record server (" + holder + "): waiting for it to end, up to 30 s";
}

class AdminRestore : public Admin {
 protected:
  AdminRestore() {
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
  // Whether a restore's psql is in its transaction, everything of the
  // owner's dropped and held, the guard passed the second time.
  bool InItsTransaction() {
    return Watched("SELECT count(*) FROM pg_stat_activity a WHERE a.datname = '" + tree.database() +
                   "' AND a.application_name = 'psql' AND a.state = 'idle in transaction' AND a.query LIKE"
                   " '%brq_guard%' AND EXISTS(SELECT FROM pg_locks l WHERE l.pid = a.pid"
                   " AND l.mode = 'AccessExclusiveLock' AND l.granted)") == "1";
  }

  const std::string path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  DriveTree tree{Home::Server};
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

  const AdminRun r = Call({"restore", dump});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "restored from " + dump + " in place of 3 record files: 2 record files, in this version's form\n");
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

// A program of this test run in the background, its output kept in files;
// waited for; killed if the test ends first. `ownGroup`: in a process group
// of its own, as a command a terminal runs (the programs it starts in it
// too), which Interrupt sends Ctrl+C. `held`: held at its first line on
// its standard output, a pipe filled to the brim before it starts, until
// the test takes what it writes (Ended): the admin tool writes its first
// report line once it has done its first file, and waits there on nothing
// of its own (no bound, no transaction open), holding the makers' lock.
class Background {
 public:
  enum class Output { File, HeldAtItsFirstLine };
  Background(const std::string& exe, std::vector<std::string> args, const std::string& dir, bool ownGroup = false,
             const std::string& name = "bg", Output output = Output::File)
      : out_(dir + "/" + name + ".out"), err_(dir + "/" + name + ".err") {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    int pipeIn = -1;
    if (output == Output::HeldAtItsFirstLine) {
      int fds[2];
      EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
      pipe_ = fds[0];
      pipeIn = fds[1];
      ::fcntl(pipeIn, F_SETPIPE_SZ, 4096);  // as small as a pipe goes; any size will do
      // Filled without waiting, byte by byte at its end; then the program's
      // writes wait as a program's do.
      const int flags = ::fcntl(pipeIn, F_GETFL);
      ::fcntl(pipeIn, F_SETFL, flags | O_NONBLOCK);
      const std::string filler(4096, '#');
      for (std::size_t chunk : {filler.size(), std::size_t{1}}) {
        for (ssize_t n; (n = ::write(pipeIn, filler.data(), chunk)) > 0 || (n < 0 && errno == EINTR);) {
          filled_ += static_cast<std::size_t>(std::max<ssize_t>(n, 0));
        }
      }
      EXPECT_EQ(errno, EAGAIN);
      ::fcntl(pipeIn, F_SETFL, flags);
      posix_spawn_file_actions_adddup2(&fa, pipeIn, 1);
    } else {
      posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
      posix_spawnattr_setpgroup(&attributes, 0);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, exe.c_str(), &fa, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&fa);
    if (pipeIn >= 0) ::close(pipeIn);
    group_ = ownGroup;
  }
  ~Background() {
    if (pipe_ >= 0) ::close(pipe_);
    if (pid_ <= 0 || ended_) return;
    ::kill(group_ ? -pid_ : pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  pid_t pid() const { return pid_; }
  // Ctrl+C, as a terminal sends it: to the whole process group.
  void Interrupt() { ::kill(-pid_, SIGINT); }
  // Whether it has ended (not waited for).
  bool Done() {
    if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  // What it wrote so far on its standard output (held: nothing before
  // Ended), and on its standard error.
  std::string Said() const { return pipe_ >= 0 ? std::string() : ReadFile(out_); }
  std::string Told() const { return ReadFile(err_); }
  // Waited for to its end (held: what it writes taken, the filler left
  // out, so that it goes on).
  AdminRun Ended() {
    AdminRun r;
    if (pipe_ >= 0) {
      std::string all;
      char chunk[4096];
      for (ssize_t n; (n = ::read(pipe_, chunk, sizeof chunk)) != 0;) {
        if (n > 0) all.append(chunk, static_cast<std::size_t>(n));
        if (n < 0 && errno != EINTR) break;
      }
      r.out = all.substr(std::min(filled_, all.size()));
    }
    if (!ended_ && ::waitpid(pid_, &status_, 0) == pid_) ended_ = true;
    if (ended_) r.exit = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    if (pipe_ < 0) r.out = ReadFile(out_);
    r.err = ReadFile(err_);
    return r;
  }

 private:
  pid_t pid_ = -1;
  bool group_ = false;
  bool ended_ = false;
  int status_ = 0;
  int pipe_ = -1;           // the standard output's pipe, held
  std::size_t filled_ = 0;  // the bytes it was filled with
  std::string out_, err_;
};

// Where `program` is found on PATH ("" when nowhere).
std::string FoundOnPath(const std::string& program) {
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string dir; std::getline(path, dir, ':');) {
    const std::string file = dir + "/" + program;
    if (!dir.empty() && ::access(file.c_str(), X_OK) == 0) return file;
  }
  return {};
}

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

// A gate that holds a program (OnPath's shell lines, Hold) the first time
// it comes to it, until the test opens it: a FIFO the program opens to read.
// However the test ends, a program held there goes on.
class Gate {
 public:
  explicit Gate(const std::string& dir) : fifo_(dir + "/gate"), held_(dir + "/held"), passed_(dir + "/passed") {
    std::filesystem::create_directories(dir);
    EXPECT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
  }
  ~Gate() {
    const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  // The shell lines that hold the program the first time: marked as held,
  // then the wait.
  std::string Hold() const {
    return "if [ ! -e '" + passed_ + "' ]; then : > '" + passed_ + "'; : > '" + held_ + "'; exec 9< '" + fifo_ +
           "'; exec 9<&-; fi";
  }
  bool Held() const { return std::filesystem::exists(held_); }
  // Lets the program held (or about to be) go on.
  void Open() { std::ofstream(fifo_) << ""; }

 private:
  std::string fifo_, held_, passed_;
};

// Shell lines that run `lines` when the program runs as pg_restore -l does
// (listing the dump's contents), or else (writing its script).
std::string WhenListing(const std::string& lines) { return "case \" $* \" in *\" -l \"*) " + lines + ";; esac"; }
std::string WhenWritingTheScript(const std::string& lines) {
  return "case \" $* \" in *\" -l \"*) ;; *) " + lines + ";; esac";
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

    // The clock jumps while the restore waits for the lock: a wait would
    // end at once, and show.
    AdminSession look(tree);
    const std::string asked = "SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE 'brq:" +
                              std::to_string(::getpid()) + ":%' AND query LIKE '%pg_try_advisory_lock%'";
    std::size_t before = 0;
    std::string error;
    const std::string state = State();
    {
      const std::int64_t started = JumpingClock::nowMs;
      JumpingClockInForce clock([&] { return look.Exec(asked) != "0"; });
      EXPECT_FALSE(server::Restore(dump, before, error, {}));
      EXPECT_EQ(JumpingClock::nowMs, started) << "the restore waited";
    }
    EXPECT_EQ(error, AtWork(holder) + "; nothing was restored");
    EXPECT_EQ(State(), state);
    c.ended(other.Ended());
  }
}

// And the other way: while a restore is at work (its script on its way),
// a maker (a create, a copy, a copy-all, an upgrade) waits for it within
// the bound of a statement, then names it and makes nothing; the restore
// goes on to its end undisturbed. The admin tool's work (a copy-all here)
// is told once that it waits, and for whom.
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
                            std::to_string(::getpid()) + ":%' AND query LIKE '%pg_try_advisory%'";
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
    const char* when;
    bool listing;  // held as pg_restore lists the dump, else as it writes its script
  } whens[] = {{"taking its first look", true}, {"in psql's transaction", false}};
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
  for (const auto& w : whens) {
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
        OnPath held(dir, "pg_restore", w.listing ? WhenListing(gate.Hold()) : WhenWritingTheScript(gate.Hold()));
        ASSERT_TRUE(NoOtherSession());
        first = std::make_unique<Background>(BRQADMIN, std::vector<std::string>{"restore", big}, dir, false, "first");
        ASSERT_TRUE(Awaited([&] { return gate.Held() && (w.listing || InItsTransaction()); }));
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
    const char* when;
    bool listing;  // held as pg_restore lists the dump, else as it writes its script
  } whens[] = {{"taking its first look", true}, {"in psql's transaction", false}};
  const struct {
    const char* as;
    std::string setting;
  } roles[] = {{"the database's owner", ownerSetting}, {"the programs' role", programsSetting}};
  int run = 0;
  for (const auto& w : whens) {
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
        OnPath held(dir, "pg_restore", w.listing ? WhenListing(gate.Hold()) : WhenWritingTheScript(gate.Hold()));
        ASSERT_TRUE(NoOtherSession());
        restore = std::make_unique<Background>(BRQADMIN, std::vector<std::string>{"restore", dump}, dir, false,
                                               "restore");
        ASSERT_TRUE(Awaited([&] { return gate.Held() && (w.listing || InItsTransaction()); }));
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
    EXPECT_EQ(r.out, "restored from " + dump + " in place of 3 record files: 2 record files, in this version's form\n");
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
  std::size_t before = 0;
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

// The record files of an installation as copy-all finds them: under the
// drive folders only, a link followed at the drive root and at a drive
// folder (one may be a link to a shared one), never below them, as the
// removal of the local files after a copy follows them: a link there that
// may hide record files (to a folder, a link back up too, or named *.BTR,
// dangling too) is listed apart; one to anything else names no record file.
// A file reached by more than one name is listed once, under the name the
// server holds, else one reached through no link, else the first in byte
// order; each other name is told with why, a folder of another name as one
// where no file is kept under it; where the server holds two names of a
// file, each is told and none listed.
TEST(InstallationFiles, LocalRecordFilesAreFoundWhereTheProgramsFindThem) {
  DriveTree tree(Home::Local);
  namespace fs = std::filesystem;
  const std::string root = tree.root() + "/root", shared = tree.root() + "/shared";
  for (const std::string& dir :
       {shared + "/DAT/SYS", root + "/C/WINVENK", root + "/d", root + "/NOTADRIVE", root + "/W"})
    fs::create_directories(dir);
  fs::create_directory_symlink(shared, root + "/D");
  fs::create_directory_symlink("..", shared + "/DAT/SYS/UP");
  std::string error;
  for (const std::string& file : {shared + "/DAT/BRQ-DATA.BTR", shared + "/DAT/SYS/SYS-SIGN.BTR",
                                  root + "/C/WINVENK/LOCAL.BTR", root + "/d/LOWER.BTR", root + "/NOTADRIVE/X.BTR"})
    ASSERT_TRUE(CreateRecordFile(file, 6, 2, false, error)) << error;
  std::ofstream(shared + "/DAT/lower.btr") << "x";
  fs::create_symlink(shared + "/DAT/BRQ-DATA.BTR", root + "/W/LINKED.BTR");
  fs::create_symlink(shared + "/GONE.BTR", root + "/W/DANGLING.BTR");
  fs::create_symlink(shared + "/DAT/BRQ-DATA.BTR", root + "/W/notes.txt");
  fs::create_symlink(shared + "/gone.txt", root + "/W/gone.txt");
  fs::create_directory_symlink(shared + "/DAT", root + "/C/WINVENK/DAT");
  // Second names: drive folders that lead where D does, or into it, and a
  // hard link; a file named just .BTR.
  fs::create_directory_symlink(shared, root + "/E");
  fs::create_directory_symlink(shared + "/DAT/SYS", root + "/F");
  fs::create_hard_link(root + "/C/WINVENK/LOCAL.BTR", root + "/C/LOCAL.BTR");
  ASSERT_TRUE(CreateRecordFile(shared + "/DAT/.BTR", 6, 2, false, error)) << error;

  // Each second name as "name = first (why)", each file the server holds
  // twice as "name, also others, held names".
  const std::string byOrder = "/C/WINVENK/LOCAL.BTR = /C/LOCAL.BTR (byte order)";
  const struct {
    std::vector<std::string> onServer, names, seconds;
    std::string hardLinked;
    std::vector<std::string> twice;
  } cases[] = {
      {{},
       {"/C/LOCAL.BTR", "/D/DAT/.BTR", "/D/DAT/BRQ-DATA.BTR", "/D/DAT/SYS/SYS-SIGN.BTR"},
       {byOrder, "/E = /D (byte order) folder", "/F = /D/DAT/SYS (byte order) folder"},
       "/C/LOCAL.BTR: /C/WINVENK/LOCAL.BTR",
       {}},
      // The server's names kept, E's for one file and D's for the others: a
      // folder of another name is told as one where no file is kept under it.
      {{"/C/WINVENK/LOCAL.BTR", "/E/DAT/BRQ-DATA.BTR"},
       {"/C/WINVENK/LOCAL.BTR", "/D/DAT/.BTR", "/D/DAT/SYS/SYS-SIGN.BTR", "/E/DAT/BRQ-DATA.BTR"},
       {"/C/LOCAL.BTR = /C/WINVENK/LOCAL.BTR (on the server)",
        "/D/DAT/BRQ-DATA.BTR = /E/DAT/BRQ-DATA.BTR (on the server)", "/E/DAT/.BTR = /D/DAT/.BTR (byte order)",
        "/E/DAT/SYS = /D/DAT/SYS (byte order) folder", "/F = /D/DAT/SYS (byte order) folder"},
       "/C/WINVENK/LOCAL.BTR: /C/LOCAL.BTR",
       {}},
      {{"/D/DAT/.BTR", "/E/DAT/.BTR"},
       {"/C/LOCAL.BTR", "/D/DAT/BRQ-DATA.BTR", "/D/DAT/SYS/SYS-SIGN.BTR"},
       {byOrder, "/E/DAT/BRQ-DATA.BTR = /D/DAT/BRQ-DATA.BTR (byte order)",
        "/E/DAT/SYS = /D/DAT/SYS (byte order) folder", "/F = /D/DAT/SYS (byte order) folder"},
       "/C/LOCAL.BTR: /C/WINVENK/LOCAL.BTR",
       {"/D/DAT/.BTR, also /E/DAT/.BTR, held /D/DAT/.BTR /E/DAT/.BTR",
        "/E/DAT/.BTR, also /D/DAT/.BTR, held /D/DAT/.BTR /E/DAT/.BTR"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.onServer.empty() ? "nothing on the server" : c.onServer.back());
    LocalRecordFiles files;
    ASSERT_TRUE(ListLocalRecordFiles(root + "/", c.onServer, files, error)) << error;
    EXPECT_EQ(files.names, c.names);
    EXPECT_EQ(files.links,
              (std::vector<std::string>{"/C/WINVENK/DAT", "/D/DAT/SYS/UP", "/W/DANGLING.BTR", "/W/LINKED.BTR"}));
    std::vector<std::string> told;
    for (const auto& second : files.seconds) {
      const char* why = second.why == SecondName::Why::OnServer   ? "on the server"
                        : second.why == SecondName::Why::NotALink ? "not a link"
                                                                  : "byte order";
      told.push_back(second.name + " = " + second.first + " (" + why + ")" + (second.folder ? " folder" : ""));
    }
    EXPECT_EQ(told, c.seconds);
    told.clear();
    for (const auto& linked : files.hardLinked) {
      std::string line = linked.name + ":";
      for (const auto& other : linked.others) line += " " + other;
      told.push_back(line);
    }
    EXPECT_EQ(told, std::vector<std::string>{c.hardLinked});
    told.clear();
    for (const auto& twice : files.twice) {
      std::string line = twice.name + ", also";
      for (const auto& other : twice.others) line += " " + other;
      line += ", held";
      for (const auto& held : twice.held) line += " " + held;
      told.push_back(line);
    }
    EXPECT_EQ(told, c.twice);
  }
  std::vector<std::string> names;
  EXPECT_FALSE(ListLocalRecordFiles(root + "/NONE", names, error));
  EXPECT_EQ(error, root + "/NONE: not a folder");
}

TEST(InstallationFiles, OnlyANameALogicalPathGivesHasOne) {
  const struct {
    std::string_view name;
    std::optional<std::string> logical;
  } cases[] = {
      {"/D/BRQDAT/BRQ/BRQ-DATA.BTR", "D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR"},
      {"/W/WINVENK/\xC3\x85R.BTR", "W:\\WINVENK\\\xC5R.BTR"},  // Å: UTF-8 on the server, Windows-1252 in the path
      {"/D/X.BTR", "D:\\X.BTR"},
      {"/D/../X.BTR", std::nullopt},
      {"/D/A/./X.BTR", std::nullopt},
      {"/D//X.BTR", std::nullopt},
      {"/D/A/", std::nullopt},
      {"/D/", std::nullopt},
      {"/D", std::nullopt},
      {"/d/X.BTR", std::nullopt},
      {"D/X.BTR", std::nullopt},
      {"/DD/X.BTR", std::nullopt},
      {"/D/A\\..\\X.BTR", std::nullopt},
      {"/D/A /X.BTR", std::nullopt},
      {"/D/A\x01/X.BTR", std::nullopt},
      {"/D/\xC4\x80.BTR", std::nullopt},  // U+0100: not in Windows-1252
      {"/D/\xC5.BTR", std::nullopt},      // not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(LogicalPathOf(c.name), c.logical);
  }
}


// Settings ("NAME=VALUE") put in this process's environment while the object
// lives, so that the programs it starts meanwhile have them; afterwards the
// environment is as it was.
class EnvironmentWith {
 public:
  explicit EnvironmentWith(const std::vector<std::string>& settings) {
    for (const std::string& setting : settings) {
      const std::string name = setting.substr(0, setting.find('='));
      const char* was = std::getenv(name.c_str());
      saved_.push_back({name, was ? std::optional<std::string>(was) : std::nullopt});
      ::setenv(name.c_str(), setting.substr(name.size() + 1).c_str(), 1);
    }
  }
  ~EnvironmentWith() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }
  EnvironmentWith(const EnvironmentWith&) = delete;
  EnvironmentWith& operator=(const EnvironmentWith&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// What a program is started with to be held at `point` of its work (see
// holdat.c: open-mark, hold-mark, lock-file), the `time`th time it comes
// there, at the gate in the folder `gate` (a Gate's).
std::vector<std::string> HeldAt(const std::string& point, const std::string& gate, int time = 1) {
  return {std::string("LD_PRELOAD=") + HOLD_AT, "BRQ_HOLD_AT=" + point, "BRQ_HOLD_GATE=" + gate,
          "BRQ_HOLD_TIME=" + std::to_string(time)};
}

// brqadmin run with `args` in the background (its output in the folder
// `dir`), held at `point` of its work the `time`th time it comes there (see
// HeldAt), sent `signal` there, and let go on: how it ended.
AdminRun SignalledAt(const std::vector<std::string>& args, const std::string& dir, const std::string& point, int time,
                     int signal) {
  const std::string gateDir = dir + "/gate";
  std::filesystem::remove_all(gateDir);
  Gate gate(gateDir);
  EnvironmentWith held(HeldAt(point, gateDir, time));
  Background admin(BRQADMIN, args, dir);
  EXPECT_TRUE(Awaited([&] { return gate.Held() || admin.Done(); }));
  if (!gate.Held()) {
    ADD_FAILURE() << "brqadmin ended before it came to " << point << ": " << admin.Ended().err;
    return {};
  }
  ::kill(admin.pid(), signal);
  // A program killed outright is not there to go on (nor to open the gate
  // for, which would wait for a reader).
  if (signal != SIGKILL) gate.Open();
  return admin.Ended();
}

// A user as brqadmin names them: their name, or "uid N".
std::string UserCalled(uid_t uid) {
  const passwd* entry = ::getpwuid(uid);
  return entry ? entry->pw_name : "uid " + std::to_string(uid);
}

// Users of the tests that run something as another user: the owner of the
// shared folder, and two others.
constexpr uid_t kFolderOwner = 65534, kAnotherUser = 4242, kAdminUser = 4243;

// `args` as `exe` runs them as the user `uid` (its own group, no other).
std::vector<std::string> As(uid_t uid, const std::string& exe, std::vector<std::string> args) {
  args.insert(args.begin(), {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid), "--clear-groups",
                             "--", exe});
  return args;
}

// The files in the folder `dir`, sorted.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The admin tool's holds and removals as programs meet them, and how it
// ends when it is told to stop.
class AdminHold : public Admin {
 protected:
  // Tests that need files of other users run as root, or are skipped.
  static bool Root() { return ::geteuid() == 0; }
};

// A program that opens a file while the admin tool's holds come and go, or
// while its removal takes the file, is never left on a lock file of its
// own: it is held (by the test) right before it takes its open mark on the
// lock file it opened, or before it opens the lock file, while the test
// does what a brqadmin would at that moment. A hold that made the lock file
// leaves it when it ends: the program that opened it then finds the next
// hold there (85), and never takes its mark on a lock file nobody else
// finds. A lock file replaced meanwhile (by hand) is marked anew where its
// name now leads. A file removed meanwhile is not there (12).
TEST_F(AdminHold, AProgramOpeningAFileMeetsEveryHoldOnTheLockFileThatStays) {
  const std::string dat = tree_.root() + "/D/DAT/";
  LocalFileHeld first, second;
  std::string error;
  const struct {
    std::string what, at;
    std::function<void(const std::string& file)> before, meanwhile;
    int status;
  } cases[] = {
      {"a hold that made the lock file ends, and another takes the file", "open-mark",
       [&](const std::string& file) {
         std::filesystem::remove(file + ".lck");
         ASSERT_TRUE(first.Take(file, error)) << error;
       },
       [&](const std::string& file) {
         first.Release();
         EXPECT_TRUE(std::filesystem::exists(file + ".lck"));
         ASSERT_TRUE(second.Take(file, error)) << error;
       },
       BtrStatus::FileLocked},
      {"the lock file is replaced, and a hold takes the file", "open-mark", nullptr,
       [&](const std::string& file) {
         std::filesystem::remove(file + ".lck");
         ASSERT_TRUE(second.Take(file, error)) << error;
       },
       BtrStatus::FileLocked},
      {"the file is removed before the program opens its lock file", "lock-file", nullptr,
       [&](const std::string& file) {
         ASSERT_TRUE(second.Take(file, error)) << error;
         ASSERT_TRUE(RemoveRecordFile(file, error)) << error;
         second.Release();
       },
       BtrStatus::FileNotFound},
      {"the file is removed once the program has opened its lock file", "open-mark", nullptr,
       [&](const std::string& file) {
         ASSERT_TRUE(second.Take(file, error)) << error;
         ASSERT_TRUE(RemoveRecordFile(file, error)) << error;
         second.Release();
       },
       BtrStatus::FileNotFound},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dat + "CASE" + std::to_string(++n) + ".BTR", gateDir = dat + "gate" + std::to_string(n);
    LocalFile(file, {"AAAA 1"});
    if (c.before) c.before(file);
    Gate gate(gateDir);
    std::vector<std::string> environment = HeldAt(c.at, gateDir);
    environment.push_back("BRQ_RECORD_SERVER=");
    Child program({}, "BRQV0200", environment);
    program.Send("open " + file);
    ASSERT_TRUE(Awaited([&] { return gate.Held(); }));
    c.meanwhile(file);
    gate.Open();
    const std::string answer = program.ReadLine();
    EXPECT_EQ(answer, std::to_string(c.status));
    if (c.status != BtrStatus::FileLocked) continue;
    // Once the file is given back, the program has it open where the
    // admin tool finds it.
    second.Release();
    ASSERT_EQ(program.Status("open " + file), 0);
    EXPECT_FALSE(first.Take(file, error));
    EXPECT_EQ(error, file + ": a program has it open: BRQV0200 (process " + std::to_string(program.pid()) +
                         "); close every program first");
  }
}

// A lock file the admin tool makes is the record file's owner's (user and
// group), with the mode a program's Open gives it, made so whoever runs the
// tool and however it ends (killed while it holds the file): the owner's
// programs can use it. Run as another user than the owner (not root), the
// tool makes none, and says as whom to run it.
TEST_F(AdminHold, ALockFileTheAdminToolMakesIsTheOwnersHoweverItEnds) {
  if (!Root()) GTEST_SKIP() << "files of other users need root";
  if (FoundOnPath("setpriv").empty()) GTEST_SKIP() << "no setpriv to run as another user";
  namespace fs = std::filesystem;
  const std::string dat = tree_.root() + "/D/DAT/", owned = dat + "OWNED.BTR", shared = dat + "SHARED.BTR";
  LocalFile(owned, {"AAAA 1"});
  LocalFile(shared, {"AAAA 1"});
  for (const std::string& dir : {tree_.root(), tree_.root() + "/D"}) ::chmod(dir.c_str(), 0755);
  ASSERT_EQ(::chown(dat.c_str(), kFolderOwner, kFolderOwner), 0);
  ::chmod(dat.c_str(), 0777);
  for (const auto& [file, mode] : {std::pair{owned, 0640}, std::pair{shared, 0666}}) {
    fs::remove(file + ".lck");
    ASSERT_EQ(::chown(file.c_str(), kFolderOwner, kFolderOwner), 0);
    ::chmod(file.c_str(), static_cast<mode_t>(mode));
  }

  // Killed while it holds the file it copies: the lock file it made stays,
  // the owner's.
  EXPECT_EQ(SignalledAt({"copy", owned, tree_.root() + "/COPY.BTR"}, tree_.root(), "hold-mark", 1, SIGKILL).exit, -1);
  struct stat lock {};
  ASSERT_EQ(::stat((owned + ".lck").c_str(), &lock), 0);
  EXPECT_EQ(lock.st_uid, kFolderOwner);
  EXPECT_EQ(lock.st_gid, kFolderOwner);
  EXPECT_EQ(lock.st_mode & 07777, 0640u);
  // The owner's program opens the file (and closes it).
  const AdminRun program = Run("setpriv", As(kFolderOwner, ENGINE_CHILD, {}), "open " + owned + "\nop 1\n");
  EXPECT_EQ(program.out, "0\n0\n") << program.err;

  // Run as a user who is neither the owner nor root: no lock file.
  const AdminRun r = Run("setpriv", As(kAdminUser, BRQADMIN, {"copy", shared, dat + "COPY.BTR"}));
  EXPECT_EQ(r.exit, 1);
  const std::string owner = UserCalled(kFolderOwner);
  EXPECT_EQ(r.err, "brqadmin: " + shared + ": its lock file cannot be made for its owner " + owner +
                       ": run brqadmin as " + owner + "; nothing copied\n");
  EXPECT_EQ(FilesIn(dat), (std::vector<std::string>{"BRQ", "OWNED.BTR", "OWNED.BTR.lck", "SHARED.BTR"}));
}

// Ctrl+C or SIGTERM during a copy ends it in order: held by the test while
// the copy is at work (the copy's local file made, about to be filled; the
// source held, about to be copied to the server), the copy is interrupted:
// nothing of the copy is left, on the disk or on the server, the source is
// the programs' again, and brqadmin says so with exit code 1.
TEST_F(AdminHold, ACopyInterruptedLeavesNothingOfItAndSaysSo) {
  DriveTree tree(Home::Server);
  const std::string dat = tree.root() + "/D/DAT/", source = dat + "SOURCE.BTR", copy = dat + "COPY.BTR";
  LocalFile(source, {"AAAA 1", "BBBB 2"});
  ASSERT_EQ(Call({"copy", source, "server:/D/DAT/ON.BTR"}).exit, 0);
  const struct {
    std::string from, to, at;
  } cases[] = {
      {source, copy, "open-mark"},
      {source, "server:/D/DAT/NEW.BTR", "hold-mark"},
      {"server:/D/DAT/ON.BTR", copy, "open-mark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " to " + c.to);
    const AdminRun r = SignalledAt({"copy", c.from, c.to}, tree.root(), c.at, 1, SIGTERM);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "brqadmin: the copy was interrupted; nothing copied\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(FilesIn(dat), (std::vector<std::string>{"BRQ", "SOURCE.BTR", "SOURCE.BTR.lck"}));
    EXPECT_EQ(ServerFiles(), std::vector<std::string>{"/D/DAT/ON.BTR"});
    Child program({}, "BRQV0200", {"BRQ_RECORD_SERVER="});
    EXPECT_EQ(program.Status("open " + source), 0);
    EXPECT_EQ(program.Status("op 1"), 0);
  }
}

// copy-all and remove-copied stop in order between two files once
// interrupted: the file at work (held by the test right after it was taken
// from the programs) is neither copied nor removed, what was done stays
// done, and both say where they stopped.
TEST_F(AdminHold, CopyAllAndRemoveCopiedInterruptedStopInOrderAndSaySo) {
  DriveTree tree(Home::Server);
  const std::string root = tree.root() + "/install", dat = root + "/D/DAT/";
  for (const char* name : {"A", "B", "C"}) LocalFile(dat + name + ".BTR", {std::string(4, *name) + " 1"});

  AdminRun r = SignalledAt({"copy-all", root, "server:"}, tree.root(), "hold-mark", 2, SIGTERM);
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: /D/DAT/B.BTR: interrupted; not copied\n"
                   "brqadmin: copy-all was interrupted; stopped before /D/DAT/C.BTR: it and every file after it not"
                   " copied\n");
  EXPECT_EQ(r.out, "/D/DAT/A.BTR: 1 record copied\n1 file copied, 2 not copied\n");
  EXPECT_EQ(ServerFiles(), std::vector<std::string>{"/D/DAT/A.BTR"});
  ASSERT_EQ(Call({"copy-all", root, "server:"}).exit, 0);

  r = SignalledAt({"remove-copied", root}, tree.root(), "hold-mark", 2, SIGTERM);
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: " + dat + "B.BTR: interrupted; kept\nbrqadmin: remove-copied was interrupted; stopped"
                   " before " + dat + "C.BTR: it and every file after it kept\n");
  EXPECT_EQ(r.out, dat + "A.BTR: removed, the server holds its 1 record\n1 file removed, 2 kept\n");
  EXPECT_EQ(FilesIn(dat), (std::vector<std::string>{"B.BTR", "B.BTR.lck", "C.BTR", "C.BTR.lck"}));
}

// remove-copied run by a user who may not remove every part of a file (in
// a shared folder with the sticky bit, a -wal another user's program left;
// a folder it may not change) keeps the file whole and names the part and
// why; where it may (the sticky folder is its own), the file goes whole.
// Run as root afterwards, the part left without its file (once the file is
// gone by other means) is named, and a copy from the server to that place
// is refused naming it, until it is removed.
TEST_F(AdminHold, ARemovalGoesWholeOrNamesThePartThatCannotGo) {
  if (!Root()) GTEST_SKIP() << "files of other users need root";
  if (FoundOnPath("setpriv").empty()) GTEST_SKIP() << "no setpriv to run as another user";
  DriveTree tree(Home::Server);
  DelayLink link(PrivateRecordServer::Get().SocketFolder(), std::chrono::microseconds(0));
  std::string error;
  ASSERT_TRUE(link.Start(error)) << error;
  const std::string root = tree.root() + "/install", dat = root + "/D/DAT", file = dat + "/X.BTR";
  const std::string setting = "BRQ_RECORD_SERVER=" + link.Setting(tree.database());
  const struct {
    std::string what;
    uid_t folderOwner;
    mode_t folderMode;
    std::string reason;  // "": removed
  } cases[] = {
      {"sticky folder of another user", kFolderOwner, 01777,
       file + "-wal: owned by another user (" + UserCalled(kAnotherUser) +
           ") in a folder with the sticky bit, which this user may not remove"},
      {"folder this user may not change", 0, 0755,
       file + "-wal: in a folder this user may not change (Permission denied)"},
      {"sticky folder of this user", kAdminUser, 01777, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root);
    LocalFile(file, {"XXXX 1"});
    if (ServerFiles().empty()) {
      ASSERT_EQ(Call({"copy", file, "server:/D/DAT/X.BTR"}).exit, 0);
    }
    for (const std::string& dir : {tree.root(), root, root + "/D"}) ::chmod(dir.c_str(), 0755);
    ASSERT_EQ(::chown(dat.c_str(), c.folderOwner, c.folderOwner), 0);
    ::chmod(dat.c_str(), c.folderMode);
    for (const std::string& part : {file, file + ".lck"}) ASSERT_EQ(::chown(part.c_str(), kAdminUser, kAdminUser), 0);
    // What a program of another user left: SQLite's log and its index.
    for (const std::string& part : {file + "-wal", file + "-shm"}) {
      std::ofstream(part).flush();
      ASSERT_EQ(::chown(part.c_str(), kAnotherUser, kAnotherUser), 0);
      ::chmod(part.c_str(), 0666);
    }
    AdminRun r;
    {
      EnvironmentWith server({setting});
      r = Run("setpriv", As(kAdminUser, BRQADMIN, {"remove-copied", root}));
    }
    if (c.reason.empty()) {
      EXPECT_EQ(r.exit, 0) << r.err;
      EXPECT_EQ(r.out, file + ": removed, the server holds its 1 record\n1 file removed\n");
      EXPECT_EQ(FilesIn(dat), std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "brqadmin: " + file + ": " + c.reason + "; kept\n");
    EXPECT_EQ(r.out, "0 files removed, 1 kept\n");
    EXPECT_EQ(FilesIn(dat), (std::vector<std::string>{"X.BTR", "X.BTR-shm", "X.BTR-wal", "X.BTR.lck"}));
    Likeness likeness = Likeness::OtherShape;
    std::uint64_t records = 0;
    EXPECT_TRUE(CompareRecordFiles({file, false}, {"/D/DAT/X.BTR", true}, likeness, records, error)) << error;
    EXPECT_EQ(likeness, Likeness::Same);
  }

  // The file gone by other means, its log left: named, and in the way of a
  // copy to that place until it is removed.
  std::filesystem::remove_all(root);
  LocalFile(file, {"XXXX 1"});
  std::filesystem::remove(file);
  std::filesystem::remove(file + ".lck");
  std::ofstream(file + "-wal") << "log";
  const std::string left = file + "-wal: SQLite's write-ahead log of X.BTR, left without its record file: remove it";
  AdminRun r = Call({"remove-copied", root});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: " + left + "; kept\n");
  EXPECT_EQ(r.out, "0 files removed, 1 kept\n");
  r = Call({"copy", "server:/D/DAT/X.BTR", file});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: " + left + "; nothing copied\n");
  std::filesystem::remove(file + "-wal");
  r = Call({"copy", "server:/D/DAT/X.BTR", file});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "1 record copied\n");
}

// A removal that fails after every part was found removable (an unlink the
// system refuses) says which parts are left, and the file is kept; a rerun
// names what is left without its file, with exit code 1, until it is gone.
TEST_F(AdminHold, ARemovalThatStopsHalfWaySaysWhatIsLeft) {
  DriveTree tree(Home::Server);
  const std::string root = tree.root() + "/install", file = root + "/D/DAT/X.BTR";
  LocalFile(file, {"XXXX 1"});
  ASSERT_EQ(Call({"copy", file, "server:/D/DAT/X.BTR"}).exit, 0);
  AdminRun r;
  {
    EnvironmentWith failing({std::string("LD_PRELOAD=") + HOLD_AT, "BRQ_FAIL_UNLINK=" + file + ".lck"});
    r = Call({"remove-copied", root});
  }
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err,
            "brqadmin: " + file + ": " + file + ".lck: Operation not permitted; " + file + ".lck is left; kept\n");
  EXPECT_EQ(r.out, "0 files removed, 1 kept\n");
  r = Call({"remove-copied", root});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err,
            "brqadmin: " + file + ".lck: the lock file of X.BTR, left without its record file: remove it; kept\n");
  EXPECT_EQ(r.out, "0 files removed, 1 kept\n");
  std::filesystem::remove(file + ".lck");
  r = Call({"remove-copied", root});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "0 files removed\n");
}

// A new local record file (create, backup, a copy to the disk) is not made
// where a part of a record file of its name is left without it: SQLite
// would take a log left there for the new file's own.
TEST_F(AdminHold, ANewFileIsNotMadeWhereAPartOfOneIsLeft) {
  const std::string dat = tree_.root() + "/D/DAT/", file = dat + "NEW.BTR", source = dat + "SOURCE.BTR";
  LocalFile(source, {"AAAA 1"});
  const struct {
    std::string suffix, what;
  } parts[] = {
      {"-wal", "SQLite's write-ahead log"},
      {"-shm", "SQLite's shared-memory index"},
      {".lck", "the lock file"},
  };
  for (const auto& part : parts) {
    SCOPED_TRACE(part.suffix);
    std::ofstream(file + part.suffix) << "left";
    const std::string left =
        file + part.suffix + ": " + part.what + " of NEW.BTR, left without its record file: remove it";
    AdminRun r = Call({"create", file, "--record-length", "20", "--key-length", "4"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "brqadmin: " + left + "\n");
    r = Call({"backup", source, file});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "brqadmin: " + left + "\n");
    r = Call({"copy", source, file});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "brqadmin: " + left + "; nothing copied\n");
    EXPECT_FALSE(std::filesystem::exists(file));
    std::filesystem::remove(file + part.suffix);
  }
}

// Parts of record files left without them are found by the walk apart from
// the record files: plain files named as a -wal, -shm or lock file of a
// *.BTR that is not there.
TEST(InstallationFiles, PartsLeftWithoutTheirRecordFileAreFoundApart) {
  DriveTree tree(Home::Local);
  const std::string dat = tree.root() + "/D/DAT/";
  std::string error;
  ASSERT_TRUE(CreateRecordFile(dat + "HERE.BTR", 6, 2, false, error)) << error;
  for (const char* name : {"HERE.BTR-wal", "GONE.BTR-wal", "GONE.BTR-shm", "GONE.BTR.lck", "BRQ/.BTR.lck",
                           "notes-wal", "GONE.TXT.lck"}) {
    std::ofstream(dat + name) << "left";
  }
  std::filesystem::create_directory(dat + "DIR.BTR.lck");
  std::filesystem::create_symlink(dat + "GONE.BTR-wal", dat + "LINK.BTR-wal");
  LocalRecordFiles found;
  ASSERT_TRUE(ListLocalRecordFiles(tree.root(), {}, found, error)) << error;
  EXPECT_EQ(found.names, std::vector<std::string>{"/D/DAT/HERE.BTR"});
  EXPECT_EQ(found.partsLeft, (std::vector<std::string>{"/D/DAT/BRQ/.BTR.lck", "/D/DAT/GONE.BTR-shm", "/D/DAT/GONE.BTR-wal",
                                                 "/D/DAT/GONE.BTR.lck"}));
}

// "The same records" are the same records, byte for byte, on both homes:
// a local file compared with one on the test's home (as remove-copied and
// copy-all compare) is the Same only where it holds every record and no
// other; one byte changed in any record, a record missing at the end, and
// one more at the end are other records.
TEST_P(Admin, TheSameRecordsAreTheSameRecordForRecord) {
  const std::string local = tree_.root() + "/local/A.BTR";
  LocalFile(local, {"AAAA 1", "BBBB 2", "CCCC 3"});
  const struct {
    std::string what, records;
    Likeness likeness;
  } cases[] = {
      {"the same", "AAAA 1\nBBBB 2\nCCCC 3\n", Likeness::Same},
      {"a byte of the first record", "AAAA 2\nBBBB 2\nCCCC 3\n", Likeness::OtherRecords},
      {"the last byte of the second record", "AAAA 1\nBBBB 2             x\nCCCC 3\n", Likeness::OtherRecords},
      {"a key byte of the last record", "AAAA 1\nBBBB 2\nCCCD 3\n", Likeness::OtherRecords},
      {"the last record missing", "AAAA 1\nBBBB 2\n", Likeness::OtherRecords},
      {"a record more at the end", "AAAA 1\nBBBB 2\nCCCC 3\nDDDD 4\n", Likeness::OtherRecords},
      {"no records", "", Likeness::OtherRecords},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string other = tree_.Real("B" + std::to_string(++n) + ".BTR");
    ASSERT_EQ(Call({"create", other, "--record-length", "20", "--key-length", "4"}).exit, 0);
    ASSERT_EQ(Call({"import", other}, c.records).exit, 0);
    Likeness likeness = Likeness::OtherShape;
    std::uint64_t records = 0;
    std::string error;
    ASSERT_TRUE(CompareRecordFiles({local, false}, {other, GetParam() == Home::Server}, likeness, records, error))
        << error;
    EXPECT_EQ(likeness, c.likeness);
    if (c.likeness == Likeness::Same) {
      EXPECT_EQ(records, 3u);
    }
    ASSERT_TRUE(CompareRecordFiles({other, GetParam() == Home::Server}, {local, false}, likeness, records, error))
        << error;
    EXPECT_EQ(likeness, c.likeness) << "the other way";
  }
}

}  // namespace
}  // namespace brq::test
