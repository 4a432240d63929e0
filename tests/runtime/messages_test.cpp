/*
 * Tests the message-box layer: first pure checks of box geometry, line measuring and date
 * formatting, then fixture tests that open boxes through ShowMessage and the reporters, with
 * answers queued by seams->boxes.Then. Each queued answer names the button to press and may run a
 * callback while the box is still open. That is how OpenState snapshots the main window and the
 * box mid-display. After each box the tests check that suppression, enabling, the status line and
 * its colours are back to what they were before.
 */
#include <gtest/gtest.h>

#include "sub/messages.h"

namespace brq {
namespace {

// The expected widths fit 120 twips per measured character plus 800, with a floor of 3720 and a
// cap of 22125. For example, 31 gives 31 × 120 + 800 = 4520, and 21 gives 3320, which is raised to
// 3720. Hitting the cap adds 200 twips of height.
TEST(MessageBoxGeometry, WidthsHeightsAndCaps) {
  const struct {
    int longest, lineFeeds, width, height;
  } cases[] = {
      {1, 0, 3720, 1500},      // empty text measures 1
      {31, 0, 4520, 1500},     // 30 characters
      {21, 0, 3720, 1500},     // 20 characters: 3320 raised to 3720
      {5, 2, 3720, 1700},      // AB, paragraph break, CDE
      {177, 0, 22040, 1500},   // widest without the cap
      {178, 0, 22125, 1700},   // capped: one more line
      {178, 3, 22125, 2100},
  };
  for (const auto& c : cases) {
    const BoxGeometry g = MessageBoxGeometry(c.longest, c.lineFeeds);
    EXPECT_EQ(g.width, c.width) << c.longest;
    EXPECT_EQ(g.height, c.height) << c.longest;
    // These offsets are fixed distances from the bottom and right edges, so they are checked in
    // every case rather than listed per row.
    EXPECT_EQ(g.exitBarTop, c.height - 885);
    EXPECT_EQ(g.progTop, c.height - 755);
    EXPECT_EQ(g.buttonTop, c.height - 835);
    EXPECT_EQ(g.exitLeft, c.width - 1310);
    EXPECT_EQ(g.abortLeft, c.width - 2525);
  }
}

// The measure is the longest line in characters. The first line counts one extra and a line after
// a paragraph break (two CR LF pairs) counts two extra: "A", break, "BCDEFGH" gives max(1 + 1, 7 +
// 2) = 9.
TEST(MeasureLines, CountsAsTheBoxWidthNeedsIt) {
  const QString pb = QStringLiteral("\r\n\r\n");
  const struct {
    QString text;
    int measure;
  } cases[] = {
      {QString(), 1},
      {QString(30, QLatin1Char('x')), 31},
      {QString(20, QLatin1Char('x')), 21},
      {QStringLiteral("AB") + pb + QStringLiteral("CDE"), 5},
      {QStringLiteral("ABCDEF\r\nXY"), 7},          // first line counts one more
      {QStringLiteral("AB\r\nCDEFGH"), 6},          // a line after one CR LF counts its length
      {QStringLiteral("A") + pb + QStringLiteral("BCDEFGH"), 9},  // after a paragraph break, + 2
  };
  for (const auto& c : cases) EXPECT_EQ(MeasureLines(c.text), c.measure) << c.text.toStdString();
}

}  // namespace
}  // namespace brq

#include <QKeyEvent>
#include <QTest>

#include "platform/colours.h"
#include "platform/qcp1252.h"
#include "platform/runerror.h"
#include "runtime/runtime_fixture.h"
#include "template/msform.h"

namespace brq::test {
namespace {

class MessageBoxTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    StartRuntime(QStringLiteral("2022-10-16"));
    SuppressEvents = 0;
    // A known status text lets each test check that the box puts it back afterwards.
    window->Mf->setText(QStringLiteral("Före"));
  }
};

// What the main window and the box look like while the box is open.
struct OpenState {
  std::uint32_t mb = 0, lblExit = 0, mfFore = 0;
  QString mf;
  bool icon1 = false, icon2 = false, icon3 = false, bryt = false;
  bool mainEnabled = true;
  qint16 suppress = 0;
  QSize size;
};

// Each kind sets its own main-bar and label colours, status prompt, foreground and icon. Only kind
// 4 adds CmdBryt and its own prompt, and kind 7 shows no icon.
TEST_F(MessageBoxTest, KindsColourTheBoxAndTheStatusLine) {
  const QString close = QStringLiteral("Tryck [STÄNG] efter LÄST meddelande!");
  const struct {
    qint16 kind;
    std::uint32_t mb, lblExit, mfFore;
    QString mf;
    int icon;
    bool bryt;
  } cases[] = {
      {1, 0xC0FFC0, 0x8000, 0x000000, close, 1, false},
      {2, 0xC0FFFF, 0xFFFF, 0x000000, close, 2, false},
      {3, 0xC0C0FF, 0xC0, 0x000000, close, 3, false},
      {4, 0xC0, 0x800000, 0xFFFFFF, QStringLiteral("Tryck [AVBRYT] eller [STÄNG] efter LÄST meddelande!"), 2, true},
      {7, 0xC0FFFF, 0xC0C0C0, 0x000000, close, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The main bar's colour is set before each case, so the test can see the box replace it and
    // then restore exactly this value.
    SetBackColour(window->Mb, 0xC0FFFF);
    OpenState s;
    seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget* box) {
      auto* f = static_cast<MsForm*>(box);
      s.mb = BackColourOf(window->Mb);
      s.lblExit = BackColourOf(f->LblExit);
      s.mf = window->Mf->text();
      s.mfFore = ForeColourOf(window->Mf);
      s.icon1 = f->Image1->isVisible();
      s.icon2 = f->Image2->isVisible();
      s.icon3 = f->Image3->isVisible();
      s.bryt = f->CmdBryt->isVisible();
      s.mainEnabled = window->IsFormEnabled();
      s.suppress = SuppressEvents;
      s.size = f->size();
    });
    // The text is 21 characters, so it measures 22, and 22 × 120 + 800 = 3440 is raised to the
    // 3720 minimum. The seen text shows the markup reaches the box unchanged.
    ShowMessage(QStringLiteral("Text <b>ej</b> markup"), c.kind);
    EXPECT_EQ(s.mb, c.mb);
    EXPECT_EQ(s.lblExit, c.lblExit);
    EXPECT_EQ(s.mf, c.mf);
    EXPECT_EQ(s.mfFore, c.mfFore);
    EXPECT_EQ(s.icon1, c.icon == 1);
    EXPECT_EQ(s.icon2, c.icon == 2);
    EXPECT_EQ(s.icon3, c.icon == 3);
    EXPECT_EQ(s.bryt, c.bryt);
    EXPECT_FALSE(s.mainEnabled);
    EXPECT_EQ(s.suppress, 1);
    EXPECT_EQ(s.size, QSize(TwipsToPixels(3720), TwipsToPixels(1500)));
    const BoxSeen& seen = seams->boxes.seen.back();
    EXPECT_EQ(seen.box, QStringLiteral("MSFORM"));
    EXPECT_EQ(seen.kind, c.kind);
    EXPECT_EQ(seen.text, QStringLiteral("Text <b>ej</b> markup"));
    EXPECT_EQ(seen.buttons, c.bryt ? QStringList({QStringLiteral("CmdBryt"), QStringLiteral("CmdExit")})
                                   : QStringList{QStringLiteral("CmdExit")});
    // After the box: everything as before, the status line restored.
    EXPECT_EQ(DialogAnswer, 0);
    EXPECT_TRUE(window->IsFormEnabled());
    EXPECT_EQ(SuppressEvents, 0);
    EXPECT_EQ(window->Mf->text(), QStringLiteral("Före"));
    EXPECT_EQ(ForeColourOf(window->Mf), 0x800000u);
    EXPECT_EQ(BackColourOf(window->Mb), 0xC0FFFFu);
  }
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// Escape acts like CmdBryt only when that button is shown. DialogAnswer is preset to 5 to prove
// the box writes its answer: 1 on abort, 0 otherwise.
TEST_F(MessageBoxTest, AbortAndEscape) {
  const struct {
    const char* name;
    qint16 kind;
    bool escape;
    qint16 answer;
  } cases[] = {
      {"Av&Bryt pressed", 4, false, 1},
      {"Escape with Av&Bryt shown", 4, true, 1},
      {"Escape without Av&Bryt does nothing", 3, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AbortFlag = 0;
    // After EnterBusyMode, CmdExit is enabled again only when the answer is 1, so only an abort
    // leaves the busy state.
    EnterBusyMode();
    DialogAnswer = 5;
    if (c.escape) {
      // The first answer only presses Escape; the box must still be open
      // when it was not an abort box, and is then closed with ST&ÄNG.
      seams->boxes.Then(QString(), [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
      if (c.kind != 4) seams->boxes.Then(QStringLiteral("CmdExit"));
    } else {
      seams->boxes.Then(QStringLiteral("CmdBryt"));
    }
    ShowMessage(QStringLiteral("Posten är låst"), c.kind);
    EXPECT_EQ(DialogAnswer, c.answer);
    EXPECT_EQ(AbortFlag, c.answer == 1 ? 1 : 0);
    EXPECT_EQ(window->CmdExit->isEnabled(), c.answer == 1) << "Av&Bryt leaves the busy state";
    // An empty script proves every queued answer was consumed, including the extra ST&ÄNG in the
    // non-abort Escape case.
    EXPECT_TRUE(seams->boxes.script.empty());
  }
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// The box restores the suppression count and enabled state it found rather than resetting them, so
// an outer caller's suppression stays in force.
TEST_F(MessageBoxTest, ABoxOpenedUnderSomeoneElsesSuppressionLeavesIt) {
  SuppressEvents = 1;
  window->SetFormEnabled(false);
  seams->boxes.Then(QStringLiteral("CmdExit"));
  ShowMessage(QStringLiteral("X"), 3);
  EXPECT_EQ(SuppressEvents, 1);
  EXPECT_FALSE(window->IsFormEnabled());
}

TEST_F(MessageBoxTest, TheWaitNoticeComesBackAfterTheBox) {
  BeginWait();
  ASSERT_EQ(WaitPending, 1);
  seams->boxes.Then(QStringLiteral("CmdExit"));
  ShowMessage(QStringLiteral("X"), 2);
  // The box takes over the status line while it is open, but afterwards it hands back the wait
  // notice and its colour. The text underneath the notice is still "Före" when EndWait removes it.
  EXPECT_EQ(WaitPending, 1);
  EXPECT_EQ(window->Mf->text(), WaitNotice());
  EXPECT_EQ(BackColourOf(window->Mb), 0xFFFFu);
  EndWait();
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Före")) << "the text under the notice survives the box";
}

// Each answer naming no button keeps the box open for one 75 ms pause, recorded by the test clock.
// Two such answers add exactly 150 ms.
TEST_F(MessageBoxTest, TheBoxWaitsInSeventyFiveMillisecondPausesWithoutSleeping) {
  // The first answer keeps waiting (no button), the second closes.
  seams->boxes.Then(QString()).Then(QString()).Then(QStringLiteral("CmdExit"));
  const qint64 before = seams->clock.sleptMs;
  ShowMessage(QStringLiteral("X"), 1);
  EXPECT_EQ(seams->clock.sleptMs - before, 150);
  EXPECT_EQ(seams->clock.sleeps.back(), 75);
}

TEST_F(MessageBoxTest, LongTextsWidenTheBoxUpToTheCap) {
  QSize shown;
  seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget* box) { shown = box->size(); });
  ShowMessage(QString(30, QLatin1Char('x')), 1);
  EXPECT_EQ(shown, QSize(TwipsToPixels(4520), TwipsToPixels(1500)));
  seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget* box) { shown = box->size(); });
  // 300 characters would need 301 × 120 + 800 = 36920 twips, so the width stops at the 22125 cap
  // and the height grows from 1500 to 1700.
  ShowMessage(QString(300, QLatin1Char('x')), 1);
  EXPECT_EQ(shown, QSize(TwipsToPixels(22125), TwipsToPixels(1700)));
}

// The report joins its paragraphs with blank lines (CR LF CR LF). In order they are: the caller's
// text, the project, a rule, the pending error number (after two spaces) and its description,
// another rule, a contact line, the time and the program.
TEST_F(MessageBoxTest, TheErrorReportHasItsNineParagraphsOnScreenClipboardAndFile) {
  RaiseError(53, QStringLiteral("File not found"), QStringLiteral("TESTPROG"));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  ReportRuntimeError(QStringLiteral("Spara STRÄNGEN från LINKDATA kan EJ utföras!\r\n\r\nModulen: LINKAREA"));
  const QString expected = QStringLiteral(
      "Spara STRÄNGEN från LINKDATA kan EJ utföras!\r\n\r\n"
      "Modulen: LINKAREA\r\n\r\n"
      "Projekt: TESTPROG\r\n\r\n"
      "--------------------------------------------\r\n\r\n"
      "Fel:  53\r\n\r\n"
      "File not found\r\n\r\n"
      "-----------------------------------------------\r\n\r\n"
      "Kontakta VENK för HJÄLP enligt SUPPORT-avtalet!\r\n\r\n"
      "Inträffat: 2024-03-05 · 14:07\r\n\r\n"
      "Program: TESTPROG");
  EXPECT_EQ(ReportText, expected);
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].text, expected);
  EXPECT_EQ(seams->boxes.seen[0].kind, 3);
  EXPECT_EQ(seams->clipboard.text, expected);
  // The clipboard file holds the same text, encoded as CP1252.
  EXPECT_EQ(Read(ClipboardFilePath()), ToCp1252(expected));
}

TEST_F(MessageBoxTest, TheReportTakesTheClockAtTheMomentOfTheReport) {
  // Only hours and minutes appear in the report, so 03:04:05 shows as 03:04. TodayYmd is refreshed
  // from the same clock reading.
  seams->clock.Set(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  ShowErrorReport(QStringLiteral("Felet"));
  EXPECT_TRUE(ReportText.endsWith(QStringLiteral("Inträffat: 2026-01-02 · 03:04\r\n\r\nProgram: TESTPROG")));
  EXPECT_EQ(TodayYmd, QStringLiteral("20260102"));
}

// Each reporter must show exactly one box whose text starts with its fixed wording and has the
// given kind.
TEST_F(MessageBoxTest, SmallReporters) {
  const struct {
    const char* name;
    std::function<void()> call;
    QString text;
    qint16 kind;
  } cases[] = {
      {"bad date", [] { QString r; FormatDate8(QStringLiteral("2024035"), r); EXPECT_EQ(r, QString(10, QLatin1Char(' '))); },
       QStringLiteral("Modulen AUTOLOAD för DATUM och TID får FELAKTIG parameter!\r\n\r\nIdString: 2024035"), 3},
      {"field too short", [] { ReportFieldTooShort(4); },
       QStringLiteral("Detta FÄLT måste ANGES med MAX antal TECKEN för GODKÄNT indata!\r\n\r\nMax antal tecken: 4"), 2},
      {"object load", [] { qint16 r = 0; ReportObjectLoadError(QStringLiteral("AUTOLOAD"), r); EXPECT_EQ(r, 1); },
       QStringLiteral("Ladda FILE-SYSTEM-OBJECT kan EJ utföras!\r\n\r\nModulen: AUTOLOAD"), 3},
      {"index limit", [] { AbortOnIndexLimit(); }, QStringLiteral("Utförd INDEXERING ger MAX och BEARBETNING avbryts!"), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // AbortFlag is cleared before each case but not before the final call below, so that call runs
    // with whatever the index-limit case left.
    AbortFlag = 0;
    seams->boxes.seen.clear();
    seams->boxes.Then(QStringLiteral("CmdExit"));
    c.call();
    ASSERT_EQ(seams->boxes.seen.size(), 1u);
    EXPECT_TRUE(seams->boxes.seen[0].text.startsWith(c.text)) << seams->boxes.seen[0].text.toStdString();
    EXPECT_EQ(seams->boxes.seen[0].kind, c.kind);
  }
  // A second index-limit abort in the same run of work (the last case) stays silent.
  seams->boxes.seen.clear();
  AbortOnIndexLimit();
  EXPECT_TRUE(seams->boxes.seen.empty());
}

// Eight digits gain dashes and an already dashed date passes unchanged. Empty or blank-dash input
// yields ten spaces, the width of a formatted date.
TEST(FormatDate8, Forms) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"20240305", "2024-03-05"}, {"2024-03-05", "2024-03-05"}, {"", "          "}, {" - ", "          "}};
  for (const auto& c : cases) {
    QString r;
    FormatDate8(QString::fromLatin1(c.in), r);
    EXPECT_EQ(r, QString::fromLatin1(c.out)) << c.in;
  }
}

// The stop status writes its message and colours onto the status line and keeps the text it
// replaced in SavedStatusText.
TEST_F(MessageBoxTest, StopStatus) {
  ShowStopStatus();
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Program TESTPROG utför STOPP för FORTSATT bearbetning!"));
  EXPECT_EQ(ForeColourOf(window->Mf), 0xC0u);
  EXPECT_EQ(BackColourOf(window->Mb), 0xFFFFFFu);
  EXPECT_EQ(SavedStatusText, QStringLiteral("Före"));
}

}  // namespace
}  // namespace brq::test
