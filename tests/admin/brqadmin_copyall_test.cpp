// copy-all and remove-copied over an installation: the record files found
// under its drive folders (links, second names, parts left without their
// file), what is copied, counted as there, kept and removed, and when two
// record files hold the same records.
#include <sqlite3.h>

#include <optional>

#include "engine/servername.h"
#include "tests/admin/brqadmin_support.h"

namespace brq::test {
namespace {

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
                   "brqadmin: " + dat + "D.BTR: the file is busy; not copied\n"
                   "brqadmin: " + dat + "E.BTR: not a record file: its first bytes are no database header; not"
                   " copied\n");
  EXPECT_EQ(r.out, "/D/DAT/A.BTR: 2 records copied\n/D/DAT/B.BTR: 1 record copied\n2 files copied, 3 not copied\n");

  // The first two mended: they are copied, and what was copied before is there.
  std::filesystem::remove(dat + "C.BTR");
  std::filesystem::rename(root + "/C.BTR", dat + "C.BTR");
  std::filesystem::rename(root + "/C.BTR.lck", dat + "C.BTR.lck");
  sqlite3_close(busy);
  r = Call({"copy-all", root, "server:"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: " + dat + "E.BTR: not a record file: its first bytes are no database header; not"
                   " copied\n");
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
  EXPECT_EQ(r.err, "brqadmin: " + open(idle.pid(), "IDLE.BTR") + "; not copied\n" + "brqadmin: " +
                       open(inTransaction.pid(), "TRAN.BTR") + "; not copied\n");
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
  EXPECT_EQ(r.err, "brqadmin: " + dat + "BAD.BTR" + damaged + "; not copied\nbrqadmin: " + dat + "HELD.BTR" +
                       damaged + "; not copied\n");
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
  EXPECT_EQ(r.err, "brqadmin: /D/DAT/HELD.BTR" + damaged + "; not copied\n");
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
  const std::string rest = "; a second name of it would be a second register on the server (";
  const std::string folder = rest + "give the drive a folder of its own, or take the name away); not copied\n";
  EXPECT_EQ(r.err, "brqadmin: " + root + "/E: the same folder as " + root + "/D" + second + "/D (not a link)" +
                       folder + "brqadmin: " + root + "/F: the same folder as " + root + "/D/DAT" + second +
                       "/D/DAT (not a link)" + folder + "brqadmin: " + root + "/G/A.BTR: the same file as " + root +
                       "/D/DAT/A.BTR (a hard link)" + second + "/D/DAT/A.BTR (the first in byte order)" + rest +
                       "take this name away: the file stays under the other); not copied\n");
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
                   "brqadmin: " + root + "/G/A.BTR: the same file as " + dat + "A.BTR (a hard link)" + removed +
                   "/D/DAT/A.BTR (the name the server holds); take this name away: the file stays under the other;"
                   " kept\n");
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
    const std::string same = root + c.link + ": the same " + (c.hardLink ? "file" : "folder") + " as " + root + c.to +
                             (c.hardLink ? " (a hard link)" : "");
    // What fits a second name: a folder of its own for a drive folder, the
    // name taken away for a hard link.
    const std::string copyAdvice = c.hardLink ? "take this name away: the file stays under the other"
                                              : "give the drive a folder of its own, or take the name away";
    const std::string removeAdvice = c.hardLink ? "take this name away: the file stays under the other"
                                                : "take the name away, or give the drive a folder of its own";
    const auto copiedOnce = [&](const std::string& why) {
      return "brqadmin: " + same + ": what is there is copied once, under " + c.to + " (" + why + "); a second name"
             " of it would be a second register on the server (" + copyAdvice + "); not copied\n";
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
                              " (the name the server holds); " + removeAdvice + "; kept\n";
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
  const std::string byOrder = "/C/WINVENK/LOCAL.BTR = /C/LOCAL.BTR (byte order) hard link";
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
       {"/C/LOCAL.BTR = /C/WINVENK/LOCAL.BTR (on the server) hard link",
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
      told.push_back(second.name + " = " + second.first + " (" + why + ")" + (second.folder ? " folder" : "") +
                     (second.hardLink ? " hard link" : ""));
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
