// A register program whose record server accepts its connection and never
// answers (a link that takes connections and stays silent): the window is
// drawn and says that the server is waited for while the connect waits, and
// its leave button is answered then, without waiting for the bound; a
// program that waits the whole bound shows the system's message over its
// drawn window, with the status line as it was, and the next program fails
// at once with the same message (the failure is remembered for a while).
// The connect bound runs on the test's clock.
#include "tests/register/register_fixture.h"
#include "tests/support/paintcount.h"
#include "tests/support/silentserver.h"

namespace brq::test {
namespace {

const QString kNotStarted = QStringLiteral("För PEVASIVE är DATABAS-motorn EJ startad!");

class RegisterServerWaitTest : public RegisterFixture {
 protected:
  void SetUp() override {
    RegisterFixture::SetUp();
    ASSERT_TRUE(InstallMenu());
    server_ = std::make_unique<SilentRecordServer>();
    ASSERT_TRUE(server_->started());
    seams->clock.onSteady = [this](qint64) { WhileWaiting(); };
  }
  void TearDown() override {
    seams->clock.onSteady = nullptr;
    RegisterFixture::TearDown();
    server_.reset();
  }

  // At each reading of the clock while the server is waited for: what the
  // window shows, and the test's action (once the window was drawn).
  void WhileWaiting() {
    if (!ServerWaitInProgress || !window) return;
    ++readingsInWait;
    statusInWait = window->Mf->text();
    if (paints && paints->Count() > 0) {
      paintedInWait = true;
      if (auto act = std::exchange(onceDrawn, nullptr)) act();
    }
  }

  // Starts `program` (its start-up is expected to end the program).
  void StartExpectingTheEnd(const QString& program) {
    PrepareProgramStart(program, QStringLiteral("BJÖR"));
    window = std::make_unique<RegisterWindow>(*FindRegisterProgram(program));
    paints = std::make_unique<PaintCount>(window.get());
    EXPECT_THROW(window->Load(), ProgramEnded);
  }

  bool Remembered() const { return server_->Remembered(); }

  std::unique_ptr<SilentRecordServer> server_;
  std::unique_ptr<PaintCount> paints;
  int readingsInWait = 0;
  QString statusInWait;
  bool paintedInWait = false;
  std::function<void()> onceDrawn;
};

// While the connect waits, the window is drawn and its status line says the
// server is waited for; a click on "&ÅTER" gives the wait up at once: no
// message, nothing remembered, and the program hands the user back to the
// menu as its button does.
TEST_F(RegisterServerWaitTest, TheWindowIsDrawnAndItsLeaveButtonAnsweredWhileTheConnectWaits) {
  onceDrawn = [this] { Click(window->CmdExit); };
  StartExpectingTheEnd(QStringLiteral("BRQS0200"));
  EXPECT_TRUE(paintedInWait);
  EXPECT_EQ(statusInWait, ServerWaitNotice());
  EXPECT_EQ(seams->boxes.seen.size(), 0u) << BoxLog();
  EXPECT_FALSE(Remembered()) << "given up, not found silent";
  ASSERT_EQ(seams->launcher.starts.size(), 1u);
  EXPECT_TRUE(seams->launcher.starts.at(0).program.endsWith(QStringLiteral("/P/VENKPRG/BRQ/BRQMENYN.EXE")));
  EXPECT_EQ(LeaveAskedInWait, 0);
}

// Escape, the window's cancel key, is a leave button too; any other input
// in the wait (a key typed, a click elsewhere) is not taken and leaves the
// wait going.
TEST_F(RegisterServerWaitTest, EscapeLeavesAndOtherInputIsNotTakenWhileTheConnectWaits) {
  int step = 0;
  std::function<void()> next = [&] {
    QTest::keyClick(window.get(), Qt::Key_A);
    QTest::mouseClick(window->CboData, Qt::LeftButton);
    ++step;
    onceDrawn = [&] {
      ++step;
      QTest::keyClick(window.get(), Qt::Key_Escape);
    };
  };
  onceDrawn = next;
  StartExpectingTheEnd(QStringLiteral("BRQS0200"));
  EXPECT_EQ(step, 2) << "the wait went on after the other input";
  EXPECT_EQ(seams->boxes.seen.size(), 0u) << BoxLog();
  ASSERT_EQ(seams->launcher.starts.size(), 1u);
}

// A server that never answers: the window is drawn during the wait, and
// the system's message comes over it when the bound is reached; the next
// program fails at once with the same message, without a wait.
TEST_F(RegisterServerWaitTest, AServerThatDoesNotAnswerGivesTheMessageAtTheBoundAndTheNextProgramAtOnce) {
  bool drawnAtMessage = false;
  seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget*) { drawnAtMessage = paintedInWait; });
  StartExpectingTheEnd(QStringLiteral("BRQS0200"));
  EXPECT_TRUE(drawnAtMessage);
  EXPECT_GT(readingsInWait, 5);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.startsWith(kNotStarted)) << BoxLog();
  EXPECT_TRUE(Remembered());

  Stop();
  readingsInWait = 0;
  seams->boxes.seen.clear();
  seams->boxes.Then(QStringLiteral("CmdExit"));
  StartExpectingTheEnd(QStringLiteral("BRQS0200"));
  EXPECT_EQ(readingsInWait, 0) << "no wait for the second program";
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.startsWith(kNotStarted)) << BoxLog();
}

}  // namespace
}  // namespace brq::test
