// Waiting for the record server: in slices, the program's hook told at every
// slice once a call has waited a whole one and once when the call returns; a
// wait the hook gives up answers 20 at once and the next call connects
// again; a call made from the hook is refused; a server that accepts and
// never answers is given up at the connect bound (which the setting may
// change, never remove) and remembered for a while in a file of the user's
// own, so that the next program fails at once; an answer that never comes
// (the link holds it) is given up at its bound; a call from a
// second thread waits on the engine's lock, unheard by the hook.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "admin/drivewalk.h"
#include "admin/makerlock.h"
#include "admin/serverfile.h"
#include "engine_support.h"
#include "tests/support/delaylink.h"
#include "tests/support/runtimefolder.h"

namespace brq::test {
namespace {

constexpr std::uint16_t kLock = BtrOp::SingleLockNoWait;

// The hook of these tests and its clock: what the hook heard, what it
// answers (false from the Waiting call numbered `giveUpAt` on), what it does
// while it is called, and a clock that moves `stepMs` at every reading.
struct Hook {
  static inline int waiting = 0, ended = 0;
  static inline int giveUpAt = 0;  // 0: never
  static inline std::function<void()> during;
  static inline std::int64_t nowMs = 0, stepMs = 0;

  static bool Heard(ServerWait state) {
    if (state == ServerWait::Ended) {
      ++ended;
      return true;
    }
    ++waiting;
    if (during) during();
    return giveUpAt == 0 || waiting < giveUpAt;
  }
  static std::int64_t Clock() { return nowMs += stepMs; }
  static void Clear() {
    waiting = ended = 0;
    giveUpAt = 0;
    during = nullptr;
  }
};

// The hook in force while the object lives (slices of 15 ms, the test's
// clock when `clockStepMs` is given); none again afterwards, however the
// test ends.
class HookInForce {
 public:
  explicit HookInForce(std::int64_t clockStepMs = 0) {
    Hook::Clear();
    Hook::stepMs = clockStepMs;
    SetServerWaitHook(&Hook::Heard, std::chrono::milliseconds(15), clockStepMs > 0 ? &Hook::Clock : nullptr);
  }
  ~HookInForce() {
    SetServerWaitHook(nullptr, std::chrono::milliseconds(15), nullptr);
    Hook::Clear();
  }
  HookInForce(const HookInForce&) = delete;
  HookInForce& operator=(const HookInForce&) = delete;
};

// A link to the private server that hands everything on `delay` after it
// came, each way.
struct Link {
  DelayLink link;
  explicit Link(std::chrono::microseconds delay) : link(PrivateRecordServer::Get().SocketFolder(), delay) {
    std::string error;
    EXPECT_TRUE(link.Start(error)) << error;
  }
};

// A file on the private server, reached over a link that adds `delay` each
// way (or a silent one, that accepts and never answers), opened as a
// program opens it, with the test's hook in force (`clockStepMs`: the
// bound on the test's clock, moving that much at every reading). The file
// is made before the hook is in force: what the hook hears is what the
// test's own calls waited, never the set-up's first connection to the
// server, however long that takes on the machine.
struct LinkedHome {
  DriveTree tree{Home::Server};
  const std::string file_;
  const bool created_;
  Link link;
  HookInForce hook;
  CaughtLog log;
  Channel ch;
  LinkedHome(const char* file, std::chrono::microseconds delay, bool silent = false, std::int64_t clockStepMs = 0)
      : file_(file), created_(Create(tree, file)), link(delay), hook(clockStepMs) {
    link.link.SetSilent(silent);
    SetRecordServer(link.link.Setting(tree.database()));
  }
  int Open() { return ch.Open(DriveTree::Logical(file_)); }

 private:
  static bool Create(DriveTree& tree, const char* file) {
    tree.Create(file, 20, 4);
    return true;
  }
};

// A server that accepts and never answers, the bound a second a reading.
struct SilentHome : LinkedHome {
  explicit SilentHome(const char* file) : LinkedHome(file, std::chrono::microseconds(0), true, 1000) {}
};

// Every kind of call that waits for an answer, over a link slower than a
// slice: each waits, the hook hears of it at the slices and once when the
// call returns, and the call does what it does without the hook.
TEST(EngineServerWait, ACallWhoseAnswerTakesLongerThanASliceTellsTheHook) {
  LinkedHome home("SLOW.BTR", std::chrono::milliseconds(40));
  Channel& ch = home.ch;
  const struct {
    const char* what;
    std::function<int()> call;
    int engineCalls;
  } calls[] = {
      {"open (connecting) and its stat", [&] { return home.Open(); }, 2},
      {"insert", [&] { return ch.Write(BtrOp::Insert, "AAAA first"); }, 1},
      {"get equal", [&] { return ch.Op(BtrOp::GetEqual, "AAAA"); }, 1},
      {"locked get equal", [&] { return ch.Op(BtrOp::GetEqual + kLock, "AAAA"); }, 1},
      {"update and release together", [&] { return ch.Write(BtrOp::Update, "AAAA second"); }, 1},
      {"stat", [&] { return StatOf(ch).records == 1 ? 0 : -1; }, 1},
      {"close", [&] { return ch.Plain(BtrOp::Close); }, 1},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    Hook::waiting = Hook::ended = 0;
    EXPECT_EQ(c.call(), 0);
    EXPECT_GE(Hook::waiting, c.engineCalls);
    EXPECT_EQ(Hook::ended, c.engineCalls) << "once when each call returns";
  }
  SetRecordServer(PrivateRecordServer::Get().Setting(home.tree.database()));
  EXPECT_EQ(AllRecords(home.tree.Real("SLOW.BTR")), std::vector<std::string>{"AAAA second         "});
}

// A wait the hook gives up (the program is leaving) answers 20 at once,
// connecting or waiting for an answer, and leaves nothing remembered; the
// next call connects again and works.
TEST(EngineServerWait, AWaitGivenUpAnswers20AtOnceAndTheNextCallConnectsAgain) {
  RuntimeFolder runtime;
  LinkedHome home("GIVEUP.BTR", std::chrono::milliseconds(40));
  Channel& ch = home.ch;
  Hook::giveUpAt = 1;
  EXPECT_EQ(home.Open(), BtrStatus::ServerGone);
  EXPECT_EQ(Hook::waiting, 1) << "given up at the first slice";
  EXPECT_EQ(Hook::ended, 1);
  EXPECT_TRUE(runtime.Names().empty()) << "a wait given up says nothing about the server";
  Hook::Clear();
  ASSERT_EQ(home.Open(), 0);
  ASSERT_EQ(ch.Write(BtrOp::Insert, "AAAA kept"), 0);
  Hook::Clear();
  Hook::giveUpAt = 1;
  EXPECT_EQ(ch.Op(BtrOp::GetEqual, "AAAA"), BtrStatus::ServerGone);
  EXPECT_EQ(Hook::waiting, 1);
  Hook::Clear();
  ASSERT_EQ(ch.Op(BtrOp::GetEqual, "AAAA"), 0) << "the handle connects again";
  EXPECT_EQ(ch.Record(), "AAAA kept           ");
}

// While a call waits, the program's window may try to make a call of its
// own (a click let through by the hook): it is refused at once and changes
// nothing, and the call that waited goes on as before.
TEST(EngineServerWait, ACallMadeFromTheHookIsRefused) {
  LinkedHome home("HOOK.BTR", std::chrono::milliseconds(40));
  Channel other;
  ASSERT_EQ(other.Open(DriveTree::Logical("HOOK.BTR")), 0);
  ASSERT_EQ(other.Write(BtrOp::Insert, "BBBB other"), 0);
  std::vector<int> refused;
  const auto blockBefore = other.block;
  Hook::during = [&] {
    refused.push_back(other.Op(BtrOp::GetEqual, "BBBB"));
    refused.push_back(SetEngineBusyTimeout(std::chrono::milliseconds(1)));
  };
  Channel& ch = home.ch;
  ASSERT_EQ(home.Open(), 0);
  ASSERT_FALSE(refused.empty());
  for (int status : refused) EXPECT_EQ(status, BtrStatus::InvalidOperation);
  EXPECT_EQ(other.block, blockBefore);
  Hook::during = nullptr;
  ASSERT_EQ(ch.Op(BtrOp::GetEqual, "BBBB"), 0);
  EXPECT_EQ(other.Op(BtrOp::GetEqual, "BBBB"), 0);
  EXPECT_EQ(SetEngineBusyTimeout(std::chrono::milliseconds(2000)), 0) << "outside the hook it is taken";
}

// A server that accepts and never answers: the connect waits its bound
// (10 s on the test's clock, one second a slice) with the hook told at every
// slice, answers 20 with the cause in the journal, and the user's programs
// remember it for 60 s in a file of the user's own: meanwhile the next Open
// answers 20 at once, without a wait. Once the while is over the server is
// asked again, and a server that answers again is used as before.
TEST(EngineServerWait, AServerThatDoesNotAnswerIsGivenUpAtTheBoundAndRememberedForAWhile) {
  RuntimeFolder runtime;
  SilentHome home("MUTE.BTR");
  EXPECT_EQ(home.Open(), BtrStatus::ServerGone);
  EXPECT_GE(Hook::waiting, 9);
  EXPECT_LE(Hook::waiting, 12);
  EXPECT_EQ(Hook::ended, 1);
  auto lines = home.log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("did not answer within 10 s"), std::string::npos) << lines[0];
  const auto names = runtime.Names();
  ASSERT_EQ(names.size(), 1u);
  struct stat st {};
  ASSERT_EQ(::lstat((runtime.path() + "/" + names[0]).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Hook::waiting = Hook::ended = 0;
  EXPECT_EQ(home.Open(), BtrStatus::ServerGone);
  EXPECT_EQ(Hook::waiting, 0) << "failed at once";
  lines = home.log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("asked again once 60 s"), std::string::npos) << lines[0];

  Hook::nowMs += 60000;
  home.link.link.SetSilent(false);
  Hook::stepMs = 1;  // a real connection now: the bound far beyond what any machine takes
  ASSERT_EQ(home.Open(), 0) << "asked again, and it answers";
  EXPECT_TRUE(runtime.Names().empty()) << "forgotten once it answered";
}

// The setting may choose another connect bound, never none: what libpq
// takes for no bound (0, a negative number) leaves the engine's 10 s, and so
// does an empty one (which libpq's own waiting connect refuses). The
// bounds on the test's clock, a second a reading; a wait that would never
// end is given up by the hook at its 100th slice.
TEST(EngineServerWait, AConnectTimeoutInTheSettingChangesTheBoundAndNeverRemovesIt) {
  RuntimeFolder runtime;
  SilentHome home("BOUND.BTR");
  const std::string silent = RecordServer();
  const struct {
    const char* given;
    int seconds;
  } cases[] = {{"connect_timeout=3", 3}, {"connect_timeout=25", 25}, {"connect_timeout=0", 10},
               {"connect_timeout=-5", 10}, {"connect_timeout=''", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    SetRecordServer(silent + " " + c.given);
    Hook::waiting = 0;
    Hook::giveUpAt = 100;
    EXPECT_EQ(home.Open(), BtrStatus::ServerGone);
    EXPECT_GE(Hook::waiting, c.seconds - 1);
    EXPECT_LE(Hook::waiting, c.seconds + 2);
    const auto lines = home.log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("did not answer within " + std::to_string(c.seconds) + " s"), std::string::npos)
        << lines[0];
  }
}

// The link held (nothing handed on either way, every connection kept open)
// until the object goes, however the test ends.
struct Held {
  DelayLink& link;
  explicit Held(DelayLink& l) : link(l) { link.SetHeld(true); }
  ~Held() { link.SetHeld(false); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

// The server's answer never comes while the connection stays up (the
// server's storage hangs while its machine still answers; here the link
// holds every byte): the connection looks alive, but the call waits for the
// answer no longer than 40 s on the wait clock (the statement's 30 s and a
// margin), then gives the connection up and answers 20, as a wait the hook
// gave up; the next call connects again. The file opened on the system's
// clock; the bound on the test's clock, a second a reading; a wait that
// would never end is given up by the hook at its 200th slice.
TEST(EngineServerWait, AnAnswerThatNeverComesIsGivenUpAtItsBound) {
  DriveTree tree(Home::Server);
  tree.Create("STOP.BTR", 20, 4);
  Link link(std::chrono::microseconds(0));
  SetRecordServer(link.link.Setting(tree.database()));
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("STOP.BTR")), 0);
  ASSERT_EQ(ch.Write(BtrOp::Insert, "AAAA kept"), 0);
  {
    const Held held(link.link);
    HookInForce hook(1000);
    Hook::giveUpAt = 200;
    EXPECT_EQ(ch.Op(BtrOp::GetEqual, "AAAA"), BtrStatus::ServerGone);
    EXPECT_GE(Hook::waiting, 38);
    EXPECT_LE(Hook::waiting, 42) << "given up at the bound, not by the hook";
    EXPECT_EQ(Hook::ended, 1);
  }
  ASSERT_EQ(ch.Op(BtrOp::GetEqual, "AAAA"), 0) << "the handle connects again";
  EXPECT_EQ(ch.Record(), "AAAA kept           ");
}

// ... and so do the admin tool's (brqadmin export): its statement waits for
// the record table, which the test holds; once it waits, the link is held
// and the table let go, so that the server's answer never reaches it. The
// connection made on the system's clock (the bound far beyond what any
// machine takes), the answer's bound on the test's clock from then on, a
// second a reading.
TEST(EngineServerWait, AnAnswerThatNeverComesToTheAdminToolIsGivenUpAtItsBound) {
  DriveTree tree(Home::Server);
  const std::string path = tree.Create("EXPORT.BTR", 20, 4);
  {
    Channel ch;
    ASSERT_EQ(ch.Open(DriveTree::Logical("EXPORT.BTR")), 0);
    ASSERT_EQ(ch.Write(BtrOp::Insert, "AAAA kept"), 0);
    ASSERT_EQ(ch.Plain(BtrOp::Close), 0);
  }
  ASSERT_EQ(SetEngineBusyTimeout(std::chrono::minutes(10)), 0);  // the export waits on the test's lock, not on it
  struct BusyTimeoutAgain {
    ~BusyTimeoutAgain() { SetEngineBusyTimeout(std::chrono::milliseconds(2000)); }
  } again;
  Link link(std::chrono::microseconds(0));
  SetRecordServer(link.link.Setting(tree.database()));
  AdminSession holder(tree);  // on the server's own socket, not held with the link
  const std::string table = holder.Exec("SELECT 'brq_rec_' || id FROM brq_file WHERE name = '/D/DAT/BRQ/EXPORT.BTR'");
  ASSERT_EQ(holder.Exec("BEGIN"), "");
  ASSERT_EQ(holder.Exec("LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE"), "");
  std::optional<Held> held;
  HookInForce hook(1);
  Hook::giveUpAt = 200;
  Hook::during = [&] {
    if (held) return;
    const std::string waiting = holder.Exec("SELECT min(pid) FROM pg_locks WHERE relation = '" + table +
                                            "'::regclass AND NOT granted AND pid IN " + SessionsOfThisProgram());
    if (waiting.empty()) return;  // a wait before the export's statement (connecting, say)
    held.emplace(link.link);
    EXPECT_EQ(holder.Exec("ROLLBACK"), "");
    Hook::waiting = 0;
    Hook::stepMs = 1000;
  };
  std::vector<std::string> records;
  std::string error;
  EXPECT_FALSE(ForEachRecord(path, [&](std::string_view r) { records.emplace_back(r); }, error));
  EXPECT_TRUE(held.has_value()) << "the export waited in slices";
  EXPECT_GE(Hook::waiting, 38);
  EXPECT_LE(Hook::waiting, 42) << "given up at the bound, not by the hook";
  EXPECT_TRUE(records.empty());
  held.reset();
  Hook::stepMs = 1;
  EXPECT_EQ(AllRecords(path), std::vector<std::string>{"AAAA kept           "}) << "the next export works";
}

// The remembered failure is a file of the user's own: one planted as a
// symbolic link is neither read nor followed when written (it is replaced),
// and a runtime folder that others may write to is not used at all.
TEST(EngineServerWait, TheRememberedFailureIsAFileOfTheUsersOwn) {
  SilentHome home("OWN.BTR");
  {
    RuntimeFolder runtime;
    ASSERT_EQ(home.Open(), BtrStatus::ServerGone);
    const auto names = runtime.Names();
    ASSERT_EQ(names.size(), 1u);
    const std::string memory = runtime.path() + "/" + names[0];
    const std::string elsewhere = home.tree.root() + "/elsewhere";
    const std::string planted = std::to_string(Hook::nowMs);
    std::ofstream(elsewhere) << planted << "\n";
    std::filesystem::remove(memory);
    std::filesystem::create_symlink(elsewhere, memory);
    Hook::waiting = 0;
    EXPECT_EQ(home.Open(), BtrStatus::ServerGone);
    EXPECT_GE(Hook::waiting, 9) << "a link in its place is not read: the server was asked";
    EXPECT_FALSE(std::filesystem::is_symlink(memory)) << "the link was replaced, not written through";
    std::ifstream in(elsewhere);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, planted) << "what the link led to is as it was";
  }
  {
    RuntimeFolder shared(std::filesystem::perms::all);
    Hook::waiting = 0;
    EXPECT_EQ(home.Open(), BtrStatus::ServerGone);
    EXPECT_GE(Hook::waiting, 9);
    EXPECT_TRUE(shared.Names().empty()) << "nothing left where others may write";
  }
}


// The server's host name is looked up without holding the program: a name
// server that does not answer is waited for in the slices, the hook told,
// and given up at the connect bound as a server that does not answer (and
// remembered); a name it finds is connected to at its address, under its
// name; a name that does not exist answers 20 at once, the cause in the
// journal.
struct NameServer {
  static inline std::mutex mutex;
  static inline std::condition_variable cv;
  static inline bool answers = false;
  static std::vector<std::string> Lookup(const std::string& host, std::string& error) {
    if (host == "silent.brq.test") {
      std::unique_lock lock(mutex);
      cv.wait(lock, [] { return answers; });
    }
    if (host == "server.brq.test") return {"127.0.0.1"};
    error = "Name or service not known";
    return {};
  }
  static void Answer() {
    {
      std::lock_guard guard(mutex);
      answers = true;
    }
    cv.notify_all();
  }
};

TEST(EngineServerWait, TheServersNameIsLookedUpWithoutHoldingTheProgram) {
  RuntimeFolder runtime;
  LinkedHome home("NAMED.BTR", std::chrono::microseconds(0), false, 1000);
  SetHostLookup(&NameServer::Lookup);
  struct SystemLookupAfterwards {
    ~SystemLookupAfterwards() { SetHostLookup(nullptr); }
  } afterwards;
  const std::string viaAddress = RecordServer();
  auto named = [&](const std::string& host) {
    std::string setting = viaAddress;
    setting.replace(setting.find("host=127.0.0.1"), 14, "host=" + host);
    return setting;
  };

  SetRecordServer(named("silent.brq.test"));
  EXPECT_EQ(home.Open(), BtrStatus::ServerGone);
  NameServer::Answer();  // the lookup left behind ends
  EXPECT_GE(Hook::waiting, 9) << "the hook told while the name was looked up";
  EXPECT_LE(Hook::waiting, 12) << "given up at the bound";
  auto lines = home.log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"silent.brq.test\" was not found within 10 s"), std::string::npos) << lines[0];
  EXPECT_EQ(runtime.Names().size(), 1u) << "remembered as a server that does not answer";

  SetRecordServer(named("server.brq.test"));
  Hook::waiting = 0;
  Hook::stepMs = 1;  // a real connection now: the bound far beyond what any machine takes
  ASSERT_EQ(home.Open(), 0);
  ASSERT_EQ(home.ch.Write(BtrOp::Insert, "AAAA by name"), 0);

  SetRecordServer(named("nowhere.brq.test"));
  Channel other;
  EXPECT_EQ(other.Open(DriveTree::Logical("NAMED.BTR")), BtrStatus::ServerGone);
  lines = home.log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"nowhere.brq.test\""), std::string::npos) << lines[0];
}

// A call from a second thread while a call waits for the server (engine.h,
// "Threads"): it waits on the engine's lock until the first call returns,
// and the hook hears nothing of it. Told by events, never by the clock: the
// second thread is started from the hook while the first call waits, is
// seen blocked in the system (in a futex: its call waits on the lock), and
// has not returned at any of the first call's slices; every Waiting and
// Ended the hook hears comes from the first call's thread.
struct SecondThread {
  // The run under way, for the hook and the second thread (plain functions).
  static inline SecondThread* run = nullptr;

  const std::thread::id first = std::this_thread::get_id();
  const std::chrono::steady_clock::time_point hung = std::chrono::steady_clock::now() + kHangBound;
  std::optional<std::thread> thread;
  std::atomic<pid_t> tid{0};
  std::atomic<bool> calling{false}, returned{false};
  std::atomic<int> status{-1};
  int slicesAfterSeen = -1, returnedWhileWaiting = 0;
  std::atomic<int> heardOnOtherThreads{0};

  // A run of its own for each run of the test (it may be repeated in one
  // process), its hook in force while it lives and none afterwards.
  SecondThread() {
    run = this;
    SetServerWaitHook(&Heard, std::chrono::milliseconds(15), &Frozen);
  }
  ~SecondThread() {
    SetServerWaitHook(nullptr, std::chrono::milliseconds(15), nullptr);
    if (thread && thread->joinable()) thread->join();
    run = nullptr;
  }
  SecondThread(const SecondThread&) = delete;
  SecondThread& operator=(const SecondThread&) = delete;

  // Whether thread `t` of this process is blocked in a futex (a lock).
  static bool InFutex(pid_t t) {
    std::ifstream in("/proc/self/task/" + std::to_string(t) + "/syscall");
    long number = -1;
    return (in >> number) && number == SYS_futex;
  }
  static void Call() {
    SecondThread& r = *run;
    r.tid = static_cast<pid_t>(::syscall(SYS_gettid));
    Channel none;  // a block that names no handle: answered without the server
    r.calling = true;
    r.status = none.Plain(BtrOp::Unlock);
    r.returned = true;
  }
  // The first call's hook: starts the second thread at the first slice,
  // gives the wait up three slices after the second thread is seen waiting
  // on the lock (or at kHangBound, so that a test that cannot see it fails
  // instead of hanging).
  static bool Heard(ServerWait state) {
    SecondThread& r = *run;
    if (std::this_thread::get_id() != r.first) {
      ++r.heardOnOtherThreads;
      return true;
    }
    if (state == ServerWait::Ended) return true;
    if (r.returned) ++r.returnedWhileWaiting;
    if (!r.thread) r.thread.emplace(&Call);
    if (r.slicesAfterSeen < 0 && r.calling && InFutex(r.tid)) r.slicesAfterSeen = 0;
    if (r.slicesAfterSeen >= 0) ++r.slicesAfterSeen;
    return r.slicesAfterSeen < 3 && std::chrono::steady_clock::now() < r.hung;
  }
  static std::int64_t Frozen() { return 0; }  // the connect bound never comes
};

TEST(EngineServerWait, ACallFromASecondThreadWaitsOnTheLockUntilTheFirstReturnsAndTheHookHearsNothingOfIt) {
  RuntimeFolder runtime;
  LinkedHome home("THREADS.BTR", std::chrono::microseconds(0), true);
  SecondThread second;
  EXPECT_EQ(home.Open(), BtrStatus::ServerGone) << "given up by the hook";
  ASSERT_TRUE(second.thread);
  second.thread->join();
  EXPECT_GE(second.slicesAfterSeen, 0) << "the second thread seen waiting on the engine's lock";
  EXPECT_EQ(second.returnedWhileWaiting, 0) << "it waits until the first call returns";
  EXPECT_EQ(second.status, BtrStatus::FileNotOpen) << "then makes its call";
  EXPECT_EQ(second.heardOnOtherThreads, 0) << "the hook hears nothing of its wait";
}

// A maker of files (a brqadmin that makes or copies one, or upgrades) waits
// for another one at work, whatever the busy timeout, within the bound of
// a statement: once the other has finished it makes its file; when the
// other has not finished within the bound (on the test's clock, which moves
// a second at every slice once the maker has asked for the makers' lock)
// it says that another brqadmin is at work, and makes nothing.
TEST(EngineServerWait, AMakerOfFilesWaitsForAnotherWithinTheStatementBound) {
  DriveTree tree(Home::Server);
  tree.Create("FIRST.BTR", 20, 4);
  ASSERT_EQ(SetEngineBusyTimeout(std::chrono::milliseconds(1)), 0);
  struct BusyTimeoutAgain {
    ~BusyTimeoutAgain() { SetEngineBusyTimeout(std::chrono::milliseconds(2000)); }
  } again;
  // The other maker, and a look at this program's sessions from outside.
  AdminSession other(tree), look(tree);
  const std::string take = "BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(server::kMakerLockKey) + ")";
  const std::string asked = "SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE 'brq:" +
                            std::to_string(::getpid()) + ":%' AND query LIKE '%advisory_xact_lock%'";
  std::string error;

  ASSERT_EQ(other.Exec(take), "");
  std::atomic<bool> returned{false};
  bool made = false;
  std::thread maker([&] {
    made = CreateRecordFile(tree.Real("SECOND.BTR"), 20, 4, false, error);
    returned = true;
  });
  bool waits = false;
  for (int waited = 0; waited < kHangBoundMs && !returned && !waits; waited += 10) {
    waits = look.Exec(asked) != "0";
    if (!waits) ::poll(nullptr, 0, 10);
  }
  EXPECT_TRUE(waits) << "the maker asked for the lock and waits";
  EXPECT_EQ(other.Exec("COMMIT"), "");
  maker.join();
  EXPECT_TRUE(made) << error;

  ASSERT_EQ(other.Exec(take), "");
  const std::string otherPid = other.Exec("SELECT pg_backend_pid()");
  HookInForce hook(1);
  Hook::stepMs = 0;
  Hook::during = [&] {
    if (look.Exec(asked) != "0") Hook::nowMs += 1000;
  };
  EXPECT_FALSE(CreateRecordFile(tree.Real("THIRD.BTR"), 20, 4, false, error));
  EXPECT_EQ(error, "record server: a session without a name (server process " + otherPid +
                       ") is at work and has not finished within 30 s");
  EXPECT_EQ(other.Exec("ROLLBACK"), "");
  std::vector<std::string> names;
  ASSERT_TRUE(ListServerRecordFiles(names, error)) << error;
  EXPECT_EQ(names, (std::vector<std::string>{"/D/DAT/BRQ/FIRST.BTR", "/D/DAT/BRQ/SECOND.BTR"}));
}

}  // namespace
}  // namespace brq::test
