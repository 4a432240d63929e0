// The base-currency window driven as a user drives it on a demo installation:
// the own country chosen among the currencies with the rate 1 and stored in
// VK00, and never a blank or partial code stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>

#include "platform/colours.h"
#include "programs/families/basecurrency/basecurrencywindow.h"
#include "sub/diskunit.h"
#include "sub/globals.h"
#include "sub/linkarea.h"
#include "sub/records.h"
#include "template/fieldcheck.h"
#include "tests/register/register_support.h"
#include "tests/support/demofixture.h"
#include "tests/support/layoutcheck.h"
#include "tests/support/mnemonic.h"

namespace brq::test {
namespace {

const QString kToday = QStringLiteral("20221017");
const QString kSweden = FixText(QStringLiteral("SVERIGE"), 20);

// A record of BRQ-DATA.BTR from its fields.
QString Record(const QString& kod, const QString& d1, const QString& d2, const QString& d3, const QString& text,
               const QString& sign = QStringLiteral("VENK"), const QString& date = QStringLiteral("20221016")) {
  return FixText(kod, 4) + FixText(d1, 7) + FixText(d2, 3) + FixText(d3, 2) + FixText(text, 20) + FixText({}, 1) +
         FixText({}, 2) + FixText(sign, 4) + FixText(date, 8);
}
// A currency record as the currency program writes it.
QString Currency(const QString& code, const QString& rate, const QString& currency, const QString& name) {
  return FixText(QStringLiteral("VK") + code, 4) + FixText(rate, 7) + FixText(currency, 3) + QStringLiteral("0N") +
         FixText(name, 20) + QStringLiteral("2") + code + QStringLiteral("TEST20221016");
}

class BaseCurrencyTest : public DemoWindowFixture<BaseCurrencyWindow> {
 protected:
  void SetUp() override {
    DemoWindowFixture::SetUp();
    // Denmark with the rate 1, as if the currency program had made it the base.
    ASSERT_TRUE(ImportRecords({Currency(QStringLiteral("DK"), QStringLiteral(" 1.0000"), QStringLiteral("DKK"),
                                        QStringLiteral("DANMARK"))}));
  }
  // The window as the currency program starts it: its link record, a blank
  // return program.
  bool Start(const QString& user = QStringLiteral("BJÖR"), const QString& helpFlag = QStringLiteral("J")) {
    PrepareProgramStart(QStringLiteral("BRQV0101"), user, helpFlag);
    window = std::make_unique<BaseCurrencyWindow>();
    return window->Load() && Activate(window.get());
  }
  // VK00 removed, as in an installation that has no base currency yet.
  static void RemoveBaseRecord() {
    PrepareProgramStart(QStringLiteral("BRQV0101"), QStringLiteral("BJÖR"));
    qint16 result = 0;
    ReadDiskUnits(result);
    ASSERT_EQ(result, 0);
    OpenBusinessRegisterFile(kDataChannel, result);
    ASSERT_EQ(result, 0);
    ReadRecord(QStringLiteral("VK00"), kDataChannel, kLock, kQuiet, result);
    ASSERT_EQ(result, 0);
    DeleteRecord(QStringLiteral("VK00"), kDataChannel, kQuiet, result);
    ASSERT_EQ(result, 0);
    CloseAllChannels();
  }
  static QString BaseRecord() { return ExportedRecords().value(QStringLiteral("VK00")); }
  // Clicks "&OK" and expects the program to end.
  void ClickOkAndEnd() {
    EXPECT_THROW(Click(window->CmdKlar), ProgramEnded) << BoxLog();
    EXPECT_FALSE(ChannelTable[1].IsOpen);
    EXPECT_FALSE(ChannelTable[2].IsOpen);
  }
  void Focus(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), w);
  }
};

TEST_F(BaseCurrencyTest, StoredBaseOpensOnOkWhichRewritesItStampedAndEndsWithoutStartingAProgram) {
  ASSERT_EQ(BaseRecord().left(36), Record(QStringLiteral("VK00"), {}, {}, QStringLiteral("SE"), QStringLiteral("SVERIGE")).left(36));
  ASSERT_TRUE(Start());
  EXPECT_EQ(window->windowTitle().left(8), QStringLiteral("BRQV0101"));
  EXPECT_EQ(window->BrqData->text(), QStringLiteral("VK"));
  EXPECT_EQ(window->LblVkod->text(), QStringLiteral("00"));
  EXPECT_EQ(window->TxtVkod->text(), QStringLiteral("SE"));
  EXPECT_EQ(window->TxtLand->text(), kSweden);
  EXPECT_TRUE(window->TxtLand->isEnabled());
  EXPECT_EQ(window->CmdExit->text(), QStringLiteral("ST&ÄNG"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [OK] för UPPDATERA aktuell BRQ-post!"));
  EXPECT_EQ(BackColourOf(window->CmdKlar), colour::LightGreen);
  EXPECT_EQ(BackColourOf(window->CmdKurs), 0xEBEDCDu);
  EXPECT_EQ(window->BaseRecordState, 2);

  ClickOkAndEnd();
  EXPECT_EQ(BaseRecord(), Record(QStringLiteral("VK00"), {}, {}, QStringLiteral("SE"), QStringLiteral("SVERIGE"),
                                 QStringLiteral("BJÖR"), kToday));
  EXPECT_TRUE(seams->launcher.starts.empty());
  EXPECT_FALSE(QFile::exists(RealPathOf(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT"))));
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

TEST_F(BaseCurrencyTest, AnotherCountryWithTheRateOneBecomesTheBaseWithItsName) {
  ASSERT_TRUE(Start());
  Focus(window->TxtVkod);
  EXPECT_EQ(window->TxtVkod->text(), QString());
  EXPECT_EQ(Status(), QStringLiteral("Ange LANDSKOD eller [ENTER] för [00] till GRUND-valutan!"));
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  EXPECT_FALSE(window->CmdKurs->isEnabled());
  EXPECT_EQ(BackColourOf(window->TxtVkod), colour::Yellow);

  // A digit empties the field, with the validator's refusal.
  TypeIntoFocus(QStringLiteral("d1"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.startsWith(QStringLiteral("Angivet TECKEN-värde [ 1 ]"))) << BoxLog();
  EXPECT_EQ(window->TxtVkod->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtVkod"));
  seams->boxes.seen.clear();

  TypeIntoFocus(QStringLiteral("d"));
  EXPECT_EQ(window->TxtVkod->text(), QStringLiteral("d"));
  TypeIntoFocus(QStringLiteral("k"));  // the second letter: upper case, looked up
  EXPECT_EQ(window->TxtVkod->text(), QStringLiteral("DK"));
  EXPECT_EQ(window->TxtLand->text(), FixText(QStringLiteral("DANMARK"), 20));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_TRUE(window->CmdKlar->isEnabled());
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();

  ClickOkAndEnd();
  // Only the code, the name and the stamp change; the other fields are kept.
  EXPECT_EQ(BaseRecord(), Record(QStringLiteral("VK00"), {}, {}, QStringLiteral("DK"), QStringLiteral("DANMARK"),
                                 QStringLiteral("BJÖR"), kToday));
  // The currency record itself is left as it was.
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("VKDK")),
            Currency(QStringLiteral("DK"), QStringLiteral(" 1.0000"), QStringLiteral("DKK"), QStringLiteral("DANMARK")));
}

TEST_F(BaseCurrencyTest, OnlyARateOfExactlyOneIsAccepted) {
  ASSERT_TRUE(ImportRecords({
      Currency(QStringLiteral("XA"), QStringLiteral(" 1.0001"), QStringLiteral("XAA"), QStringLiteral("XALAND")),
      Currency(QStringLiteral("XB"), QStringLiteral(" 0.9999"), QStringLiteral("XBB"), QStringLiteral("XBLAND")),
      Currency(QStringLiteral("XC"), QStringLiteral("      1"), QStringLiteral("XCC"), QStringLiteral("XCLAND")),
      Currency(QStringLiteral("XD"), QStringLiteral(" 1.0000"), QStringLiteral("XDD"), QStringLiteral("XDLAND")),
  }));
  const struct {
    const char* code;
    bool accepted;
  } cases[] = {{"XA", false}, {"XB", false}, {"DE", false}, {"NO", false}, {"XC", true}, {"XD", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const QString code = QString::fromLatin1(c.code);
    seams->boxes.seen.clear();
    ASSERT_TRUE(Start());
    Focus(window->TxtVkod);
    TypeIntoFocus(code);
    if (c.accepted) {
      EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
      EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
      EXPECT_EQ(window->TxtVkod->text(), code);
    } else {
      ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
      EXPECT_EQ(seams->boxes.seen.at(0).text,
                QStringLiteral("Angiven VALUTA-kod: ") + code + QStringLiteral(" har EJ tillåten VALUTA-kurs!"));
      EXPECT_EQ(seams->boxes.seen.at(0).kind, KindWarning);
      EXPECT_EQ(FocusName(), QStringLiteral("TxtVkod"));
      EXPECT_EQ(window->TxtVkod->text(), QString());
      // The refused country's name is not left beside the code.
      EXPECT_EQ(window->TxtLand->text(), kSweden);
      EXPECT_FALSE(window->CmdKlar->isEnabled());
    }
    window.reset();
    CloseAllChannels();
  }
}

TEST_F(BaseCurrencyTest, BlankOrPartialCodesAreNeverStored) {
  const QString rewritten = Record(QStringLiteral("VK00"), {}, {}, QStringLiteral("SE"), QStringLiteral("SVERIGE"),
                                   QStringLiteral("BJÖR"), kToday);
  // Each case ends with a click on "&OK": either it writes the stored code
  // again, or it is refused and the code field shows `codeAfter`.
  const struct {
    const char* how;
    std::function<void(BaseCurrencyTest*, BaseCurrencyWindow*)> act;
    bool writes;
    const char* codeAfter;
    const char* focusAfter;
  } cases[] = {
      {"left empty: the code comes back",
       [this](BaseCurrencyTest*, BaseCurrencyWindow* w) {
         Focus(w->TxtVkod);
         Focus(w->TxtLand);
         EXPECT_EQ(w->TxtVkod->text(), QStringLiteral("SE"));
         PressIntoFocus(Qt::Key_Return);
       },
       true, "SE", "CmdKlar"},
      {"one letter, then the name and Enter",
       [this](BaseCurrencyTest*, BaseCurrencyWindow* w) {
         Focus(w->TxtVkod);
         TypeIntoFocus(QStringLiteral("D"));
         Focus(w->TxtLand);
         PressIntoFocus(Qt::Key_Return);
       },
       false, "", "TxtVkod"},
      {"one letter, then the name filled up",
       [this](BaseCurrencyTest*, BaseCurrencyWindow* w) {
         Focus(w->TxtVkod);
         TypeIntoFocus(QStringLiteral("D"));
         Focus(w->TxtLand);
         TypeIntoFocus(QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
       },
       false, "", "TxtVkod"},
      {"one letter and the mnemonic of OK",
       [this](BaseCurrencyTest*, BaseCurrencyWindow* w) {
         Focus(w->TxtVkod);
         TypeIntoFocus(QStringLiteral("D"));
         EXPECT_EQ(PressMnemonic(w->TxtVkod, Qt::Key_O, w->CmdKlar), Mnemonic::PressedNothing);
       },
       false, "D", "TxtVkod"},
      {"an unknown code, then away and the mnemonic of OK",
       [this](BaseCurrencyTest*, BaseCurrencyWindow* w) {
         Focus(w->TxtVkod);
         TypeIntoFocus(QStringLiteral("ZZ"));
         EXPECT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
         EXPECT_EQ(w->TxtVkod->text(), QString());
         Focus(w->TxtLand);
         EXPECT_EQ(PressMnemonic(w->TxtLand, Qt::Key_O, w->CmdKlar), Mnemonic::PressedNothing);
       },
       false, "SE", "TxtLand"},
      {"a code that was never looked up, then OK by its mnemonic",
       [this](BaseCurrencyTest*, BaseCurrencyWindow* w) {
         Focus(w->TxtLand);
         ASSERT_TRUE(w->CmdKlar->isEnabled());
         // Put there by the program's hand, past the field's own handlers.
         SetFieldText(w->TxtVkod, QStringLiteral("D"));
         // The guard of "&OK" as it takes the focus refuses the code: not pressed.
         EXPECT_EQ(PressMnemonic(w->TxtLand, Qt::Key_O, w->CmdKlar), Mnemonic::PressedNothing);
       },
       false, "", "TxtVkod"},
      {"a code with the wrong rate, then Enter in the name",
       [this](BaseCurrencyTest*, BaseCurrencyWindow* w) {
         Focus(w->TxtVkod);
         TypeIntoFocus(QStringLiteral("NO"));
         Focus(w->TxtLand);
         PressIntoFocus(Qt::Key_Return);
       },
       true, "SE", "CmdKlar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    seams->boxes.seen.clear();
    const QString before = BaseRecord();
    ASSERT_TRUE(Start());
    bool ended = false;
    try {
      c.act(this, window.get());
      EXPECT_EQ(window->TxtVkod->text(), QString::fromLatin1(c.codeAfter));
      EXPECT_EQ(FocusName(), QString::fromLatin1(c.focusAfter));
      Click(window->CmdKlar);
    } catch (const ProgramEnded&) {
      ended = true;
    }
    EXPECT_EQ(ended, c.writes);
    EXPECT_EQ(BaseRecord(), c.writes ? rewritten : before);
    if (!ended) {
      EXPECT_FALSE(window->CmdKlar->isEnabled());
      window.reset();
    }
    CloseAllChannels();
  }
}

TEST_F(BaseCurrencyTest, WithoutABaseEnterLooksUpSwedenAndOkInsertsIt) {
  RemoveBaseRecord();
  ASSERT_FALSE(ExportedRecords().contains(QStringLiteral("VK00")));
  ASSERT_TRUE(Start());
  EXPECT_EQ(window->BaseRecordState, 1);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtVkod"));
  EXPECT_EQ(window->TxtVkod->text(), QString());
  EXPECT_FALSE(window->TxtLand->isEnabled());
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();

  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtVkod->text(), QStringLiteral("SE"));
  EXPECT_EQ(window->TxtLand->text(), kSweden);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [OK] för NYSKAPA aktuell BRQ-post!"));
  ClickOkAndEnd();
  EXPECT_EQ(BaseRecord(), Record(QStringLiteral("VK00"), {}, {}, QStringLiteral("SE"), QStringLiteral("SVERIGE"),
                                 QStringLiteral("BJÖR"), kToday));
}

TEST_F(BaseCurrencyTest, WithoutABaseNothingIsWrittenUntilACountryWithTheRateOneIsFound) {
  RemoveBaseRecord();
  ASSERT_TRUE(Start());
  // An empty code field left: "SE" comes back, but it was never looked up.
  PressIntoFocus(Qt::Key_Tab);
  EXPECT_EQ(window->TxtVkod->text(), QStringLiteral("SE"));
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  window->CmdKlar_Click();
  EXPECT_FALSE(ExportedRecords().contains(QStringLiteral("VK00")));
  // The exit writes nothing.
  EXPECT_THROW(Click(window->CmdExit), ProgramEnded);
  EXPECT_FALSE(ExportedRecords().contains(QStringLiteral("VK00")));
  EXPECT_TRUE(seams->launcher.starts.empty());
}

TEST_F(BaseCurrencyTest, ACurrencyWithoutANameTakesTheNameTypedAndTheNameTakesLettersOnly) {
  RemoveBaseRecord();
  ASSERT_TRUE(ImportRecords({Currency(QStringLiteral("AX"), QStringLiteral(" 1.0000"), QStringLiteral("EUR"), {})}));
  ASSERT_TRUE(Start());
  TypeIntoFocus(QStringLiteral("AX"));
  // "&OK" wants a name: the name field opens for it.
  EXPECT_EQ(FocusName(), QStringLiteral("TxtLand"));
  EXPECT_TRUE(window->TxtLand->isEnabled());
  EXPECT_EQ(Status(), QStringLiteral("Ange LAND eller [ENTER] för 'AX' gällande LANDS-kod!"));
  TypeIntoFocus(QStringLiteral("ål 1nd"));
  EXPECT_EQ(window->TxtLand->text(), QStringLiteral("ålnd"));
  EXPECT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  // A pasted text with a blank goes whole.
  window->TxtLand->insert(QStringLiteral(" X"));
  EXPECT_EQ(window->TxtLand->text(), QStringLiteral("ålnd"));
  EXPECT_EQ(seams->boxes.seen.size(), 3u) << BoxLog();
  window->TxtLand->setCursorPosition(2);
  TypeIntoFocus(QStringLiteral("a"));
  EXPECT_EQ(window->TxtLand->text(), QStringLiteral("åland"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtLand->text(), FixText(QStringLiteral("ÅLAND"), 20));
  ClickOkAndEnd();
  EXPECT_EQ(BaseRecord(), Record(QStringLiteral("VK00"), {}, {}, QStringLiteral("AX"), QStringLiteral("ÅLAND"),
                                 QStringLiteral("BJÖR"), kToday));
}

TEST_F(BaseCurrencyTest, TheMnemonicOfOkLeavesTheNameFieldFirst) {
  ASSERT_TRUE(Start());
  Focus(window->TxtLand);
  EXPECT_TRUE(window->CmdKlar->isEnabled());
  TypeIntoFocus(QStringLiteral("sverige"));
  // The mnemonic moves the focus to "&OK", so the name is left with its
  // checks, and presses it; its click writes and ends the program.
  EXPECT_THROW(PressMnemonic(window->TxtLand, Qt::Key_O, window->CmdKlar,
                             [this] {
                               EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
                               EXPECT_EQ(window->TxtLand->text(), FixText(QStringLiteral("SVERIGE"), 20));
                             }),
               ProgramEnded)
      << BoxLog();
  EXPECT_EQ(BaseRecord(), Record(QStringLiteral("VK00"), {}, {}, QStringLiteral("SE"), QStringLiteral("SVERIGE"),
                                 QStringLiteral("BJÖR"), kToday));
}

TEST_F(BaseCurrencyTest, KurserOpensTheRatesPageAndTheExitEndsWithoutWriting) {
  const QString before = BaseRecord();
  const struct {
    const char* how;
    std::function<void(BaseCurrencyWindow*)> leave;
  } cases[] = {
      {"ST&ÄNG clicked", [](BaseCurrencyWindow* w) { QTest::mouseClick(w->CmdExit, Qt::LeftButton); }},
      {"Escape", [](BaseCurrencyWindow*) { PressIntoFocus(Qt::Key_Escape); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    seams->urls.opened.clear();
    ASSERT_TRUE(Start());
    Focus(window->TxtLand);
    TypeIntoFocus(QStringLiteral("NORGE"));
    QTest::mouseClick(window->CmdKurs, Qt::LeftButton);
    ASSERT_EQ(seams->urls.opened.size(), 1);
    EXPECT_TRUE(seams->urls.opened.at(0).startsWith(QStringLiteral("https://")));
    EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
    window->CmdExit->setFocus();
    EXPECT_EQ(Status(), QStringLiteral("Tryck [STÄNG] för AVSLUTA programmet!"));
    EXPECT_THROW(c.leave(window.get()), ProgramEnded);
    EXPECT_EQ(BaseRecord(), before);
    EXPECT_TRUE(seams->launcher.starts.empty());
    EXPECT_FALSE(ChannelTable[2].IsOpen);
    window.reset();
  }
}

TEST_F(BaseCurrencyTest, StartUpChecksNoRightsButEndsAtOnceWithoutTheUsersRecord) {
  // A user without rights in the system still gets the window: the
  // currency program that starts it has checked them.
  ASSERT_TRUE(Start(QStringLiteral("GÄST")));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
  window.reset();
  CloseAllChannels();

  window = std::make_unique<BaseCurrencyWindow>();
  PrepareProgramStart(QStringLiteral("BRQV0101"), QStringLiteral("NOON"));
  EXPECT_THROW(window->Load(), ProgramEnded);
  EXPECT_TRUE(seams->launcher.starts.empty());
  EXPECT_FALSE(ChannelTable[2].IsOpen);
  EXPECT_EQ(BaseRecord().mid(14, 2), QStringLiteral("SE"));
}

TEST_F(BaseCurrencyTest, HelpFlagNGreysTheHelpText) {
  ASSERT_TRUE(Start(QStringLiteral("BJÖR"), QStringLiteral("N")));
  EXPECT_FALSE(window->HlpText1->isEnabled());
  EXPECT_TRUE(window->HlpText1->isVisible());
}

TEST_F(BaseCurrencyTest, LayoutShowsEveryTextWholeAndNothingRunsIntoAnotherControl) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(window->WidthTwips(), 7665);
  EXPECT_EQ(window->HeightTwips(), 6285);
  const QStringList names = {"RubText", "Frame1",  "Label8",  "Label9",  "HlpText1", "Image1", "RamKurs",
                             "Label6",  "Label4",  "LblVkod", "Label2",  "TxtVkod",  "Label5", "TxtLand",
                             "Label7",  "RamKlar", "RamExit", "LblXfile", "Mb"};
  ExpectLayoutClear(window.get(), names, Unplaced::Fail, {QStringLiteral("RubText")});
  // Each button lies on its frame.
  for (const char* pair : {"CmdKurs RamKurs", "CmdKlar RamKlar", "CmdExit RamExit"}) {
    const QStringList p = QString::fromLatin1(pair).split(QLatin1Char(' '));
    EXPECT_TRUE(window->findChild<QWidget*>(p.at(1))->geometry().contains(
        window->findChild<QWidget*>(p.at(0))->geometry()))
        << pair;
  }
  // The two lines join the note on the rate to the code field's caption.
  const QRect line1 = window->findChild<QWidget*>(QStringLiteral("Line1"))->geometry();
  const QRect line2 = window->findChild<QWidget*>(QStringLiteral("Line2"))->geometry();
  EXPECT_TRUE(line1.intersects(line2));
  EXPECT_LE(line1.right(), window->findChild<QWidget*>(QStringLiteral("Label6"))->geometry().left() + 1);
  EXPECT_GE(line2.bottom() + 2, window->findChild<QWidget*>(QStringLiteral("Label2"))->geometry().top() - 2);
  EXPECT_TRUE(window->TxtVkod->geometry().left() <= line2.left() && line2.right() <= window->TxtVkod->geometry().right());
}

}  // namespace
}  // namespace brq::test
