// The menu started against a record server that accepts its connection and
// never answers (a silent link), as when the user has left a program waiting
// for that server and it handed over to the menu: while the start-up waits,
// the window is drawn with its two leave buttons pressable, and "&ÅTER",
// Escape and "ST&ÄNG" give the wait up at once and leave as they do: back to
// the top menu, or the menu closed without a sign-off (the start-up has not
// admitted the user). No message, and the server is not remembered as one
// that does not answer (the bound was not reached). The connect bound runs
// on the test's clock.
#include "platform/colours.h"
#include "tests/menu/menu_fixture.h"
#include "tests/support/paintcount.h"
#include "tests/support/silentserver.h"

namespace brq::test {
namespace {

class MenuServerWaitTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    server = std::make_unique<SilentRecordServer>();
    ASSERT_TRUE(server->started());
    seams->clock.onSteady = [this](qint64) { WhileWaiting(); };
  }
  void TearDown() override {
    seams->clock.onSteady = nullptr;
    MenuFixture::TearDown();
    server.reset();
  }

  // At each reading of the clock while the server is waited for: once the
  // window has been drawn, what it shows, and the test's action.
  void WhileWaiting() {
    if (!ServerWaitInProgress || !window || !paints || paints->Count() == 0) return;
    auto act = std::exchange(onceDrawn, nullptr);
    if (!act) return;
    statusInWait = window->Mf->text();
    exitPressable = window->CmdExit->isVisible() && window->CmdExit->isEnabled();
    returnPressable = window->CmdAter->isVisible() && window->CmdAter->isEnabled();
    act();
  }

  // Starts the menu for the user; its start-up is expected to end the program.
  void StartExpectingTheEnd() {
    PrepareProgramStart(QStringLiteral("BRQMENYN"), QStringLiteral("BJÖR"));
    CloseAllChannels();
    window = std::make_unique<MenuWindow>();
    paints = std::make_unique<PaintCount>(window.get());
    try {
      window->Load();
      ADD_FAILURE() << "the menu's start-up passed";
    } catch (const ProgramEnded& end) {
      exitCode = end.exitCode;
    }
  }

  // The wait was given up: seen drawn and saying so, both leave buttons
  // pressable, no message, nothing remembered.
  void ExpectTheWaitGivenUp() {
    EXPECT_EQ(onceDrawn, nullptr) << "the window was not drawn in the wait";
    EXPECT_EQ(statusInWait, ServerWaitNotice());
    EXPECT_TRUE(exitPressable);
    EXPECT_TRUE(returnPressable);
    EXPECT_EQ(seams->boxes.seen.size(), 0u) << BoxLog();
    EXPECT_FALSE(server->Remembered()) << "the wait went on to the bound";
    EXPECT_EQ(exitCode, 0);
  }

  // Handed over to the top menu, the user's link record with it.
  void ExpectBackInTheTopMenu() {
    ASSERT_EQ(seams->launcher.starts.size(), 1u);
    EXPECT_TRUE(LastStart().endsWith(QStringLiteral("/C/WINVENK/STARTAS/HUVMENYN.EXE"))) << LastStart().toStdString();
    QFile f(RealPathOf(kLinkFile));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList link = FromCp1252(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(link.size(), 2);
    EXPECT_EQ(link.at(0).mid(18, 16), QStringLiteral("BRQMENYNHUVMENYN"));
    EXPECT_EQ(link.at(1).mid(1, 7), QStringLiteral("HUVBJÖR"));
  }

  std::unique_ptr<SilentRecordServer> server;
  std::unique_ptr<PaintCount> paints;
  std::function<void()> onceDrawn;
  QString statusInWait;
  bool exitPressable = false;
  bool returnPressable = false;
  int exitCode = -1;
};

TEST_F(MenuServerWaitTest, EscapeInTheStartUpsWaitReturnsToTheTopMenuAtOnce) {
  onceDrawn = [this] { QTest::keyClick(window.get(), Qt::Key_Escape); };
  StartExpectingTheEnd();
  ExpectTheWaitGivenUp();
  ExpectBackInTheTopMenu();
}

TEST_F(MenuServerWaitTest, ReturnClickedInTheStartUpsWaitReturnsToTheTopMenuAtOnce) {
  onceDrawn = [this] { QTest::mouseClick(window->CmdAter, Qt::LeftButton); };
  StartExpectingTheEnd();
  ExpectTheWaitGivenUp();
  ExpectBackInTheTopMenu();
}

// "ST&ÄNG" closes the menu: no program started, no link record written.
TEST_F(MenuServerWaitTest, CloseClickedInTheStartUpsWaitEndsTheMenuAtOnce) {
  onceDrawn = [this] { QTest::mouseClick(window->CmdExit, Qt::LeftButton); };
  StartExpectingTheEnd();
  ExpectTheWaitGivenUp();
  EXPECT_TRUE(seams->launcher.starts.empty()) << LastStart().toStdString();
  EXPECT_FALSE(QFile::exists(RealPathOf(kLinkFile)));
}

// Its mnemonic (Alt+Ä) is the button too.
TEST_F(MenuServerWaitTest, TheCloseButtonsMnemonicInTheStartUpsWaitEndsTheMenuAtOnce) {
  onceDrawn = [this] { QTest::keyClick(window.get(), Qt::Key_Adiaeresis, Qt::AltModifier); };
  StartExpectingTheEnd();
  ExpectTheWaitGivenUp();
  EXPECT_TRUE(seams->launcher.starts.empty()) << LastStart().toStdString();
  EXPECT_FALSE(QFile::exists(RealPathOf(kLinkFile)));
}

// However the start-up ends, given up in its wait or failed, it is over
// before the menu leaves: a wait for the server on the way out (here a
// record call as the top menu is started) is an ordinary one. The leave
// buttons stay as the way out left them, disabled in their colour, and the
// wait is not given up at its first slice: it goes on to the bound.
TEST_F(MenuServerWaitTest, AWaitOnTheWayOutOfAStartUpThatEndedIsAnOrdinaryOne) {
  const struct {
    const char* what;
    std::function<void()> inTheStartUpsWait;  // none: it waits to the bound, and its message is answered
  } ends[] = {
      {"given up by Escape", [this] { QTest::keyClick(window.get(), Qt::Key_Escape); }},
      {"given up by &ÅTER", [this] { QTest::mouseClick(window->CmdAter, Qt::LeftButton); }},
      {"failed: the server did not answer", nullptr},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.what);
    Stop();
    server.reset();
    server = std::make_unique<SilentRecordServer>();
    ASSERT_TRUE(server->started());
    seams->launcher.starts.clear();
    seams->boxes.seen.clear();
    if (!end.inTheStartUpsWait) seams->boxes.Then(QStringLiteral("CmdExit"));
    onceDrawn = end.inTheStartUpsWait;
    struct Leave {
      bool enabled = false;
      std::uint32_t colour = 0;
    };
    Leave before[2], inWait[2];
    bool toTheBound = false;
    seams->launcher.onStart = [&] {
      const QPushButton* leaves[] = {window->CmdExit, window->CmdAter};
      for (int i = 0; i < 2; ++i) before[i] = {leaves[i]->isEnabled(), BackColourOf(leaves[i])};
      // A server of its own: a failure waited out to the bound is remembered,
      // and the next call to that server answers at once, without a wait.
      server.reset();
      server = std::make_unique<SilentRecordServer>();
      onceDrawn = [&] {
        for (int i = 0; i < 2; ++i) inWait[i] = {leaves[i]->isEnabled(), BackColourOf(leaves[i])};
      };
      EXPECT_EQ(SilentRecordServer::Open(), BtrStatus::ServerGone);
      const bool waited = std::exchange(onceDrawn, nullptr) == nullptr;
      EXPECT_TRUE(waited) << "no wait on the way out";
      toTheBound = server->Remembered();
    };
    StartExpectingTheEnd();
    seams->launcher.onStart = nullptr;
    ASSERT_EQ(seams->launcher.starts.size(), 1u) << BoxLog();
    EXPECT_TRUE(LastStart().endsWith(QStringLiteral("/C/WINVENK/STARTAS/HUVMENYN.EXE"))) << LastStart().toStdString();
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "ST&ÄNG" : "&ÅTER");
      EXPECT_FALSE(before[i].enabled);
      EXPECT_FALSE(inWait[i].enabled) << "enabled again for the wait on the way out";
      EXPECT_EQ(inWait[i].colour, before[i].colour);
    }
    EXPECT_TRUE(toTheBound) << "the wait on the way out was given up";
    EXPECT_EQ(seams->boxes.unexpected, 0) << BoxLog();
  }
}

}  // namespace
}  // namespace brq::test
