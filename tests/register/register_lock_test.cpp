// Record locks between two register programs, and the edit time-out that
// bounds how long an idle window holds one.
#include <QApplication>
#include <QCloseEvent>
#include <QProcess>

#include "tests/register/register_fixture.h"
#include "tests/support/processwait.h"

namespace brq::test {
namespace {

// The interest-rate register in a process of its own, worked by commands.
class LockHolder {
 public:
  // Starts the process named by LOCK_HOLDER with the program as its one argument; true only when
  // it starts within kHangBoundMs and its first line of output is "ready".
  bool Start(const QString& program) {
    process_.start(QStringLiteral(LOCK_HOLDER), {program});
    return process_.waitForStarted(kHangBoundMs) && Reply() == QLatin1String("ready");
  }
  // Asks a running holder to quit by command and kills it if it has not finished within the bound.
  // The second wait lets a killed process end before process_ is destroyed.
  ~LockHolder() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    if (!process_.waitForFinished(kHangBoundMs)) process_.kill();
    process_.waitForFinished(kHangBoundMs);
  }
  // Commands and replies alternate, one line each, so every command must be read back here before
  // the next is written, or later replies fall out of step.
  QString Command(const QString& line) {
    process_.write(line.toUtf8() + '\n');
    return Reply();
  }

 private:
  // An empty line from NextLineOf counts as no reply; the returned text then carries the holder's
  // standard error, so a failed comparison shows why.
  QString Reply() {
    const QString line = QString::fromUtf8(NextLineOf(process_));
    return line.isEmpty() ? QStringLiteral("(no reply: ") + process_.readAllStandardError() + ')' : line;
  }
  QProcess process_;
};

using RegisterLockTest = RegisterFixture;

// The holder opens code 1 of language 0 and keeps it open ("opened 2" is its RecordMode). This
// window then tries the same record and meets the lock box on each retry.
TEST_F(RegisterLockTest, SecondProgramSeesTheLockUntilTheFirstTimesOutOnItsTwoHundredFortySecondTick) {
  LockHolder first;
  ASSERT_TRUE(first.Start(QStringLiteral("BRQV0300")));
  ASSERT_EQ(first.Command(QStringLiteral("open 0 1")), QStringLiteral("opened 2"));

  ASSERT_TRUE(Start(QStringLiteral("BRQV0300")));
  TypeIntoFocus(QStringLiteral("0"));
  QStringList replies;
  // The lock box is answered twice, in order. The first answer gives the holder 241 ticks, which
  // leave it showing 0 and still holding the lock, so the retry meets a second box. The second
  // answer gives the 242nd tick, which releases the lock, so the next retry opens the record and
  // no third box comes.
  seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget*) { replies << first.Command(QStringLiteral("tick 241")); })
      .Then(QStringLiteral("CmdExit"), [&](QWidget*) { replies << first.Command(QStringLiteral("tick 1")); });
  TypeIntoFocus(QStringLiteral("1"));

  EXPECT_EQ(replies, (QStringList{QStringLiteral("ticked 2 0"), QStringLiteral("ticked 2 0")}));
  ASSERT_EQ(seams->boxes.seen.size(), 2u);  // still locked after 241 ticks, free after the 242nd
  for (const BoxSeen& box : seams->boxes.seen) {
    EXPECT_EQ(box.box, QStringLiteral("MSFORM"));
    EXPECT_EQ(box.kind, KindError);
    EXPECT_TRUE(box.text.contains(QStringLiteral("RK01"))) << box.text.toStdString();
    EXPECT_EQ(box.buttons, QStringList{QStringLiteral("CmdExit")});
  }
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("1 DRÖJSMÅLSRÄNTA      "));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSats"));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// Here the holder's "abort" inside the box handler frees the record, so the single retry after
// that box opens it.
TEST_F(RegisterLockTest, SecondProgramOpensTheRecordOnceTheFirstHasPressedAvBryt) {
  LockHolder first;
  ASSERT_TRUE(first.Start(QStringLiteral("BRQV0300")));
  ASSERT_EQ(first.Command(QStringLiteral("open 0 2")), QStringLiteral("opened 2"));

  ASSERT_TRUE(Start(QStringLiteral("BRQV0300")));
  TypeIntoFocus(QStringLiteral("0"));
  QString reply;
  seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget*) { reply = first.Command(QStringLiteral("abort")); });
  TypeIntoFocus(QStringLiteral("2"));

  EXPECT_EQ(reply, QStringLiteral("aborted 2"));
  EXPECT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("2 REFERENSRÄNTA       "));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(RegisterLockTest, ACloseFromOutsideWhileTheLockBoxIsOpenIsRefused) {
  LockHolder first;
  ASSERT_TRUE(first.Start(QStringLiteral("BRQV0300")));
  ASSERT_EQ(first.Command(QStringLiteral("open 0 2")), QStringLiteral("opened 2"));

  ASSERT_TRUE(Start(QStringLiteral("BRQV0300")));
  TypeIntoFocus(QStringLiteral("0"));
  bool accepted = true;
  qint16 suppressUnderBox = -1, suppressAfterClose = -1;
  QString reply;
  // While the lock box is open, a close sent to the window must be refused and must leave
  // SuppressEvents as the box set it; the abort that follows lets the retry open the record.
  seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget*) {
    suppressUnderBox = SuppressEvents;
    QCloseEvent close;  // the window manager's close button
    QApplication::sendEvent(window.get(), &close);
    accepted = close.isAccepted();
    suppressAfterClose = SuppressEvents;
    reply = first.Command(QStringLiteral("abort"));
  });
  TypeIntoFocus(QStringLiteral("2"));

  EXPECT_FALSE(accepted);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();  // no close question over the lock box
  EXPECT_EQ(suppressAfterClose, suppressUnderBox);
  EXPECT_EQ(reply, QStringLiteral("aborted 2"));
  // The retry went on as if nothing had happened: the record is open and locked.
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("2 REFERENSRÄNTA       "));
  // The other handle's 84 shows this window now holds RK02, as at the other places in this file
  // where a record is open.
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("RK02")), 84);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(seams->launcher.starts.empty());
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// The shown count is 241 minus the idle ticks, so 100 ticks show 141, one tick after a reset shows
// 240, and 241 ticks show 0. Only the 242nd tick releases the record.
TEST_F(RegisterLockTest, EditTimeOutCountsOnlyOutsideBoxesAndReleasesOnTheTwoHundredFortySecondTick) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0300")));
  TypeIntoFocus(QStringLiteral("0"));
  // A new record holds no lock and runs no time-out.
  TypeIntoFocus(QStringLiteral("9"));
  ASSERT_EQ(window->RecordMode, 1);
  EXPECT_FALSE(window->TidVisa->isActive());
  Click(window->CmdBryt);  // a code typed into the list: back to the list
  ASSERT_EQ(FocusName(), QStringLiteral("CboData"));
  TypeIntoFocus(QStringLiteral("1"));
  ASSERT_EQ(window->RecordMode, 2);
  ASSERT_TRUE(window->TidVisa->isActive());
  for (int i = 0; i < 100; ++i) window->TidVisa_Timer();
  EXPECT_EQ(window->LblTiden->text(), QStringLiteral("141"));

  // While the delete question is open the ticks do nothing.
  QString shownInBox;
  qint16 ticksInBox = -1;
  // The delete question is answered with CmdNej, so the record stays. Its 300 ticks neither count
  // nor change the label, and opening the box sets IdleTicks back to 0.
  seams->boxes.Then(QStringLiteral("CmdNej"), [&](QWidget*) {
    for (int i = 0; i < 300; ++i) window->TidVisa_Timer();
    shownInBox = window->LblTiden->text();
    ticksInBox = IdleTicks;
  });
  Click(window->CmdBort);
  EXPECT_EQ(shownInBox, QStringLiteral("141"));
  EXPECT_EQ(ticksInBox, 0);  // the box itself started the count again
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("RK01")), 84);

  // 241 ticks keep the record, showing 240 down to 0; the 242nd releases it.
  for (int i = 0; i < 241; ++i) window->TidVisa_Timer();
  EXPECT_EQ(window->LblTiden->text(), QStringLiteral("0"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("RK01")), 84);
  EXPECT_TRUE(window->CmdBort->isEnabled());
  window->TidVisa_Timer();
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("RK01")), 0);
  EXPECT_FALSE(window->TidVisa->isActive());
  EXPECT_FALSE(window->CmdBort->isEnabled());
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(window->LblTiden->text(), QStringLiteral("0"));  // kept until the next record
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(RegisterLockTest, FieldPromptsAndTypingKeepTheCountAndAButtonsHintStartsItAgain) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0300")));
  TypeIntoFocus(QStringLiteral("0"));
  TypeIntoFocus(QStringLiteral("1"));
  ASSERT_EQ(window->RecordMode, 2);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtSats"));
  // 10 ticks from a fresh count: 241 − 10 = 231.
  for (int i = 0; i < 10; ++i) window->TidVisa_Timer();
  EXPECT_EQ(window->LblTiden->text(), QStringLiteral("231"));
  // From the rate to the text and typing: written prompts, no reset.
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtText"));
  TypeIntoFocus(QStringLiteral("ny text"));
  // Typing and the field prompts kept the count, so one more tick gives 230, not a fresh 240.
  window->TidVisa_Timer();
  EXPECT_EQ(window->LblTiden->text(), QStringLiteral("230"));
  // "&OK" with its hint: the count starts again.
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  // Focusing "&OK" with its hint reset the count: one tick after it shows 240.
  window->TidVisa_Timer();
  EXPECT_EQ(window->LblTiden->text(), QStringLiteral("240"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("RK01")), 84);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(RegisterLockTest, TicksWhileAFieldsWarningBoxIsOpenDoNothing) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0300")));
  TypeIntoFocus(QStringLiteral("0"));
  TypeIntoFocus(QStringLiteral("2"));
  ASSERT_EQ(window->RecordMode, 2);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtSats"));
  for (int i = 0; i < 10; ++i) window->TidVisa_Timer();
  // Ten ticks are counted before the warning box, so the box's effect can be told apart from a
  // reset.
  ASSERT_EQ(IdleTicks, 10);
  // A letter in the rate: the standard warning box, while the record is open.
  qint16 ticksInBox = -1;
  QString shownInBox;
  // Unlike the delete question, the standard warning box keeps IdleTicks at 10 rather than
  // starting it again. Its 300 ticks still do nothing, and the label stays at 231.
  seams->boxes.Then(QStringLiteral("OK"), [&](QWidget*) {
    for (int i = 0; i < 300; ++i) window->TidVisa_Timer();
    ticksInBox = IdleTicks;
    shownInBox = window->LblTiden->text();
  });
  TypeIntoFocus(QStringLiteral("x"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(ticksInBox, 10);
  EXPECT_EQ(shownInBox, QStringLiteral("231"));
  EXPECT_EQ(window->RecordMode, 2);
  // After the warning the timer is still running and the record is still locked; only the rate's
  // letter was refused.
  EXPECT_TRUE(window->TidVisa->isActive());
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("RK02")), 84);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

}  // namespace
}  // namespace brq::test
