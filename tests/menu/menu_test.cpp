// The module menu as a user works it: start-up for an approved and a refused
// user, the buttons gated by the installed systems, prompts and help texts,
// the two help flags, the idle clock, a program start (also one that fails)
// and "ST&ÄNG" with the sign-off stamp and the user's system log cleared.
#include <QApplication>
#include <sys/stat.h>

#include "platform/colours.h"
#include "tests/menu/menu_fixture.h"
#include "tests/support/layoutcheck.h"
#include "tests/support/paintcount.h"
#include "tests/support/tap.h"

namespace brq::test {
namespace {

const QString kV01Help = QStringLiteral(
    "Valutakurser per land mot installationens grundvaluta.\r\n\r\n"
    "Landskoden är ISO-koden. Ett land som används av leverantörer eller kunder kan inte tas bort.\r\n\r\n");

// The link record as written: its six lines.
QStringList LinkLines() {
  QFile f(RealPathOf(kLinkFile));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return FromCp1252(f.readAll()).split(QStringLiteral("\r\n"));
}

class MenuTest : public MenuFixture {};

TEST_F(MenuTest, ApprovedUserGetsTheReadyMenuWithTheFocusOnTheFirstButton) {
  ASSERT_TRUE(Start()) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("BRQMENYN · BJÖR · 2022-10-16"));
  EXPECT_EQ(window->LblSgtid->text(), QStringLiteral("BJÖR"));
  EXPECT_EQ(window->LblSnamn->text(), FixText(QStringLiteral("Testare"), 30));
  EXPECT_EQ(window->LblInamn->text(), FixText(QStringLiteral("Demo Sågverket AB"), 30));
  EXPECT_EQ(window->LblFtgid->text(), QStringLiteral("001"));
  EXPECT_EQ(window->LblStart->text(), QStringLiteral("BRQ"));
  // Processing mode A: work drive W, programs on P, data on D, in green.
  EXPECT_EQ(window->LblArb->text(), QStringLiteral("W"));
  EXPECT_EQ(window->LblPgm->text(), QStringLiteral("P"));
  EXPECT_EQ(window->LblReg->text(), QStringLiteral("D"));
  EXPECT_EQ(BackColourOf(window->LblPfx), colour::Green);
  EXPECT_EQ(BackColourOf(window->LblPgm), colour::LightGreen);
  // The two flags of the user's record, white on green for "J".
  EXPECT_EQ(window->TxtHelp->text(), QStringLiteral("J"));
  EXPECT_EQ(window->TxtMeny->text(), QStringLiteral("J"));
  EXPECT_EQ(BackColourOf(window->TxtHelp), colour::Green);
  EXPECT_EQ(ForeColourOf(window->TxtHelp), colour::White);
  // The first button has the focus, its prompt and its help text.
  EXPECT_EQ(FocusName(), QStringLiteral("CmdV01"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [V01] för VÅRD av VALUTA-kurser!"));
  EXPECT_EQ(window->LblPmdl->text(), QStringLiteral("V01"));
  EXPECT_EQ(window->HelpPanelText(), kV01Help);
  EXPECT_EQ(BackColourOf(window->HlpText), colour::White);
  EXPECT_EQ(BackColourOf(Button("V01")), colour::LightYellow);
  EXPECT_EQ(BackColourOf(window->CmdExit), colour::LightRed);
  EXPECT_TRUE(window->CmdHide->isEnabled());
  EXPECT_EQ(Button("V01")->text(), QStringLiteral("ValutaKurser") + QString(23, QLatin1Char(' ')) + QStringLiteral("1"));
  EXPECT_TRUE(seams->launcher.starts.empty());
  // The link file has been read and removed.
  EXPECT_FALSE(QFile::exists(RealPathOf(kLinkFile)));
}

// Every text of the ready menu shown whole, the information panel's user
// sign and installation with their Ö and å among them.
TEST_F(MenuTest, EveryTextIsShownWhole) {
  ASSERT_TRUE(Start()) << BoxLog();
  EXPECT_EQ(window->LblSgtid->text(), QStringLiteral("BJÖR"));
  EXPECT_EQ(window->LblInamn->text().trimmed(), QStringLiteral("Demo Sågverket AB"));
  ExpectEveryLabelTextWhole(window.get());
}

TEST_F(MenuTest, UserWithoutTheModulesRightIsSentBackToTheTopMenuWithoutASignOff) {
  const QStringList signBefore = Export(kSignFile);
  seams->boxes.Then(QStringLiteral("CmdExit"));
  EXPECT_THROW(Start(QStringLiteral("GÄST")), ProgramEnded);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).kind, KindWarning);
  EXPECT_EQ(seams->boxes.seen.at(0).text,
            QStringLiteral("Angivet SIGNATUR-identitet 'GÄST' är EJ godkänd ANVÄNDARE av BRQ-modulen!"));
  ASSERT_EQ(seams->launcher.starts.size(), 1u);
  EXPECT_TRUE(LastStart().endsWith(QStringLiteral("/C/WINVENK/STARTAS/HUVMENYN.EXE"))) << LastStart().toStdString();
  const QStringList link = LinkLines();
  ASSERT_GE(link.size(), 5);
  EXPECT_EQ(link.at(0).mid(18, 16), QStringLiteral("BRQMENYNHUVMENYN"));
  EXPECT_EQ(link.at(1).mid(1, 7), QStringLiteral("HUVGÄST"));
  EXPECT_EQ(Export(kSignFile), signBefore);
  EXPECT_FALSE(ChannelTable[1].IsOpen);
}

TEST_F(MenuTest, InstalledSystemsGateTheButtonsAndTheIntrastatFrameShowsAMissingRzq) {
  const QStringList rzq = {QStringLiteral("V07"), QStringLiteral("S01"), QStringLiteral("S02"), QStringLiteral("S03"),
                           QStringLiteral("S04"), QStringLiteral("S05"), QStringLiteral("S06"), QStringLiteral("S07")};
  const QStringList others = {QStringLiteral("DQX"), QStringLiteral("FZM"), QStringLiteral("GXW")};
  struct Case {
    QStringList systems;  // the system codes listed before "***"; the option BXQ follows it
    QStringList disabled;
    QString intrastatCaption;
    std::uint32_t intrastatColour;
  };
  const Case cases[] = {
      {others + QStringList{QStringLiteral("RZQ"), QStringLiteral("WXB"), QStringLiteral("HJQ")}, {},
       QStringLiteral("Vårda IntraStat"), colour::Red},
      {others, rzq + QStringList{QStringLiteral("V11"), QStringLiteral("L01")}, QStringLiteral("Ej installerad"),
       colour::LightGrey},
      {others + QStringList{QStringLiteral("WXB")}, rzq + QStringList{QStringLiteral("L01")},
       QStringLiteral("Ej installerad"), colour::LightGrey},
      {others + QStringList{QStringLiteral("HJQ")}, rzq + QStringList{QStringLiteral("V11")},
       QStringLiteral("Ej installerad"), colour::LightGrey},
      // Options only: the menu runs, every system it gates by is off.
      {{}, rzq + QStringList{QStringLiteral("V11"), QStringLiteral("L01")}, QStringLiteral("Ej installerad"),
       colour::LightGrey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.systems.join(QLatin1Char(',')).toStdString());
    ASSERT_TRUE(WriteLines(kPrefixFile, QStringList{QStringLiteral("VENKSYSTEM001J"),
                                                    FixText(QStringLiteral("Demo Sågverket AB"), 30)} +
                                            c.systems + QStringList{QStringLiteral("***"), QStringLiteral("BXQ")}));
    ASSERT_TRUE(Start()) << BoxLog();
    QStringList disabled;
    for (const MenuButton& b : MenuButtons()) {
      QPushButton* button = window->Button(QLatin1String(b.code));
      if (!button->isEnabled()) {
        disabled << QLatin1String(b.code);
        EXPECT_EQ(BackColourOf(button), colour::Grey) << b.code;
      }
    }
    QStringList expected = c.disabled;
    disabled.sort();
    expected.sort();
    EXPECT_EQ(disabled, expected);
    EXPECT_EQ(window->Frames[1]->text(), c.intrastatCaption);
    EXPECT_EQ(BackColourOf(window->Frames[1]), c.intrastatColour);
    EXPECT_EQ(window->Frames[5]->text(), QStringLiteral("Vårda SågUppgifter"));
    // A click on a frame focuses its first button, when that is enabled.
    QTest::mouseClick(window->Frames[5], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(FocusName(), c.systems.contains(QStringLiteral("RZQ")) ? QStringLiteral("CmdS01") : QStringLiteral("CmdV01"));
    QTest::mouseClick(window->Frames[3], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(FocusName(), QStringLiteral("CmdF01"));
  }
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

TEST_F(MenuTest, InstallationFileWithoutSystemsEndsTheStartInTheTopMenu) {
  ASSERT_TRUE(WriteLines(kPrefixFile, {QStringLiteral("VENKSYSTEM001J"), FixText(QStringLiteral("Demo"), 30),
                                       QStringLiteral("***")}));
  seams->boxes.Then(QStringLiteral("CmdExit")).Then(QStringLiteral("CmdExit"));
  EXPECT_THROW(Start(), ProgramEnded);
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.contains(QStringLiteral("har EJ några DATA-poster!")));
  EXPECT_TRUE(LastStart().endsWith(QStringLiteral("/HUVMENYN.EXE")));
}

TEST_F(MenuTest, FocusShowsEachButtonsPromptAndHelpTextAsTheFileHasIt) {
  // Help files: 40 numbered lines for V02; a pipe in place of V03's file;
  // a stop line "Obs" for V05 after a line that only looks like one.
  QStringList forty;
  for (int i = 1; i <= 40; ++i) forty << QStringLiteral("Rad %1").arg(i);
  ASSERT_TRUE(WriteLines(QStringLiteral("W:\\WINVENK\\HELPTEXT\\BRQ\\BRQV0200.PHT"), forty));
  const QString pipe = RealPathOf(QStringLiteral("W:\\WINVENK\\HELPTEXT\\BRQ\\BRQV0300.PHT"));
  QFile::remove(pipe);
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  ASSERT_TRUE(WriteLines(QStringLiteral("W:\\WINVENK\\HELPTEXT\\BRQ\\BRQV0500.PHT"),
                         {QStringLiteral("Första"), QStringLiteral("Obs:"), QStringLiteral(""), QStringLiteral("Andra"),
                          QStringLiteral("Obs"), QStringLiteral("Dold")}));
  ASSERT_TRUE(Start());

  QString expected;
  for (int i = 1; i <= 35; ++i) expected += QStringLiteral("Rad %1\r\n").arg(i);
  expected += QString(10, QChar(0x00B7));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdV02"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [V02] för VÅRD av SKATTE-satser!"));
  EXPECT_EQ(window->LblPmdl->text(), QStringLiteral("V02"));
  EXPECT_EQ(window->HelpPanelText(), expected);
  EXPECT_EQ(BackColourOf(Button("V01")), 0xE0E0E0u);
  EXPECT_EQ(BackColourOf(Button("V02")), colour::LightYellow);

  // The pipe is no help file: the message of a file that cannot be opened,
  // an empty white panel, and the menu goes on.
  seams->boxes.Then(QStringLiteral("CmdExit"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdV03"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.startsWith(
      QStringLiteral("Filen 'W:\\WINVENK\\HELPTEXT\\BRQ\\BRQV0300.PHT' kan EJ öppnas!")))
      << BoxLog();
  EXPECT_EQ(window->HelpPanelText(), QString());
  EXPECT_EQ(BackColourOf(window->HlpText), colour::White);

  // No file: the panel says so in light red, naming the program without "00".
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(Status(), QStringLiteral("Tryck [V04] för VÅRD av BETALNINGS-villkor!"));
  EXPECT_EQ(window->HelpPanelText(), QStringLiteral("Program 'BRQV04' har EJ någon HJÄLP-text!"));
  EXPECT_EQ(BackColourOf(window->HlpText), colour::LightRed);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(window->HelpPanelText(), QStringLiteral("Första\r\nObs:\r\n\r\nAndra\r\n"));

  // The exit buttons empty the panel; "&ÅTER" has a prompt of its own.
  window->CmdAter->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(Status(), QStringLiteral("Tryck [ÅTER] för ÅTER till HUV-menyn!"));
  EXPECT_EQ(window->HelpPanelText(), QString());
  EXPECT_EQ(BackColourOf(window->HlpText), colour::LightGrey);
  window->CmdExit->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(Status(), QStringLiteral("Tryck [STÄNG] för AVSLUTA programmet!"));
  EXPECT_EQ(window->LblPmdl->text(), QString());
  // The focus trap leads back to the first button, as does the help panel.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // "&ÅTER"
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // "!"
  EXPECT_EQ(FocusName(), QStringLiteral("CmdV01"));
  QTest::mouseClick(window->HlpText->viewport(), Qt::LeftButton);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdV01"));
  EXPECT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
}

TEST_F(MenuTest, HelpFlagsAreStoredInTheUsersRecordAndShapeTheHelpText) {
  ASSERT_TRUE(Start());
  // "n" in the help flag: stored upper-cased with the menu flag, the hints greyed.
  QTest::mouseClick(window->TxtHelp, Qt::LeftButton);
  EXPECT_EQ(Status(), QStringLiteral("Ange [J] eller [N] för VISA avsedda HJÄLP-texter!"));
  EXPECT_EQ(BackColourOf(window->TxtHelp), colour::Yellow);
  EXPECT_FALSE(window->TxtMeny->isEnabled());
  TypeIntoFocus(QStringLiteral("n"));
  EXPECT_EQ(window->TxtHelp->text(), QStringLiteral("N"));
  EXPECT_EQ(BackColourOf(window->TxtHelp), colour::Red);
  EXPECT_FALSE(window->HlpText1->isEnabled());
  EXPECT_FALSE(window->HlpText3->isEnabled());
  EXPECT_EQ(FocusName(), QStringLiteral("CmdV01"));
  QString stored = Export(kSignFile).filter(QStringLiteral("BJÖR")).value(0);
  EXPECT_EQ(stored.mid(141, 1), QStringLiteral("N"));
  EXPECT_EQ(stored.mid(88, 1), QStringLiteral("J"));

  // "-" in the menu flag stores "N": the panel shows the first paragraph only.
  QTest::mouseClick(window->TxtMeny, Qt::LeftButton);
  TypeIntoFocus(QStringLiteral("-"));
  EXPECT_EQ(window->TxtMeny->text(), QStringLiteral("N"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdV01"));
  stored = Export(kSignFile).filter(QStringLiteral("BJÖR")).value(0);
  EXPECT_EQ(stored.mid(141, 1), QStringLiteral("N"));
  EXPECT_EQ(stored.mid(88, 1), QStringLiteral("N"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(window->HelpPanelText(),
            QStringLiteral("Valutakurser per land mot installationens grundvaluta.\r\n"));

  // "x" is refused when the box is left: the box is emptied and keeps the focus.
  seams->boxes.Then(QStringLiteral("OK"));
  QTest::mouseClick(window->TxtHelp, Qt::LeftButton);
  TypeIntoFocus(QStringLiteral("x"));  // TxtMeny takes the focus: TxtHelp is left
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).title, QStringLiteral("Felmeddelande"));
  EXPECT_EQ(seams->boxes.seen.at(0).text,
            QStringLiteral("Endast TECKEN-värdet [ J ] eller [ N ] tillåtes!\r\n\r\nAngivet EJ tillåtet!"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtHelp"));
  EXPECT_EQ(window->TxtHelp->text(), QString());
  // It got the focus back empty: left empty now, it takes "J".
  window->CmdExit->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(window->TxtHelp->text(), QStringLiteral("J"));
  EXPECT_EQ(Export(kSignFile).filter(QStringLiteral("BJÖR")).value(0).mid(141, 1), QStringLiteral("J"));
}

// "x" in the help flag is refused once: one box, the flag emptied and
// focused, nothing written. Also when the window's activation comes back
// from the box only after the refusal has taken the focus back, as a
// window manager on a busy machine may give it (here another window holds
// it until the test gives it back): the menu flag the focus was leaving for
// never had it, so it is not left then (its leave would write the user's
// record with the help flag empty).
TEST_F(MenuTest, TheHelpFlagsRefusalAnswersOnceAlsoWhenTheActivationComesBackLate) {
  ASSERT_TRUE(Start());
  const struct {
    const char* what;
    bool late;
  } cases[] = {{"the activation back as the box closes", false}, {"the activation back late", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString stored = Export(kSignFile).filter(QStringLiteral("BJÖR")).value(0);
    seams->boxes.seen.clear();
    std::unique_ptr<QWidget> other;
    seams->boxes.Then(QStringLiteral("OK"), [&](QWidget*) {
      if (!c.late) return;
      other = std::make_unique<QWidget>();
      other->show();
      EXPECT_TRUE(Activate(other.get()));
    });
    QTest::mouseClick(window->TxtHelp, Qt::LeftButton);
    TypeIntoFocus(QStringLiteral("x"));
    EXPECT_EQ(window->isActiveWindow(), !c.late);
    ASSERT_TRUE(Activate(window.get()));
    ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
    EXPECT_EQ(seams->boxes.seen.at(0).text,
              QStringLiteral("Endast TECKEN-värdet [ J ] eller [ N ] tillåtes!\r\n\r\nAngivet EJ tillåtet!"));
    EXPECT_EQ(FocusName(), QStringLiteral("TxtHelp"));
    EXPECT_EQ(window->TxtHelp->text(), QString());
    EXPECT_EQ(Status(), QStringLiteral("Ange [J] eller [N] för VISA avsedda HJÄLP-texter!"));
    EXPECT_EQ(window->TxtMeny->text(), QStringLiteral("J"));
    EXPECT_FALSE(window->TxtMeny->isEnabled());
    EXPECT_EQ(Export(kSignFile).filter(QStringLiteral("BJÖR")).value(0), stored);
    // Left empty, the flag takes "J".
    window->CmdExit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(window->TxtHelp->text(), QStringLiteral("J"));
  }
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(MenuTest, IdleClockReturnsToTheTopMenuOnTheSecondAfterTheLimitOnly) {
  ASSERT_TRUE(Start());
  for (int i = 0; i < 1200; ++i) window->TidVisa->Tick();
  EXPECT_EQ(window->LblTime->text(), QStringLiteral("1200"));
  EXPECT_EQ(window->LblKlocka->text(), QStringLiteral("09:30:00"));
  EXPECT_TRUE(seams->launcher.starts.empty());

  // While a box is open the clock stands still.
  seams->boxes.Then(QStringLiteral("OK"), [&](QWidget*) {
    for (int i = 0; i < 50; ++i) window->TidVisa->Tick();
  });
  QTest::mouseClick(window->TxtHelp, Qt::LeftButton);
  TypeIntoFocus(QStringLiteral("x"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->launcher.starts.empty());

  // A user action starts the count again.
  window->CmdExit->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 1200; ++i) window->TidVisa->Tick();
  EXPECT_EQ(window->LblTime->text(), QStringLiteral("1200"));
  EXPECT_TRUE(seams->launcher.starts.empty());
  EXPECT_THROW(window->TidVisa->Tick(), ProgramEnded);
  EXPECT_EQ(window->LblTime->text(), QStringLiteral("1200"));
  ASSERT_EQ(seams->launcher.starts.size(), 1u);
  EXPECT_TRUE(LastStart().endsWith(QStringLiteral("/C/WINVENK/STARTAS/HUVMENYN.EXE")));
  // No sign-off: the user's log stays.
  EXPECT_EQ(Export(kLogFile).filter(QStringLiteral("BJÖR")).size(), 3);
}

TEST_F(MenuTest, CalendarShowsTheClocksDateAndTurnsToTheNextDayWithTheIdleClock) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(window->Kalender->Today(), seams->clock.Now().date());
  EXPECT_EQ(window->Kalender->toolTip(),
            QStringLiteral("Visat DATUM kan ÄNDRAS för WINDOWS visat DATUM och TID via JUSTERA-funktionen! "));
  const QDateTime nextDay(seams->clock.Now().date().addDays(1), QTime(0, 0, 1));
  seams->clock.Set(nextDay);
  window->TidVisa->Tick();
  EXPECT_EQ(window->Kalender->Today(), nextDay.date());
  EXPECT_EQ(window->LblKlocka->text(), QStringLiteral("00:00:01"));
}

TEST_F(MenuTest, ButtonStartsItsOwnProgramWithTheMenusLinkRecordAndTheClockStandsStillMeanwhile) {
  ASSERT_TRUE(Start());
  // The clicked button's program, though another control had the focus (and
  // its leaving moved the focus to the first button).
  QTest::mouseClick(window->TxtHelp, Qt::LeftButton);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtHelp"));
  // The menu ends once the program is started: it is not drawn again in its
  // leaving colours on the way (only the button draws itself released).
  QTest::mousePress(Button("S02"), Qt::LeftButton);
  QApplication::processEvents();
  PaintCount paints(window.get(), Button("S02"));
  int paintsBeforeTheStart = -1;
  seams->launcher.onStart = [&] {
    paintsBeforeTheStart = paints.Count();
    for (int i = 0; i < 1300; ++i) window->TidVisa->Tick();
  };
  EXPECT_THROW(QTest::mouseRelease(Button("S02"), Qt::LeftButton), ProgramEnded);
  EXPECT_EQ(paintsBeforeTheStart, 0);
  ASSERT_EQ(seams->launcher.starts.size(), 1u);
  EXPECT_TRUE(LastStart().endsWith(QStringLiteral("/P/VENKPRG/BRQ/BRQS0200.EXE"))) << LastStart().toStdString();
  EXPECT_FALSE(ChannelTable[1].IsOpen);
  EXPECT_FALSE(ChannelTable[2].IsOpen);

  const QStringList link = LinkLines();
  ASSERT_GE(link.size(), 6);
  EXPECT_EQ(link.at(0).mid(18, 16), QStringLiteral("BRQMENYNBRQS0200"));
  EXPECT_EQ(link.at(0).mid(34, 30), FixText(QStringLiteral("Demo Sågverket AB"), 30));
  EXPECT_EQ(link.at(1), QStringLiteral(" BRQBJÖR") + FixText(QStringLiteral("Testare"), 30) + QStringLiteral("JBRQ"));
  EXPECT_EQ(link.at(2).left(3), QStringLiteral("001"));
  EXPECT_EQ(link.at(2).mid(3, 60), QString(60, QLatin1Char(' ')));
  EXPECT_EQ(link.at(2).mid(67, 1), QStringLiteral("H"));
  EXPECT_EQ(link.at(3), QStringLiteral("BRQS0200/0/0/0/0/0/0/ / /"));
  EXPECT_EQ(link.at(4), QString(8, QLatin1Char(' ')));
  // Starting a program signs nobody off.
  EXPECT_EQ(Export(kLogFile).filter(QStringLiteral("BJÖR")).size(), 3);
}

// Notes whether the release of a click reached the window while the window
// counted as disabled (a focus handler reading a help text).
class ReleaseWatch : public QObject {
 public:
  explicit ReleaseWatch(MenuWindow* window) : window_(window) { qApp->installEventFilter(this); }
  ~ReleaseWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease && watched == window_->windowHandle() && !seen) {
      seen = true;
      whileDisabled = !window_->IsFormEnabled();
    }
    return false;
  }
  bool seen = false;
  bool whileDisabled = false;

 private:
  MenuWindow* window_;
};

TEST_F(MenuTest, AQuickClickOnAButtonWithoutTheFocusStartsItsProgramWhateverItsHelpText) {
  QStringList help;
  for (int i = 1; i <= 5000; ++i) help << QStringLiteral("Rad %1 om leveransvillkoren.").arg(i);
  ASSERT_TRUE(WriteLines(QStringLiteral("W:\\WINVENK\\HELPTEXT\\BRQ\\BRQV0500.PHT"), help));
  ASSERT_TRUE(Start());
  ASSERT_EQ(FocusName(), QStringLiteral("CmdV01"));
  ReleaseWatch watch(window.get());
  EXPECT_THROW(QuickClickAt(Button("V05")), ProgramEnded);
  EXPECT_TRUE(watch.whileDisabled) << "the release came while the button's focus handler read its help text";
  ASSERT_EQ(seams->launcher.starts.size(), 1u);
  EXPECT_TRUE(LastStart().endsWith(QStringLiteral("/P/VENKPRG/BRQ/BRQV0500.EXE"))) << LastStart().toStdString();
}

TEST_F(MenuTest, EnterOnAFocusedProgramButtonStartsItsProgram) {
  ASSERT_TRUE(Start());
  Button("S03")->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdS03"));
  EXPECT_THROW(QTest::keyClick(Button("S03"), Qt::Key_Return), ProgramEnded);
  ASSERT_EQ(seams->launcher.starts.size(), 1u);
  EXPECT_TRUE(LastStart().endsWith(QStringLiteral("/P/VENKPRG/BRQ/BRQS0300.EXE"))) << LastStart().toStdString();
}

TEST_F(MenuTest, ProgramNotInstalledIsReportedAndTheMenuComesBackForTheNextButton) {
  // A program the installation lacks.
  QFile::remove(RealPathOf(QStringLiteral("P:\\VENKPRG\\BRQ\\BRQV0400.EXE")));
  ASSERT_TRUE(Start());
  seams->boxes.Then(QStringLiteral("CmdExit"));
  PaintCount paints(window.get());
  QTest::mouseClick(Button("V04"), Qt::LeftButton);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  // The menu that stays is drawn again.
  EXPECT_TRUE(window->updatesEnabled());
  QApplication::processEvents();
  EXPECT_GT(paints.Count(), 0);
  EXPECT_EQ(seams->boxes.seen.at(0).kind, KindError);
  EXPECT_EQ(seams->boxes.seen.at(0).text,
            QStringLiteral("Program 'P:\\VENKPRG\\BRQ\\BRQV0400.EXE' finns EJ på DISK-enheten!"));
  EXPECT_TRUE(seams->launcher.starts.empty());
  EXPECT_EQ(FocusName(), QStringLiteral("CmdÅter"));
  EXPECT_TRUE(window->CmdExit->isEnabled());
  EXPECT_FALSE(window->CmdHide->isEnabled());
  EXPECT_TRUE(Button("V01")->isEnabled());
  EXPECT_TRUE(ChannelTable[1].IsOpen);
  EXPECT_TRUE(ChannelTable[2].IsOpen);
  EXPECT_FALSE(QFile::exists(RealPathOf(kLinkFile)));

  EXPECT_THROW(QTest::mouseClick(Button("V03"), Qt::LeftButton), ProgramEnded);
  EXPECT_TRUE(LastStart().endsWith(QStringLiteral("/P/VENKPRG/BRQ/BRQV0300.EXE")));
}

TEST_F(MenuTest, StartaStartsASecondMenuAndThisOneGoesOn) {
  ASSERT_TRUE(Start());
  window->CmdProg->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(Status(), QStringLiteral("Tryck [STARTA] för STARTA en KOPIA av MENY-programmet!"));
  QTest::mouseClick(window->CmdProg, Qt::LeftButton);
  ASSERT_EQ(seams->launcher.starts.size(), 1u) << BoxLog();
  EXPECT_TRUE(LastStart().endsWith(QStringLiteral("/P/VENKPRG/BRQ/BRQMENYN.EXE")));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdV01"));
  const QStringList link = LinkLines();
  ASSERT_GE(link.size(), 3);
  EXPECT_EQ(link.at(0).mid(26, 8), QStringLiteral("BRQMENYN"));
  EXPECT_EQ(link.at(2).mid(67, 1), QStringLiteral("M"));
  EXPECT_TRUE(ChannelTable[1].IsOpen);
}

TEST_F(MenuTest, StangStampsTheSignOffAndDeletesExactlyTheUsersLogRecords) {
  // The demo log holds three records of BJÖR (two with one key) and one of
  // GÄST; more users' records go in between, and one of BJÖR whose key is
  // the sign and blanks alone.
  auto log = [](const QString& key) { return FixText(key, 16) + FixText(QStringLiteral("BRQMENYNHUVMENYNBRQ"), 26); };
  ASSERT_TRUE(Import(kLogFile, {log(QStringLiteral("BJÖA202210160700")), log(QStringLiteral("BJÖR")),
                                log(QStringLiteral("BJÖR202210170900")), log(QStringLiteral("BJÖS202210160700")),
                                log(QStringLiteral("ANNA202210160700")), log(QStringLiteral("BJÖR202210170901"))}));
  QStringList others;
  for (const QString& r : Export(kLogFile))
    if (!r.startsWith(QStringLiteral("BJÖR"))) others << r;
  ASSERT_EQ(others.size(), 4);
  ASSERT_TRUE(Start());
  window->CmdExit->setFocus(Qt::TabFocusReason);
  EXPECT_THROW(QTest::mouseClick(window->CmdExit, Qt::LeftButton), ProgramEnded);
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
  EXPECT_TRUE(seams->launcher.starts.empty());
  EXPECT_EQ(Export(kLogFile), others);
  const QString sign = Export(kSignFile).filter(QStringLiteral("BJÖR")).value(0);
  EXPECT_EQ(sign.mid(154, 12), QStringLiteral("202210170930"));
  EXPECT_FALSE(QFile::exists(RealPathOf(kLinkFile)));
}

}  // namespace
}  // namespace brq::test
