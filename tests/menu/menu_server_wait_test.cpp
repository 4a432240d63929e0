// The menu started against a record server that accepts its connection and
// never answers (a silent link), as when the user has left a program waiting
// for that server and it handed over to the menu: while the start-up waits,
// the window is drawn with its two leave buttons pressable, and "&ÅTER",
// Escape and "ST&ÄNG" give the wait up at once and leave as they do: back to
// the top menu, or the menu closed without a sign-off (the start-up has not
// admitted the user). No message, and the server is not remembered as one
// that does not answer (the bound was not reached). The connect bound runs
// on the test's clock.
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

}  // namespace
}  // namespace brq::test
