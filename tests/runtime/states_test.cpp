#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "platform/colours.h"
#include "platform/stdbox.h"
#include "runtime/runtime_fixture.h"
#include "tests/support/hangbound.h"
#include "tests/support/silentserver.h"

namespace brq::test {
namespace {

class StatesTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    StartRuntime(QStringLiteral("2022-10-16"));
    SuppressEvents = 0;
  }
};

TEST_F(StatesTest, PauseTakesSecondsBelowTenElseMillisecondsWithoutSleeping) {
  const struct {
    int n, ms;
  } cases[] = {{3, 3000}, {9, 9000}, {10, 10}, {75, 75}, {0, 0}};
  for (const auto& c : cases) {
    seams->clock.sleeps.clear();
    Pause(c.n);
    ASSERT_EQ(seams->clock.sleeps.size(), 1u);
    EXPECT_EQ(seams->clock.sleeps[0], c.ms) << c.n;
  }
}

TEST_F(StatesTest, SuppressionTakenIsReleasedOnlyByItsTaker) {
  // Forced by someone else: a take leaves the taken-flag alone and the release keeps it set.
  SuppressEvents = 1;
  SuppressEventsTaken = 0;
  TakeSuppressEvents();
  ReleaseSuppressEvents();
  EXPECT_EQ(SuppressEvents, 1);
  // Taken here: released here.
  SuppressEvents = 0;
  TakeSuppressEvents();
  EXPECT_EQ(SuppressEventsTaken, 1);
  ReleaseSuppressEvents();
  EXPECT_EQ(SuppressEvents, 0);
  EXPECT_EQ(SuppressEventsTaken, 0);
  // The per-caller form.
  const bool outer = TakeSuppressEventsHere();
  const bool inner = TakeSuppressEventsHere();
  EXPECT_TRUE(outer);
  EXPECT_FALSE(inner);
  ReleaseSuppressEventsHere(inner);
  EXPECT_EQ(SuppressEvents, 1);
  ReleaseSuppressEventsHere(outer);
  EXPECT_EQ(SuppressEvents, 0);
}

TEST_F(StatesTest, WaitNoticeAndStatusLine) {
  window->Mf->setText(QStringLiteral("Ledtext"));
  BeginWait();
  EXPECT_EQ(WaitPending, 1);
  EXPECT_EQ(window->Mf->text(), WaitNotice());
  EXPECT_EQ(ForeColourOf(window->Mf), 0u);
  EXPECT_EQ(BackColourOf(window->Mb), 0xFFFFu);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("TESTPROG · VENK · 2022-10-16 · !"));
  EXPECT_FALSE(window->CmdExit->isEnabled());
  EXPECT_EQ(BackColourOf(window->CmdExit), 0x959595u);
  EXPECT_EQ(SuppressEvents, 1);
  // Restoring while the notice is up shows the notice again.
  RestoreStatusLine();
  EXPECT_EQ(WaitPending, 1);
  EXPECT_EQ(window->Mf->text(), WaitNotice());
  EndWait();
  EXPECT_EQ(WaitPending, 0);
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Ledtext"));
  EXPECT_EQ(ForeColourOf(window->Mf), 0x800000u);
  EXPECT_EQ(BackColourOf(window->Mb), 0xC0FFFFu);
  EXPECT_EQ(window->windowTitle(), BaseCaption);
  EXPECT_TRUE(window->CmdExit->isEnabled());
  EXPECT_EQ(SuppressEvents, 0);
  // A hint replaces the wait notice.
  BeginWait();
  HintCloseButton();
  EXPECT_EQ(WaitPending, 0);
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Tryck [STÄNG] för AVSLUTA programmet!"));
}

TEST_F(StatesTest, BusyModeLastsUntilTheExitButtonGetsTheFocus) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangBoundMs));
  EnterBusyMode();
  EXPECT_EQ(BusyMode, 1);
  EXPECT_EQ(SuppressEvents, 1);
  EXPECT_EQ(InactiveFieldColour, 0xC0FFFFu);
  EXPECT_FALSE(window->CmdExit->isEnabled());
  LeaveBusyMode();
  EXPECT_EQ(BusyMode, 1);
  EXPECT_EQ(AbortFlag, 1);
  EXPECT_EQ(SuppressEvents, 0);
  EXPECT_EQ(InactiveFieldColour, 0xD3D3D3u);
  EXPECT_TRUE(window->CmdExit->isEnabled());
  FocusExitButton();
  EXPECT_EQ(BusyMode, 0);
  EXPECT_TRUE(window->CmdExit->hasFocus());
}

TEST_F(StatesTest, TimerTicksWaitWhileABoxIsOpenARecordCallRunsOrTheProgramLeaves) {
  EXPECT_TRUE(TickMayRun());
  bool duringBox = true;
  seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget*) { duringBox = TickMayRun(); });
  ShowMessage(QStringLiteral("X"), 1);
  EXPECT_FALSE(duringBox);
  EXPECT_TRUE(TickMayRun());
  RecordCallInProgress = 1;
  EXPECT_FALSE(TickMayRun());
  RecordCallInProgress = 0;
  ProgramLeaving = 1;
  EXPECT_FALSE(TickMayRun());
  ProgramLeaving = 0;
}

TEST_F(StatesTest, HintTexts) {
  const struct {
    std::function<void()> hint;
    const char* text;
  } cases[] = {
      {[] { HintEnterData(QStringLiteral("KOD")); }, "Ange KOD för NYSKAPA eller ÄNDRA avsedd DATABAS-post!"},
      {[] { HintConfirmRecord(QStringLiteral("NYSKAPA"), QStringLiteral("BRQ")); }, "Tryck [OK] för NYSKAPA aktuell BRQ-post!"},
      {[] { HintDeleteRecord(QStringLiteral("BRQ")); }, "Tryck [TABORT] för BORTTAG aktuell BRQ-post!"},
      {[] { HintAbortFunction(QStringLiteral("UTSKRIFT")); }, "Tryck [AVBRYT] för AVSLUTA pågående UTSKRIFT-funktion!"},
      {[] { HintHelpButton(); }, "Tryck [ ! ] för VISA avsedda HJÄLP-text!"},
      {[] { HintMenuButton(QStringLiteral("BRQ")); }, "Tryck [MENYN] för ANROP av BRQ-menyn!"},
      {[] { HintReturnButton(QStringLiteral("PEFC")); }, "Tryck [ÅTER] för ANROP av PEFC-programmet!"},
      {[] { HintCloseButton(); }, "Tryck [STÄNG] för AVSLUTA programmet!"},
      {[] { HintSelectFromList(QStringLiteral("RÄNTESATS")); }, "Välj RÄNTESATS med [UPP]/[NER] och [ENTER] accepterar!"},
      {[] { HintSelectFromListOrClick(QStringLiteral("NYCKEL")); },
       "Välj NYCKEL med [UPP]/[NER] och [DUBBELKLICK] eller [ENTER] accepterar!"},
      {[] { HintIntervalFrom(QStringLiteral("KOD")); }, "Ange KOD som FRÅN och MED för INTER-vallet!"},
      {[] { HintIntervalTo(QStringLiteral("KOD")); }, "Ange KOD som TILL och MED för INTER-vallet!"},
      {[] { HintStartPrint(QStringLiteral("OK")); }, "Tryck [OK] för START av INITIERAD utskrift!"},
  };
  for (const auto& c : cases) {
    IdleTicks = 5;
    c.hint();
    EXPECT_EQ(window->Mf->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(SavedStatusText, QString::fromUtf8(c.text));
    EXPECT_EQ(ForeColourOf(window->Mf), 0x800000u);
    EXPECT_EQ(BackColourOf(window->Mb), 0xC0FFFFu);
    EXPECT_EQ(IdleTicks, 0);
  }
}

// The main window's own enabled flag: input is refused, the focus stays.
TEST_F(StatesTest, ADisabledMainWindowKeepsItsFocusAndRefusesInput) {
  auto* field = new QLineEdit(window.get());
  field->setObjectName(QStringLiteral("TxtSkod"));
  field->setGeometry(10, 10, 100, 20);
  field->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangBoundMs));
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("AB"));
  ASSERT_EQ(field->text(), QStringLiteral("AB"));
  window->CmdExit->setGeometry(120, 10, 60, 20);
  window->exitClicks = 0;

  window->SetFormEnabled(false);
  EXPECT_TRUE(window->isEnabled()) << "the top-level window itself is never disabled";
  QTest::keyClicks(field, QStringLiteral("CD"));
  QTest::mouseClick(window->CmdExit, Qt::LeftButton);
  EXPECT_EQ(field->text(), QStringLiteral("AB"));
  EXPECT_EQ(window->exitClicks, 0);
  EXPECT_TRUE(field->hasFocus());

  window->SetFormEnabled(true);
  QTest::keyClicks(field, QStringLiteral("E"));
  EXPECT_EQ(field->text(), QStringLiteral("ABE"));
  QTest::mouseClick(window->CmdExit, Qt::LeftButton);
  EXPECT_EQ(window->exitClicks, 1);
}

TEST_F(StatesTest, ACloseFromOutsideIsRefusedUntilTheProgramEndsItself) {
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  UnloadAllowed = 1;
  EXPECT_TRUE(window->close());
}

TEST_F(StatesTest, TheStandardBoxIsAnsweredByTheSeam) {
  seams->boxes.Then(QStringLiteral("Ja"));
  EXPECT_EQ(StandardBox(QStringLiteral("Vald STÄNGNING är EJ normal!"), QStringLiteral("Avslutas"), StdButtons::YesNo,
                        StdIcon::Critical, 2),
            AnswerYes);
  seams->boxes.Then(QStringLiteral("Nej"));
  EXPECT_EQ(StandardBox(QStringLiteral("x"), QStringLiteral("Avslutas"), StdButtons::YesNo, StdIcon::Critical, 2), AnswerNo);
  seams->boxes.Then(QStringLiteral("OK"));
  EXPECT_EQ(StandardBox(QStringLiteral("<b>y</b>"), QStringLiteral("Felmeddelande"), StdButtons::Ok, StdIcon::Warning),
            AnswerOk);
  ASSERT_EQ(seams->boxes.seen.size(), 3u);
  EXPECT_EQ(seams->boxes.seen[0].title, QStringLiteral("Avslutas"));
  EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Vald STÄNGNING är EJ normal!"));
  EXPECT_EQ(seams->boxes.seen[0].buttons, QStringList({QStringLiteral("Ja"), QStringLiteral("Nej")}));
  EXPECT_EQ(seams->boxes.seen[2].buttons, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

}  // namespace
}  // namespace brq::test

namespace brq::test {
namespace {

class FocusWindow : public MasterWindow {
 public:
  FocusWindow() : MasterWindow(QStringLiteral("FOKUS"), 6000, 3000) {
    a = new QLineEdit(this);
    a->setObjectName(QStringLiteral("TxtA"));
    a->setGeometry(10, 10, 80, 20);
    b = new QLineEdit(this);
    b->setObjectName(QStringLiteral("TxtB"));
    b->setGeometry(10, 40, 80, 20);
  }
  void GotFocus(QWidget* w) override { log << QStringLiteral("+") + w->objectName(); }
  void LostFocus(QWidget* w) override { log << QStringLiteral("-") + w->objectName(); }
  QLineEdit* a;
  QLineEdit* b;
  QStringList log;
};

class FocusTest : public RuntimeFixture {};

TEST_F(FocusTest, GotAndLostFocusAsTheOldControlsHadThem) {
  window.reset();
  FocusWindow w;
  // Focused before the window is active: its GotFocus comes with the activation.
  w.a->setFocus();
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kHangBoundMs));
  EXPECT_EQ(w.log, QStringList{QStringLiteral("+TxtA")});
  QTest::keyClick(w.a, Qt::Key_Tab);
  EXPECT_EQ(w.log, QStringList({QStringLiteral("+TxtA"), QStringLiteral("-TxtA"), QStringLiteral("+TxtB")}));
  // A box comes and goes: no events for the control that keeps the focus.
  w.log.clear();
  SuppressEvents = 0;
  seams->boxes.Then(QStringLiteral("CmdExit"));
  ShowMessage(QStringLiteral("X"), 1);
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kHangBoundMs));
  EXPECT_TRUE(w.b->hasFocus());
  EXPECT_TRUE(w.log.isEmpty()) << w.log.join(QLatin1Char(' ')).toStdString();
  // The code moves the focus while another window is active: the move counts.
  seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget*) { w.a->setFocus(); });
  ShowMessage(QStringLiteral("Y"), 1);
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kHangBoundMs));
  EXPECT_EQ(w.log, QStringList({QStringLiteral("-TxtB"), QStringLiteral("+TxtA")}));
}

// A record call that waits for a record server that accepts and never
// answers (a silent link; the connect bound on the test's clock).
class ServerWaitTest : public StatesTest {
 protected:
  void SetUp() override {
    StatesTest::SetUp();
    server = std::make_unique<SilentRecordServer>();
    ASSERT_TRUE(server->started());
    seams->clock.onSteady = [this](qint64) {
      if (ServerWaitInProgress && during) during();
    };
  }
  void TearDown() override {
    seams->clock.onSteady = nullptr;
    server.reset();
    StatesTest::TearDown();
  }
  static int Open() { return SilentRecordServer::Open(); }

  std::unique_ptr<SilentRecordServer> server;
  std::function<void()> during;  // at each reading of the clock in the wait
};

// While the call waits, the status line says that the server is waited
// for, the window counts as busy with a record call (no timer acts, no close
// asks); afterwards it shows what it showed, in its colours, and is free.
TEST_F(ServerWaitTest, TheStatusLineSaysTheServerIsWaitedForAndThenShowsWhatItShowed) {
  window->Mf->setText(QStringLiteral("Ledtext"));
  SetForeColour(window->Mf, colour::Navy);
  SetBackColour(window->Mb, colour::LightYellow);
  QString text;
  std::uint32_t fore = 0, frame = 0;
  bool ticks = true;
  during = [&] {
    text = window->Mf->text();
    fore = ForeColourOf(window->Mf);
    frame = BackColourOf(window->Mb);
    ticks = TickMayRun();
  };
  EXPECT_EQ(Open(), BtrStatus::ServerGone);
  EXPECT_EQ(text, ServerWaitNotice());
  EXPECT_EQ(fore, colour::Black);
  EXPECT_EQ(frame, colour::Yellow);
  EXPECT_FALSE(ticks);
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Ledtext"));
  EXPECT_EQ(ForeColourOf(window->Mf), colour::Navy);
  EXPECT_EQ(BackColourOf(window->Mb), colour::LightYellow);
  EXPECT_EQ(ServerWaitInProgress, 0);
  EXPECT_EQ(RecordCallInProgress, 0);
  EXPECT_TRUE(TickMayRun());
}

// The leave button clicked during the wait: the wait is given up at once,
// and the button is pressed once, when the call is back and the window's
// events run again; not inside the call. In a start-up the press is the
// start-up's to make.
TEST_F(ServerWaitTest, ALeaveButtonClickedInTheWaitIsPressedOnceTheCallIsBack) {
  int clicksInCall = -1;
  during = [&] {
    if (!LeaveAskedInWait) QTest::mouseClick(window->CmdExit, Qt::LeftButton);
    clicksInCall = window->exitClicks;
  };
  EXPECT_EQ(Open(), BtrStatus::ServerGone);
  EXPECT_EQ(clicksInCall, 0);
  EXPECT_EQ(window->exitClicks, 0);
  EXPECT_EQ(LeaveAskedInWait, 1);
  YieldToUi();
  EXPECT_EQ(window->exitClicks, 1);
  EXPECT_EQ(LeaveAskedInWait, 0);
  EXPECT_FALSE(server->Remembered()) << "given up: nothing remembered";

  StartupUnderWay = 1;
  EXPECT_EQ(Open(), BtrStatus::ServerGone);
  YieldToUi();
  EXPECT_EQ(window->exitClicks, 1) << "a start-up presses it itself";
  StartupUnderWay = 0;
  PressLeaveAskedInWait();
  EXPECT_EQ(window->exitClicks, 2);
}

// A start-up can always be left while it waits: a leave button it holds
// disabled is pressable for the wait, and disabled again in its colour once
// the call is back. Out of a start-up a disabled leave button stays so in
// the wait (the program may not be left then) and a click on it is not taken.
TEST_F(ServerWaitTest, AStartUpsDisabledLeaveButtonIsPressableForTheWaitOnly) {
  const auto over = qScopeGuard([] { StartupUnderWay = 0; });
  window->CmdExit->setEnabled(false);
  SetBackColour(window->CmdExit, colour::Grey);
  bool enabled = false;
  std::uint32_t colourInWait = 0;
  during = [&] {
    enabled = window->CmdExit->isEnabled();
    colourInWait = BackColourOf(window->CmdExit);
    if (!LeaveAskedInWait) QTest::mouseClick(window->CmdExit, Qt::LeftButton);
  };
  StartupUnderWay = 1;
  EXPECT_EQ(Open(), BtrStatus::ServerGone);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(colourInWait, colour::LightYellow);
  EXPECT_FALSE(window->CmdExit->isEnabled());
  EXPECT_EQ(BackColourOf(window->CmdExit), colour::Grey);
  EXPECT_EQ(LeaveAskedInWait, 1);
  EXPECT_FALSE(server->Remembered()) << "given up, not waited to the bound";
  YieldToUi();
  EXPECT_EQ(window->exitClicks, 0) << "the start-up's to press";
  EXPECT_EQ(EndFailedStartup(), window->CmdExit) << "the start-up leaves as the button asked";
  EXPECT_EQ(StartupUnderWay, 0);
  EXPECT_EQ(LeaveAskedInWait, 0);

  enabled = true;
  EXPECT_EQ(Open(), BtrStatus::ServerGone);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(LeaveAskedInWait, 0);
  EXPECT_TRUE(server->Remembered()) << "waited to the bound";
  YieldToUi();
  EXPECT_EQ(window->exitClicks, 0);
  EXPECT_FALSE(window->CmdExit->isEnabled());
}

}  // namespace
}  // namespace brq::test
