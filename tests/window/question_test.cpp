/*
 * Tests the yes/no question box, in two parts. QuestionBoxGeometry is checked on its own for size
 * and button places in twips. The other tests use ShowQuestion and AskDeleteRecord, with
 * seams->boxes queueing a look at the open box and a button to press. LookAt takes a snapshot of
 * the box and the main window while the box is open. After the box closes, the tests check that
 * the answer is in DialogAnswer and that the main window's enabled state, SuppressEvents, status
 * text and frame colour are as they were.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "platform/colours.h"
#include "sub/question.h"
#include "template/qtform.h"
#include "window/window_fixture.h"

namespace brq::test {
namespace {

// Buttons sit from the right edge: the rightmost at width minus 1310, then 1215 apart. For
// example, at width 8000 with ST&ÄNG the places are 6690, 5475 and 4260. Without ST&ÄNG, &Nej
// takes the rightmost place.
TEST(QuestionGeometry, WidthsAndButtonPlaces) {
  const struct {
    int longest, lineFeeds;
    qint16 close;
    int width, height, exitLeft, noLeft, yesLeft;
  } cases[] = {
      {10, 0, 0, 5100, 1500, 0, 3790, 2575},        // short: the minimum width, no ST&ÄNG
      {10, 0, 1, 5100, 1500, 3790, 2575, 1360},
      {60, 2, 1, 8000, 1700, 6690, 5475, 4260},
      {178, 0, 0, 22125, 1700, 0, 20815, 19600},  // capped: one line more
  };
  for (const auto& c : cases) {
    const QuestionGeometry g = QuestionBoxGeometry(c.longest, c.lineFeeds, c.close);
    EXPECT_EQ(g.width, c.width) << c.longest;
    EXPECT_EQ(g.height, c.height) << c.longest;
    // These three tops hang from the height at fixed offsets, so a taller box moves the bar and
    // the buttons down together.
    EXPECT_EQ(g.barTop, c.height - 885);
    EXPECT_EQ(g.progTop, c.height - 755);
    EXPECT_EQ(g.buttonTop, c.height - 835);
    // exitLeft is only checked when ST&ÄNG is shown.
    if (c.close == 1) {
      EXPECT_EQ(g.exitLeft, c.exitLeft);
    }
    EXPECT_EQ(g.noLeft, c.noLeft);
    EXPECT_EQ(g.yesLeft, c.yesLeft);
  }
}

class QuestionTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // The "Före" status text lets each test see that the question puts it back.
    window->Mf->setText(QStringLiteral("Före"));
  }
};

// What the box and the main window show while the box is open.
struct Open {
  QStringList visible;
  QString focus;
  std::uint32_t frame = 0, mfFore = 0;
  QString mf, text;
  bool mainEnabled = true;
  qint16 suppress = 0;
};

Open LookAt(QWidget* box, MasterWindow* w) {
  // Every box that reaches LookAt is a QtForm; the cast depends on that.
  auto* q = static_cast<QtForm*>(box);
  Open o;
  for (QPushButton* b : {q->CmdJa, q->CmdNej, q->CmdExit})
    if (b->isVisible()) o.visible << b->objectName();
  o.focus = q->focusWidget() ? q->focusWidget()->objectName() : QString();
  o.frame = BackColourOf(w->Mb);
  o.mf = w->Mf->text();
  o.mfFore = ForeColourOf(w->Mf);
  o.text = q->LblMssg->text();
  o.mainEnabled = w->IsFormEnabled();
  o.suppress = SuppressEvents;
  return o;
}

TEST_F(QuestionTest, CloseButtonAndDefaultGiveButtonsFocusAndFrame) {
  const QStringList two = {"CmdJa", "CmdNej"};
  const QStringList three = {"CmdJa", "CmdNej", "CmdExit"};
  const struct {
    qint16 close, def;
    QStringList visible;
    const char* focus;
    std::uint32_t frame;
  } cases[] = {
      {0, 0, two, "CmdJa", colour::LightGreen},      // default 0 is &Ja
      {0, 1, two, "CmdJa", colour::LightGreen},
      {0, 2, two, "CmdNej", colour::LightRed},
      {0, 3, two, "CmdNej", colour::LightRed},       // no ST&ÄNG: its default falls back to &Nej
      {-1, 3, two, "CmdNej", colour::LightRed},
      {1, 3, three, "CmdExit", colour::LightYellow},
      {5, 3, three, "CmdExit", colour::LightYellow}, // above 1 counts as 1
      {1, 0, three, "CmdJa", colour::LightGreen},
      {1, 2, three, "CmdNej", colour::LightRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "close " << c.close << " default " << c.def);
    Open seen;
    // The callback runs while the box is open, and only then is CmdJa pressed. That is why
    // DialogAnswer is 6 in every case.
    seams->boxes.Then(QStringLiteral("CmdJa"), [&](QWidget* box) { seen = LookAt(box, window.get()); });
    ShowQuestion(QStringLiteral("Skall det göras?"), c.close, c.def);
    EXPECT_EQ(seen.visible, c.visible);
    EXPECT_EQ(seen.focus, QLatin1String(c.focus));
    EXPECT_EQ(seen.frame, c.frame);
    EXPECT_EQ(seen.mf, QStringLiteral("Tryck [JA] eller [NEJ] knappen!"));
    EXPECT_EQ(seen.mfFore, colour::Black);
    EXPECT_EQ(seen.text, QStringLiteral("Skall det göras?"));
    // While the box is open the main window is disabled and SuppressEvents is 1.
    EXPECT_FALSE(seen.mainEnabled);
    EXPECT_EQ(seen.suppress, 1);
    EXPECT_EQ(DialogAnswer, 6);
    // Afterwards: the main window back as it was.
    EXPECT_TRUE(window->IsFormEnabled());
    EXPECT_EQ(SuppressEvents, 0);
    EXPECT_EQ(window->Mf->text(), QStringLiteral("Före"));
    EXPECT_EQ(BackColourOf(window->Mb), colour::LightYellow);
  }
  // Every box that opened was one that a test had queued.
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(QuestionTest, EachButtonGivesItsAnswer) {
  const struct {
    const char* button;
    qint16 answer;
  } cases[] = {{"CmdJa", 6}, {"CmdNej", 7}, {"CmdExit", 2}};
  for (const auto& c : cases) {
    seams->boxes.Then(QLatin1String(c.button));
    DialogAnswer = 99;
    ShowQuestion(QStringLiteral("Fråga"), 1, 1);
    EXPECT_EQ(DialogAnswer, c.answer) << c.button;
  }
}

// The question must restore the caller's own state, and not force SuppressEvents to 0 or re-enable
// the form.
TEST_F(QuestionTest, ASuppressionHeldByTheCallerStaysHeld) {
  SuppressEvents = 1;
  window->SetFormEnabled(false);
  seams->boxes.Then(QStringLiteral("CmdNej"));
  ShowQuestion(QStringLiteral("Fråga"), 0, 2);
  EXPECT_EQ(SuppressEvents, 1);
  EXPECT_FALSE(window->IsFormEnabled());
}

TEST_F(QuestionTest, AWaitNoticeComesBackAfterTheQuestion) {
  BeginWait();
  QString mfUnderBox;
  seams->boxes.Then(QStringLiteral("CmdJa"), [&](QWidget*) { mfUnderBox = window->Mf->text(); });
  ShowQuestion(QStringLiteral("Fråga"), 0, 1);
  EXPECT_EQ(mfUnderBox, QStringLiteral("Tryck [JA] eller [NEJ] knappen!"));
  // The wait notice returns after the box closes, and the text from before the wait returns only
  // at EndWait.
  EXPECT_EQ(window->Mf->text(), WaitNotice());
  EndWait();
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Före"));
}

TEST_F(QuestionTest, TheDeleteQuestion) {
  Open seen;
  BoxSeen box;
  seams->boxes.Then(QStringLiteral("CmdNej"), [&](QWidget* b) { seen = LookAt(b, window.get()); });
  AskDeleteRecord(QStringLiteral("VK 1 2"), QStringLiteral("BARQVIST"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].box, QStringLiteral("QTFORM"));
  // The blanks of the key "VK 1 2" are dropped, so it shows as 'VK12'.
  EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Skall DATA-posten 'VK12' tas BORT från BARQVIST-registret?"));
  EXPECT_EQ(seams->boxes.seen[0].buttons, (QStringList{"CmdJa", "CmdNej"}));
  // A delete question defaults to &Nej, in the red frame.
  EXPECT_EQ(seen.focus, QStringLiteral("CmdNej"));
  EXPECT_EQ(seen.frame, colour::LightRed);
  EXPECT_EQ(DialogAnswer, 7);
}

TEST_F(QuestionTest, TheBoxIsAsWideAsTheQuestionAndShowsTheProgram) {
  QSize size;
  QRect ja, nej;
  QString prog;
  seams->boxes.Then(QStringLiteral("CmdJa"), [&](QWidget* b) {
    auto* q = static_cast<QtForm*>(b);
    size = q->size();
    ja = q->CmdJa->geometry();
    nej = q->CmdNej->geometry();
    prog = q->LblProg->text();
  });
  ShowQuestion(QStringLiteral("Kort?"), 0, 1);
  // A question this short gets the minimum 5100 × 1500 twips, the same as the first geometry case.
  EXPECT_EQ(size, QSize(TwipsToPixels(5100), TwipsToPixels(1500)));
  EXPECT_EQ(nej.x(), TwipsToPixels(3790));
  EXPECT_EQ(ja.x(), TwipsToPixels(2575));
  EXPECT_EQ(prog, QStringLiteral("TESTPROG"));
}

// Escape presses ST&ÄNG while it is shown; a close of the box's window does nothing.
TEST_F(QuestionTest, EscapeAndCloseRequests) {
  const struct {
    qint16 close;
    qint16 afterEscape;  // 0: still open
  } cases[] = {{1, 2}, {0, 0}};
  for (const auto& c : cases) {
    qint16 answerAfterEscape = -1;
    bool openAfterClose = false;
    // An empty button name queues only the callback. When Escape leaves the box open, the second
    // step presses &Ja so that ShowQuestion can return.
    seams->boxes.Then(QString(), [&](QWidget* b) {
      b->close();
      openAfterClose = b->isVisible();
      QTest::keyClick(b, Qt::Key_Escape);
      // Without ST&ÄNG, Escape leaves DialogAnswer at 0 while the box is still open.
      answerAfterEscape = DialogAnswer;
    });
    if (c.afterEscape == 0) seams->boxes.Then(QStringLiteral("CmdJa"));
    ShowQuestion(QStringLiteral("Fråga"), c.close, 1);
    EXPECT_TRUE(openAfterClose);
    EXPECT_EQ(answerAfterEscape, c.afterEscape) << c.close;
    EXPECT_EQ(DialogAnswer, c.afterEscape == 0 ? 6 : 2);
  }
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(QuestionTest, EnterPressesTheFocusedButton) {
  // The default of 2 already focuses &Nej, and Return on it answers 7.
  seams->boxes.Then(QString(), [](QWidget* b) { QTest::keyClick(static_cast<QtForm*>(b)->CmdNej, Qt::Key_Return); });
  ShowQuestion(QStringLiteral("Fråga"), 0, 2);
  EXPECT_EQ(DialogAnswer, 7);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

}  // namespace
}  // namespace brq::test
