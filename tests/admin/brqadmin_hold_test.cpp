// The admin tool's holds on local files as the programs meet them, its
// removal of a file whole or not at all, and how copy, copy-all and
// remove-copied stop when told to (Ctrl+C, SIGTERM) or killed.
#include <pwd.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <optional>

#include "tests/admin/brqadmin_support.h"
#include "tests/support/delaylink.h"

namespace brq::test {
namespace {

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
// holdat.c: open-mark, hold-mark, lock-file, put-in-place, sql:TEXT), the
// `time`th time it comes there, at the gate in the folder `gate` (a Gate's).
std::vector<std::string> HeldAt(const std::string& point, const std::string& gate, int time = 1) {
  return {std::string("LD_PRELOAD=") + HOLD_AT, "BRQ_HOLD_AT=" + point, "BRQ_HOLD_GATE=" + gate,
          "BRQ_HOLD_TIME=" + std::to_string(time)};
}

// The folder `dir`, emptied of what it held.
std::string Emptied(const std::string& dir) {
  std::filesystem::remove_all(dir);
  return dir;
}

// brqadmin run with `args` in the background (its output in the folder
// `dir`), held at `point` of its work the `time`th time it comes there (see
// HeldAt; `also`: further settings "NAME=VALUE" it is started with), until
// it is let go on (Ended). The programs the test starts meanwhile are not
// held.
class HeldBrqadmin {
 public:
  HeldBrqadmin(const std::vector<std::string>& args, const std::string& dir, const std::string& point, int time = 1,
               const std::vector<std::string>& also = {})
      : point_(point), gate_(Emptied(dir + "/gate")) {
    std::vector<std::string> settings = HeldAt(point, dir + "/gate", time);
    settings.insert(settings.end(), also.begin(), also.end());
    EnvironmentWith held(settings);
    admin_ = std::make_unique<Background>(BRQADMIN, args, dir);
  }
  // Whether it is held there; where it ended before it came there, a
  // failure of the test with what it said.
  bool Came() {
    EXPECT_TRUE(Awaited([&] { return gate_.Held() || admin_->Done(); }));
    if (gate_.Held()) return true;
    ADD_FAILURE() << "brqadmin ended before it came to " << point_ << ": " << admin_->Ended().err;
    return false;
  }
  void Signal(int signal) { ::kill(admin_->pid(), signal); }
  // Let go on, and waited for to its end. One killed outright is not there
  // to go on (nor to open the gate for, which would wait for a reader).
  AdminRun Ended(bool killed = false) {
    if (!killed) gate_.Open();
    return admin_->Ended();
  }

 private:
  std::string point_;
  Gate gate_;
  std::unique_ptr<Background> admin_;
};

// brqadmin run with `args` in the background (its output in the folder
// `dir`), held at `point` of its work the `time`th time it comes there (see
// HeldAt), sent `signal` there, and let go on: how it ended.
AdminRun SignalledAt(const std::vector<std::string>& args, const std::string& dir, const std::string& point, int time,
                     int signal) {
  HeldBrqadmin admin(args, dir, point, time);
  if (!admin.Came()) return {};
  admin.Signal(signal);
  return admin.Ended(signal == SIGKILL);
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
// done, and both say where they stopped, also where the file at work was
// the last (nothing after it to stop before). Every file not copied or kept
// is counted once: a hard link after the file at work (kept with why, its
// second name too) is not counted again among the files it stopped before.
TEST_F(AdminHold, CopyAllAndRemoveCopiedInterruptedStopInOrderAndSaySo) {
  const struct {
    std::string what;
    int time;       // the file at work when interrupted: the time a hold is taken, 2 for B
    bool hardLink;  // a D.BTR beside them with a second name /G/D.BTR
  } cases[] = {
      {"between two files", 2, false},
      {"at the last file", 3, false},
      {"before a hard link", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DriveTree tree(Home::Server);
    const std::string root = tree.root() + "/install", dat = root + "/D/DAT/";
    for (const char* name : {"A", "B", "C"}) LocalFile(dat + name + ".BTR", {std::string(4, *name) + " 1"});
    if (c.hardLink) {
      LocalFile(dat + "D.BTR", {"DDDD 1"});
      std::filesystem::create_directories(root + "/G");
      std::filesystem::create_hard_link(dat + "D.BTR", root + "/G/D.BTR");
      // Every file on the server but the second name: the hard link keeps D.
      ASSERT_EQ(Call({"copy-all", root, "server:"}).exit, 1);
    } else {
      AdminRun r = SignalledAt({"copy-all", root, "server:"}, tree.root(), "hold-mark", c.time, SIGTERM);
      EXPECT_EQ(r.exit, 1);
      EXPECT_EQ(r.err, c.time == 2 ? "brqadmin: /D/DAT/B.BTR: interrupted; not copied\n"
                                     "brqadmin: copy-all was interrupted; stopped before /D/DAT/C.BTR: it and every"
                                     " file after it not copied\n"
                                   : "brqadmin: /D/DAT/C.BTR: interrupted; not copied\n"
                                     "brqadmin: copy-all was interrupted; stopped at /D/DAT/C.BTR, the last file: it"
                                     " not copied\n");
      EXPECT_EQ(r.out, c.time == 2 ? "/D/DAT/A.BTR: 1 record copied\n1 file copied, 2 not copied\n"
                                   : "/D/DAT/A.BTR: 1 record copied\n/D/DAT/B.BTR: 1 record copied\n"
                                     "2 files copied, 1 not copied\n");
      EXPECT_EQ(ServerFiles().size(), static_cast<std::size_t>(c.time - 1));
      ASSERT_EQ(Call({"copy-all", root, "server:"}).exit, 0);
    }

    AdminRun r = SignalledAt({"remove-copied", root}, tree.root(), "hold-mark", c.time, SIGTERM);
    EXPECT_EQ(r.exit, 1);
    if (c.time == 3) {
      EXPECT_EQ(r.err, "brqadmin: " + dat + "C.BTR: interrupted; kept\nbrqadmin: remove-copied was interrupted;"
                       " stopped at " + dat + "C.BTR, the last file: it kept\n");
      EXPECT_EQ(r.out, dat + "A.BTR: removed, the server holds its 1 record\n" + dat +
                           "B.BTR: removed, the server holds its 1 record\n2 files removed, 1 kept\n");
      EXPECT_EQ(FilesIn(dat), (std::vector<std::string>{"C.BTR", "C.BTR.lck"}));
      continue;
    }
    const std::string hardLinked =
        c.hardLink ? "brqadmin: " + dat + "D.BTR: the same file as " + root + "/G/D.BTR (a hard link): removed under"
                     " this name, its records would stay on this disk under the other name; take the other name"
                     " away first; kept\n"
                   : "";
    const std::string secondName =
        c.hardLink ? "brqadmin: " + root + "/G/D.BTR: the same file as " + dat + "D.BTR (a hard link): what is there"
                     " is removed only under /D/DAT/D.BTR (the name the server holds); take this name away: the"
                     " file stays under the other; kept\n"
                   : "";
    EXPECT_EQ(r.err, "brqadmin: " + dat + "B.BTR: interrupted; kept\n" + hardLinked + secondName +
                         "brqadmin: remove-copied was interrupted; stopped before " + dat + "C.BTR: it and every"
                         " file after it kept\n");
    // Kept: B, C, and D under each of its two names.
    EXPECT_EQ(r.out, dat + "A.BTR: removed, the server holds its 1 record\n1 file removed, " +
                         (c.hardLink ? "4" : "2") + " kept\n");
    std::vector<std::string> left{"B.BTR", "B.BTR.lck", "C.BTR", "C.BTR.lck"};
    if (c.hardLink) left.insert(left.end(), {"D.BTR", "D.BTR.lck"});
    EXPECT_EQ(FilesIn(dat), left);
  }
}

// remove-copied run by a user who may not remove every part of a file (in
// a shared folder with the sticky bit, a -wal and -shm another user's
// program left; a folder it may not change) keeps the file whole and names
// every such part and why; where it may (the sticky folder is its own), the
// file goes whole. Where it may not even read them (another user's, for
// that user only), the comparison, and any other opening of the file (stat),
// names them, with their owner, for the engine's bare status.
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
  const std::string another = UserCalled(kAnotherUser);
  const struct {
    std::string what;
    uid_t folderOwner;
    mode_t folderMode, partMode;  // partMode: of the -wal and -shm another user left
    std::string reason;           // "": removed
  } cases[] = {
      {"sticky folder of another user", kFolderOwner, 01777, 0666,
       file + "-wal and " + file + "-shm: owned by another user (" + another +
           ") in a folder with the sticky bit, which this user may not remove"},
      {"folder this user may not change", 0, 0755, 0666,
       file + "-wal, " + file + "-shm, " + file + " and " + file +
           ".lck: in a folder this user may not change (Permission denied)"},
      {"sticky folder of this user", kAdminUser, 01777, 0666, ""},
      {"a log and its index that only another user may read", kFolderOwner, 01777, 0600,
       "permission denied on " + file + "-wal (SQLite's write-ahead log, owned by " + another + ", mode 0600) and " +
           file + "-shm (SQLite's shared-memory index, owned by " + another + ", mode 0600)"},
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
      ::chmod(part.c_str(), c.partMode);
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
    if (c.partMode == 0600) {
      EnvironmentWith local({"BRQ_RECORD_SERVER="});
      r = Run("setpriv", As(kAdminUser, BRQADMIN, {"stat", file}));
      EXPECT_EQ(r.exit, 1);
      EXPECT_EQ(r.err, "brqadmin: " + file + ": " + c.reason + "\n");
    }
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
// system refuses) before the record file itself has gone says which parts
// are left, and the file is kept. Once the record file has gone, a lock
// file that cannot go (a file system mounted on it, or an attribute that
// keeps it) leaves the file removed, counted so: the lock file is named as
// left, with what the user does about it. A rerun names what is left
// without its file, with exit code 1, until it is gone.
TEST_F(AdminHold, ARemovalThatStopsHalfWaySaysWhatIsLeft) {
  const struct {
    std::string what, failing;
    int error;
    std::string told;  // on stderr, % for the file's path
    bool removed;
  } cases[] = {
      {"the record file", "", EPERM, "%: Operation not permitted; % and %.lck are left; kept", false},
      {"its lock file, a file system mounted on it", ".lck", EBUSY,
       "%.lck: Device or resource busy; the lock file of X.BTR, left without its record file: unmount what is mounted"
       " on it, then remove it",
       true},
      {"its lock file, kept by an attribute", ".lck", EPERM,
       "%.lck: Operation not permitted; the lock file of X.BTR, left without its record file: remove it", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DriveTree tree(Home::Server);
    const std::string root = tree.root() + "/install", dat = root + "/D/DAT/", file = dat + "X.BTR";
    LocalFile(file, {"XXXX 1"});
    ASSERT_EQ(Call({"copy", file, "server:/D/DAT/X.BTR"}).exit, 0);
    AdminRun r;
    {
      EnvironmentWith failing({std::string("LD_PRELOAD=") + HOLD_AT, "BRQ_FAIL_UNLINK=" + file + c.failing,
                               "BRQ_FAIL_UNLINK_ERRNO=" + std::to_string(c.error)});
      r = Call({"remove-copied", root});
    }
    EXPECT_EQ(r.exit, 1);
    std::string told = c.told;
    for (std::size_t at; (at = told.find('%')) != std::string::npos;) told.replace(at, 1, file);
    EXPECT_EQ(r.err, "brqadmin: " + told + "\n");
    if (!c.removed) {
      EXPECT_EQ(r.out, "0 files removed, 1 kept\n");
      EXPECT_EQ(FilesIn(dat), (std::vector<std::string>{"X.BTR", "X.BTR.lck"}));
      continue;
    }
    EXPECT_EQ(r.out, file + ": removed, the server holds its 1 record\n1 file removed (1 with its lock file left)\n");
    EXPECT_EQ(FilesIn(dat), std::vector<std::string>{"X.BTR.lck"});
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

// The records of the local file `path`, whatever home is in force.
std::vector<std::string> LocalRecords(const std::string& path) {
  const std::string setting = ::brq::RecordServer();
  SetRecordServer("");
  std::vector<std::string> records = AllRecords(path);
  SetRecordServer(setting);
  return records;
}

// A program on the local disk, whatever home the test has.
std::vector<std::string> OnTheDisk() { return {"BRQ_RECORD_SERVER="}; }

// What a file that brqadmin has put in place is: whole, its journal mode
// WAL (in its header, bytes 18 and 19), and beside it only its lock file,
// the file's owner's with the programs' mode (that of the file), which the
// owner's program opens; nothing of it left under another name.
void ExpectInPlaceWhole(const std::string& file) {
  const std::string head = ReadFile(file).substr(0, 20);
  ASSERT_EQ(head.size(), 20u) << file;
  EXPECT_EQ(head[18], 2) << file;
  EXPECT_EQ(head[19], 2) << file;
  const std::string name = file.substr(file.rfind('/') + 1);
  for (const std::string& there : FilesIn(file.substr(0, file.rfind('/')))) {
    if (there.starts_with(name)) {
      EXPECT_TRUE(there == name || there == name + ".lck") << there;
    }
  }
  struct stat records {}, lock {};
  ASSERT_EQ(::stat(file.c_str(), &records), 0) << file;
  ASSERT_EQ(::stat((file + ".lck").c_str(), &lock), 0) << file;
  EXPECT_EQ(lock.st_uid, records.st_uid);
  EXPECT_EQ(lock.st_gid, records.st_gid);
  EXPECT_EQ(lock.st_mode & 07777, records.st_mode & 0666);
  Child program({}, "BRQV0200", OnTheDisk());
  EXPECT_EQ(program.Status("open " + file), 0);
  EXPECT_EQ(program.Status("op 1"), 0);
}

// A copy from the server to the disk is made where no program looks, and
// put in place whole once checked: a program that opens the copy's name at
// any point of the work (its file made, a record in it, filled and being
// checked, checked and closed) finds no file there (12), as before the
// copy began; once it ends, the file holds exactly the server's records.
TEST_F(AdminHold, ACopyToTheDiskIsOpenedByNoProgramBeforeItIsWhole) {
  DriveTree tree(Home::Server);
  const std::string dat = tree.root() + "/D/DAT/", copy = dat + "COPY.BTR";
  LocalFile(dat + "SOURCE.BTR", {"AAAA 1", "BBBB 2", "CCCC 3"});
  ASSERT_EQ(Call({"copy", dat + "SOURCE.BTR", "server:/D/DAT/ON.BTR"}).exit, 0);
  const std::vector<std::string> onServer = AllRecords("/D/DAT/ON.BTR");
  const struct {
    std::string at;
    int time;
  } points[] = {
      {"lock-file", 1},
      {"sql:INSERT INTO rec", 2},
      {"sql:SELECT data FROM rec ORDER BY k", 1},
      {"put-in-place", 1},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(p.at);
    HeldBrqadmin admin({"copy", "server:/D/DAT/ON.BTR", copy}, tree.root(), p.at, p.time);
    ASSERT_TRUE(admin.Came());
    {
      Child program({}, "BRQV0200", OnTheDisk());
      EXPECT_EQ(program.Status("open " + copy), BtrStatus::FileNotFound);
    }
    const AdminRun r = admin.Ended();
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "3 records copied\n");
    EXPECT_EQ(LocalRecords(copy), onServer);
    ExpectInPlaceWhole(copy);
    std::string error;
    ASSERT_TRUE(RemoveRecordFile(RecordFileRef{copy, false}, error)) << error;
  }
}

// A copy to the disk that fails (its check finds other records than the
// server's: a program wrote to the server's file while the copy was
// filled) or is interrupted (SIGTERM while it fills or checks) takes
// nothing from a program: a program that tried the copy's name meanwhile
// found no file (12), so nothing it was told was written is in a file
// removed; and nothing of the copy is left.
TEST_F(AdminHold, ACopyToTheDiskThatFailsOrIsInterruptedTakesNothingFromAProgram) {
  DriveTree tree(Home::Server);
  const std::string dat = tree.root() + "/D/DAT/", copy = dat + "COPY.BTR";
  LocalFile(dat + "SOURCE.BTR", {"AAAA 1", "BBBB 2", "CCCC 3"});
  ASSERT_EQ(Call({"copy", dat + "SOURCE.BTR", "server:/D/DAT/ON.BTR"}).exit, 0);
  const struct {
    std::string what, at;
    int time;
    int signal;  // 0: none, the server's file written to instead
    std::string err;
  } cases[] = {
      {"its check fails", "sql:INSERT INTO rec", 2, 0,
       "brqadmin: " + copy + ": the copy does not hold the same records; nothing copied\n"},
      {"interrupted while it fills", "sql:INSERT INTO rec", 2, SIGTERM,
       "brqadmin: the copy was interrupted; nothing copied\n"},
      {"interrupted while it checks", "sql:SELECT data FROM rec ORDER BY k", 1, SIGTERM,
       "brqadmin: the copy was interrupted; nothing copied\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeldBrqadmin admin({"copy", "server:/D/DAT/ON.BTR", copy}, tree.root(), c.at, c.time);
    ASSERT_TRUE(admin.Came());
    if (c.signal == 0) {
      // Read by the fill as it was (the statement that reads it began
      // before its second record was inserted), by the check as it is.
      Channel writer;
      ASSERT_EQ(writer.Open("D:\\DAT\\ON.BTR"), 0);
      ASSERT_EQ(writer.Write(BtrOp::Insert, "DDD" + std::to_string(++n) + " written meanwhile"), 0);
      ASSERT_EQ(writer.Plain(BtrOp::Close), 0);
    }
    Child program({}, "BRQV0200", OnTheDisk());
    const int opened = program.Status("open " + copy);
    EXPECT_EQ(opened, BtrStatus::FileNotFound);
    const bool written = opened == 0 && program.Status("write 2 PROG written by a program") == 0;
    if (c.signal != 0) admin.Signal(c.signal);
    const AdminRun r = admin.Ended();
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    if (written) {
      ADD_FAILURE() << "a program was told that its record was written into the copy";
      EXPECT_TRUE(std::filesystem::exists(copy)) << "and the copy was removed, with the record";
    }
    program.Kill();
    EXPECT_EQ(FilesIn(dat), (std::vector<std::string>{"BRQ", "SOURCE.BTR", "SOURCE.BTR.lck"}));
    Child later({}, "BRQV0200", OnTheDisk());
    EXPECT_EQ(later.Status("open " + copy), BtrStatus::FileNotFound);
  }
}

// copy-all from the server to a drive root puts each file in place as copy
// does: while it fills one, a program finds no file by its name (12), and
// opens the one before it, which is whole; once it ends, each file holds
// exactly the server's records, with a lock file its owner's program opens.
TEST_F(AdminHold, CopyAllToTheDiskPutsEachFileInPlaceWhole) {
  DriveTree tree(Home::Server);
  const std::string root = tree.root() + "/install", back = tree.root() + "/back", dat = back + "/D/DAT/";
  LocalFile(root + "/D/DAT/A.BTR", {"AAA1 one", "AAA2 two"});
  LocalFile(root + "/D/DAT/B.BTR", {"BBB1 one", "BBB2 two", "BBB3 three"});
  ASSERT_EQ(Call({"copy-all", root, "server:"}).exit, 0);
  // Held as it begins to fill the second file.
  HeldBrqadmin admin({"copy-all", "server:", back}, tree.root(), "open-mark", 2);
  ASSERT_TRUE(admin.Came());
  {
    Child program({}, "BRQV0200", OnTheDisk());
    EXPECT_EQ(program.Status("open " + dat + "A.BTR"), 0);
    EXPECT_EQ(program.Status("op 1"), 0);
    EXPECT_EQ(program.Status("open " + dat + "B.BTR"), BtrStatus::FileNotFound);
  }
  const AdminRun r = admin.Ended();
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "/D/DAT/A.BTR: 2 records copied\n/D/DAT/B.BTR: 3 records copied\n2 files copied\n");
  for (const char* name : {"A.BTR", "B.BTR"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LocalRecords(dat + name), AllRecords(std::string("/D/DAT/") + name));
    ExpectInPlaceWhole(dat + name);
  }
  EXPECT_EQ(FilesIn(dat), (std::vector<std::string>{"A.BTR", "A.BTR.lck", "B.BTR", "B.BTR.lck"}));
}

// create and backup make their file where no program looks too: a program
// that opens its name before it is whole (made, or filled and closed) finds
// none (12); once made, it is whole and opens.
TEST_F(AdminHold, ACreatedOrBackedUpFileIsOpenedByNoProgramBeforeItIsWhole) {
  const std::string dat = tree_.root() + "/D/DAT/", source = dat + "SOURCE.BTR", made = dat + "MADE.BTR";
  LocalFile(source, {"AAAA 1", "BBBB 2"});
  const std::vector<std::string> create = {"create", made, "--record-length", "20", "--key-length", "4"};
  const std::vector<std::string> backup = {"backup", source, made};
  const struct {
    std::vector<std::string> args;
    std::string at;
    std::vector<std::string> records;
  } cases[] = {
      {create, "sql:PRAGMA page_size", {}},
      {create, "put-in-place", {}},
      {backup, "sql:PRAGMA journal_mode", LocalRecords(source)},
      {backup, "put-in-place", LocalRecords(source)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " held at " + c.at);
    HeldBrqadmin admin(c.args, tree_.root(), c.at);
    ASSERT_TRUE(admin.Came());
    {
      Child program({}, "BRQV0200", OnTheDisk());
      EXPECT_EQ(program.Status("open " + made), BtrStatus::FileNotFound);
    }
    const AdminRun r = admin.Ended();
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(LocalRecords(made), c.records);
    ExpectInPlaceWhole(made);
    EXPECT_EQ(FilesIn(dat),
              (std::vector<std::string>{"BRQ", "MADE.BTR", "MADE.BTR.lck", "SOURCE.BTR", "SOURCE.BTR.lck"}));
    std::string error;
    ASSERT_TRUE(RemoveRecordFile(made, error)) << error;
  }
}

// A file put where a new file was to go while it was made (by copy, create
// or backup) is never replaced: the new one is refused as the name's being
// there always was ("already exists"), the file put there stays as it is,
// and nothing of the new one is left. So also on a file system that does
// not take renameat2's RENAME_NOREPLACE, where the new file is linked into
// place instead, which puts it in place as well where nothing is there.
TEST_F(AdminHold, AFilePutWhereANewFileGoesMeanwhileIsNeverReplaced) {
  DriveTree tree(Home::Server);
  const std::string dat = tree.root() + "/D/DAT/", source = dat + "SOURCE.BTR", made = dat + "MADE.BTR";
  LocalFile(source, {"AAAA 1", "BBBB 2"});
  ASSERT_EQ(Call({"copy", source, "server:/D/DAT/ON.BTR"}).exit, 0);
  // create and backup with the local disk in force.
  const std::string onTheDisk = OnTheDisk().front();
  const struct {
    std::vector<std::string> args;
    std::string refused, done;
    std::vector<std::string> records;
    std::vector<std::string> settings;
  } cases[] = {
      {{"copy", "server:/D/DAT/ON.BTR", made}, "; nothing copied", "2 records copied\n", LocalRecords(source), {}},
      {{"create", made, "--record-length", "20", "--key-length", "4"}, "", "", {}, {onTheDisk}},
      {{"backup", source, made}, "", "", LocalRecords(source), {onTheDisk}},
  };
  for (const auto& c : cases) {
    for (const std::string& fileSystem : {std::string(), std::string("BRQ_NO_NOREPLACE=1")}) {
      SCOPED_TRACE(c.args[0] + (fileSystem.empty() ? ", renamed into place" : ", linked into place"));
      std::vector<std::string> settings = c.settings;
      if (!fileSystem.empty()) settings.push_back(fileSystem);
      HeldBrqadmin admin(c.args, tree.root(), "put-in-place", 1, settings);
      ASSERT_TRUE(admin.Came());
      LocalFile(made, {"MINE 1"});
      AdminRun r = admin.Ended();
      EXPECT_EQ(r.exit, 1);
      EXPECT_EQ(r.err, "brqadmin: " + made + ": already exists" + c.refused + "\n");
      EXPECT_EQ(LocalRecords(made), (std::vector<std::string>{"MINE 1" + std::string(14, ' ')}));
      EXPECT_EQ(FilesIn(dat),
                (std::vector<std::string>{"BRQ", "MADE.BTR", "MADE.BTR.lck", "SOURCE.BTR", "SOURCE.BTR.lck"}));
      std::string error;
      ASSERT_TRUE(RemoveRecordFile(RecordFileRef{made, false}, error)) << error;
      {
        settings.push_back(std::string("LD_PRELOAD=") + HOLD_AT);
        EnvironmentWith preloaded(settings);
        r = Call(c.args);
      }
      EXPECT_EQ(r.exit, 0) << r.err;
      EXPECT_EQ(r.out, c.done);
      EXPECT_EQ(LocalRecords(made), c.records);
      ExpectInPlaceWhole(made);
      ASSERT_TRUE(RemoveRecordFile(RecordFileRef{made, false}, error)) << error;
    }
  }
}

// What a copy killed outright (SIGKILL: no chance to tidy up) leaves is
// under names of its own: no program finds the file (12); a later copy to
// that name is made as if nothing were there; copy-all takes none of it for
// a register; the drive walk finds it as left, and remove-copied names each
// part of it for the user to remove once no brqadmin is at work, and
// removes none of it.
TEST_F(AdminHold, WhatAKilledCopyLeavesIsNamedAndNeverTakenForARegister) {
  DriveTree tree(Home::Server);
  const std::string root = tree.root() + "/install", dat = root + "/D/DAT/", file = dat + "X.BTR";
  LocalFile(file, {"XXXX 1", "YYYY 2"});
  ASSERT_EQ(Call({"copy-all", root, "server:"}).exit, 0);
  std::string error;
  ASSERT_TRUE(RemoveRecordFile(RecordFileRef{file, false}, error)) << error;
  EXPECT_EQ(SignalledAt({"copy", "server:/D/DAT/X.BTR", file}, tree.root(), "sql:INSERT INTO rec", 2, SIGKILL).exit,
            -1);
  const std::vector<std::string> left = FilesIn(dat);
  ASSERT_FALSE(left.empty());
  {
    Child program({}, "BRQV0200", OnTheDisk());
    EXPECT_EQ(program.Status("open " + file), BtrStatus::FileNotFound);
  }

  AdminRun r = Call({"copy", "server:/D/DAT/X.BTR", file});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "2 records copied\n");
  std::vector<std::string> there = left;
  there.insert(there.end(), {"X.BTR", "X.BTR.lck"});
  std::sort(there.begin(), there.end());
  EXPECT_EQ(FilesIn(dat), there);
  EXPECT_EQ(LocalRecords(file), AllRecords("/D/DAT/X.BTR"));

  r = Call({"copy-all", root, "server:"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "/D/DAT/X.BTR is on the server already, with the same 2 records\n0 files copied, 1 on the server"
                   " already\n");
  LocalRecordFiles found;
  ASSERT_TRUE(ListLocalRecordFiles(root, {}, found, error)) << error;
  EXPECT_EQ(found.names, std::vector<std::string>{"/D/DAT/X.BTR"});
  std::vector<std::string> parts;
  for (const std::string& name : left) parts.push_back("/D/DAT/" + name);
  EXPECT_EQ(found.partsLeft, parts);

  r = Call({"remove-copied", root});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, file + ": removed, the server holds its 2 records\n1 file removed, " + std::to_string(left.size()) +
                       " kept\n");
  std::string told;
  for (const std::string& name : left) {
    const std::string unfinished = "an unfinished X.BTR that a brqadmin was making: remove it once no brqadmin is at"
                                   " work";
    std::string what = unfinished;
    for (const auto& [suffix, part] : {std::pair{"-wal", "SQLite's write-ahead log"},
                                       std::pair{"-shm", "SQLite's shared-memory index"},
                                       std::pair{".lck", "the lock file"}}) {
      if (name.ends_with(suffix)) what = std::string(part) + " of " + unfinished;
    }
    EXPECT_TRUE(name.starts_with("X.BTR.unfinished-")) << name;
    told += "brqadmin: " + dat + name + ": " + what + "; kept\n";
  }
  EXPECT_EQ(r.err, told);
  EXPECT_EQ(FilesIn(dat), left);
}

}  // namespace
}  // namespace brq::test
