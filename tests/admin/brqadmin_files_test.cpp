// The admin tool as other tools call it: arguments, exit codes, the record
// format of import and export; its commands on one record file (create,
// import, export, stat, verify, backup, locks), and copy between the local
// disk and the record server, with the names a file has there.
#include <sqlite3.h>
#include <sys/stat.h>

#include "admin/serverfile.h"
#include "tests/admin/brqadmin_support.h"

namespace brq::test {
namespace {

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

}  // namespace
}  // namespace brq::test
