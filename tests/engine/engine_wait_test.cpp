// Waiting for the record server: in slices, the program's hook told at every
// slice once a call has waited a whole one and once when the call returns; a
// wait the hook gives up answers 20 at once and the next call connects
// again; a call made from the hook is refused; a server that accepts and
// never answers is given up at the connect bound and remembered for a while
// in a file of the user's own, so that the next program fails at once.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine_support.h"
#include "tests/support/delaylink.h"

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

// A runtime folder of the user's own for the test (XDG_RUNTIME_DIR), the
// one before again afterwards.
class RuntimeFolder {
 public:
  explicit RuntimeFolder(std::filesystem::perms perms = std::filesystem::perms::owner_all) {
    std::string templ = (std::filesystem::temp_directory_path() / "brqruntime.XXXXXX").string();
    path_ = ::mkdtemp(templ.data());
    std::filesystem::permissions(path_, perms);
    if (const char* before = std::getenv("XDG_RUNTIME_DIR")) before_ = before;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~RuntimeFolder() {
    if (before_) {
      ::setenv("XDG_RUNTIME_DIR", before_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;
  const std::string& path() const { return path_; }
  // The names of what the folder holds.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  std::string path_;
  std::optional<std::string> before_;
};

// What the engine writes to the user's journal, caught while the object
// lives.
class CaughtLog {
 public:
  CaughtLog() {
    Lines().clear();
    SetConnectFailureLog([](const std::string& line) { Lines().push_back(line); });
  }
  ~CaughtLog() { SetConnectFailureLog(nullptr); }
  CaughtLog(const CaughtLog&) = delete;
  CaughtLog& operator=(const CaughtLog&) = delete;
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Lines());
    return out;
  }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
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

// Every kind of call that waits for an answer, over a link slower than a
// slice: each waits, the hook hears of it at the slices and once when the
// call returns, and the call does what it does without the hook.
TEST(EngineServerWait, ACallWhoseAnswerTakesLongerThanASliceTellsTheHook) {
  DriveTree tree(Home::Server);
  tree.Create("SLOW.BTR", 20, 4);
  Link slow(std::chrono::milliseconds(40));
  SetRecordServer(slow.link.Setting(tree.database()));
  HookInForce hook;
  Channel ch;
  const struct {
    const char* what;
    std::function<int()> call;
    int engineCalls;
  } calls[] = {
      {"open (connecting) and its stat", [&] { return ch.Open(DriveTree::Logical("SLOW.BTR")); }, 2},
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
  SetRecordServer(PrivateRecordServer::Get().Setting(tree.database()));
  EXPECT_EQ(AllRecords(tree.Real("SLOW.BTR")), std::vector<std::string>{"AAAA second         "});
}

// A wait the hook gives up (the program is leaving) answers 20 at once,
// connecting or waiting for an answer, and leaves nothing remembered; the
// next call connects again and works.
TEST(EngineServerWait, AWaitGivenUpAnswers20AtOnceAndTheNextCallConnectsAgain) {
  RuntimeFolder runtime;
  DriveTree tree(Home::Server);
  tree.Create("GIVEUP.BTR", 20, 4);
  Link slow(std::chrono::milliseconds(40));
  SetRecordServer(slow.link.Setting(tree.database()));
  HookInForce hook;
  Channel ch;
  Hook::giveUpAt = 1;
  EXPECT_EQ(ch.Open(DriveTree::Logical("GIVEUP.BTR")), BtrStatus::ServerGone);
  EXPECT_EQ(Hook::waiting, 1) << "given up at the first slice";
  EXPECT_EQ(Hook::ended, 1);
  EXPECT_TRUE(runtime.Names().empty()) << "a wait given up says nothing about the server";
  Hook::Clear();
  ASSERT_EQ(ch.Open(DriveTree::Logical("GIVEUP.BTR")), 0);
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
  DriveTree tree(Home::Server);
  tree.Create("HOOK.BTR", 20, 4);
  Channel other;
  ASSERT_EQ(other.Open(DriveTree::Logical("HOOK.BTR")), 0);
  ASSERT_EQ(other.Write(BtrOp::Insert, "BBBB other"), 0);
  Link slow(std::chrono::milliseconds(40));
  SetRecordServer(slow.link.Setting(tree.database()));
  HookInForce hook;
  std::vector<int> refused;
  const auto blockBefore = other.block;
  Hook::during = [&] { refused.push_back(other.Op(BtrOp::GetEqual, "BBBB")); };
  Channel ch;
  ASSERT_EQ(ch.Open(DriveTree::Logical("HOOK.BTR")), 0);
  ASSERT_FALSE(refused.empty());
  for (int status : refused) EXPECT_EQ(status, BtrStatus::InvalidOperation);
  EXPECT_EQ(other.block, blockBefore);
  Hook::during = nullptr;
  ASSERT_EQ(ch.Op(BtrOp::GetEqual, "BBBB"), 0);
  EXPECT_EQ(other.Op(BtrOp::GetEqual, "BBBB"), 0);
}

// A server that accepts and never answers: the connect waits its bound
// (10 s on the test's clock, one second a slice) with the hook told at every
// slice, answers 20 with the cause in the journal, and the user's programs
// remember it for 60 s in a file of the user's own: meanwhile the next Open
// answers 20 at once, without a wait. Once the while is over the server is
// asked again, and a server that answers again is used as before.
TEST(EngineServerWait, AServerThatDoesNotAnswerIsGivenUpAtTheBoundAndRememberedForAWhile) {
  RuntimeFolder runtime;
  DriveTree tree(Home::Server);
  tree.Create("MUTE.BTR", 20, 4);
  Link link(std::chrono::microseconds(0));
  link.link.SetSilent(true);
  SetRecordServer(link.link.Setting(tree.database()));
  HookInForce hook(1000);
  CaughtLog log;
  Channel ch;
  EXPECT_EQ(ch.Open(DriveTree::Logical("MUTE.BTR")), BtrStatus::ServerGone);
  EXPECT_GE(Hook::waiting, 9);
  EXPECT_LE(Hook::waiting, 12);
  EXPECT_EQ(Hook::ended, 1);
  auto lines = log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("did not answer within 10 s"), std::string::npos) << lines[0];
  const auto names = runtime.Names();
  ASSERT_EQ(names.size(), 1u);
  struct stat st {};
  ASSERT_EQ(::lstat((runtime.path() + "/" + names[0]).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Hook::waiting = Hook::ended = 0;
  EXPECT_EQ(ch.Open(DriveTree::Logical("MUTE.BTR")), BtrStatus::ServerGone);
  EXPECT_EQ(Hook::waiting, 0) << "failed at once";
  lines = log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("asked again once 60 s"), std::string::npos) << lines[0];

  Hook::nowMs += 60000;
  link.link.SetSilent(false);
  ASSERT_EQ(ch.Open(DriveTree::Logical("MUTE.BTR")), 0) << "asked again, and it answers";
  EXPECT_TRUE(runtime.Names().empty()) << "forgotten once it answered";
}

// The remembered failure is a file of the user's own: one planted as a
// symbolic link is neither read nor followed when written (it is replaced),
// and a runtime folder that others may write to is not used at all.
TEST(EngineServerWait, TheRememberedFailureIsAFileOfTheUsersOwn) {
  DriveTree tree(Home::Server);
  tree.Create("OWN.BTR", 20, 4);
  Link link(std::chrono::microseconds(0));
  link.link.SetSilent(true);
  SetRecordServer(link.link.Setting(tree.database()));
  HookInForce hook(1000);
  CaughtLog log;
  Channel ch;
  {
    RuntimeFolder runtime;
    ASSERT_EQ(ch.Open(DriveTree::Logical("OWN.BTR")), BtrStatus::ServerGone);
    const auto names = runtime.Names();
    ASSERT_EQ(names.size(), 1u);
    const std::string memory = runtime.path() + "/" + names[0];
    const std::string elsewhere = tree.root() + "/elsewhere";
    const std::string planted = std::to_string(Hook::nowMs);
    std::ofstream(elsewhere) << planted << "\n";
    std::filesystem::remove(memory);
    std::filesystem::create_symlink(elsewhere, memory);
    Hook::waiting = 0;
    EXPECT_EQ(ch.Open(DriveTree::Logical("OWN.BTR")), BtrStatus::ServerGone);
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
    EXPECT_EQ(ch.Open(DriveTree::Logical("OWN.BTR")), BtrStatus::ServerGone);
    EXPECT_GE(Hook::waiting, 9);
    EXPECT_TRUE(shared.Names().empty()) << "nothing left where others may write";
  }
  log.Take();
}

}  // namespace
}  // namespace brq::test
