// The fixed-table window driven as a user drives it on a demo installation.
#include <gtest/gtest.h>

#include <QTest>

#include "programs/families/fixedtable/fixedtablewindow.h"
#include "platform/colours.h"
#include "sub/globals.h"
#include "tests/register/register_support.h"
#include "tests/support/demofixture.h"
#include "tests/support/mnemonic.h"

namespace brq::test {
namespace {

class FixedTableWindowTest : public DemoWindowFixture<FixedTableWindow> {
 protected:
  bool Start(const QString& program, const QString& helpTextFlag = QStringLiteral("J")) {
    PrepareProgramStart(program, QStringLiteral("BJÖR"), helpTextFlag);
    window = std::make_unique<FixedTableWindow>(*FindFixedTable(program));
    return window->Load() && Activate(window.get());
  }
  // The record of salary type 5 with a holiday-pay percentage.
  static bool StorePercent(const QString& d1) {
    return ImportRecords(RealPathOf(QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR")),
                         {QStringLiteral("HLT5") + d1 + QString(5, QLatin1Char(' ')) +
                          QStringLiteral("SEMESTERERSÄTTNING").leftJustified(23) + QStringLiteral("ANNA20200101")});
  }
  static QString RecordOf(const QString& key) {
    for (const QString& r : ExportRecords(RealPathOf(QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR"))))
      if (r.startsWith(key)) return r;
    return QString();
  }
};

TEST_F(FixedTableWindowTest, HelpNotesAreGreyedNotHiddenForAUserWhoTurnedHelpOff) {
  for (const char* program : {"BRQV1000", "BRQL0100"}) {
    SCOPED_TRACE(program);
    ASSERT_TRUE(Start(QLatin1String(program), QStringLiteral("N")));
    const QList<QLabel*> notes = {window->HlpText1, window->HlpText2, window->HlpText3};
    for (QLabel* help : notes) {
      if (!help) continue;
      EXPECT_TRUE(help->isVisible()) << help->objectName().toStdString();
      EXPECT_FALSE(help->isEnabled()) << help->objectName().toStdString();
    }
    Stop();
    ASSERT_TRUE(Start(QLatin1String(program)));
    for (QLabel* help : {window->HlpText1, window->HlpText2, window->HlpText3}) {
      if (help) {
        EXPECT_TRUE(help->isEnabled()) << help->objectName().toStdString();
      }
    }
    Stop();
  }
}

TEST_F(FixedTableWindowTest, OkRewritesTheTableOncePerRun) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV1000")));
  EXPECT_EQ(window->LblNamn.size(), 15);
  EXPECT_EQ(window->LblNamn.last()->text(), QStringLiteral("WEBORDER"));
  ASSERT_TRUE(window->CmdKlar->isEnabled());
  Click(window->CmdKlar);
  EXPECT_EQ(MessageText, QStringLiteral("Samtliga TYPER med NAMN är UPPDATERADE i BARQVIST-registret!")) << BoxLog();
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  EXPECT_EQ(RecordOf(QStringLiteral("OTKW")).mid(16, 20), QStringLiteral("WEBORDER").leftJustified(20));
  EXPECT_EQ(RecordOf(QStringLiteral("OTK*")).mid(16, 20), QStringLiteral("ORDERTYPER").leftJustified(20));
}

TEST_F(FixedTableWindowTest, SalaryTypesRefuseAZeroPercentAndStoreTheTypedOne) {
  ASSERT_TRUE(Start(QStringLiteral("BRQL0100")));
  ASSERT_NE(window->TxtSats, nullptr);
  EXPECT_EQ(window->LblNamn.size(), 10);
  window->TxtSats->setFocus();
  window->TxtSats->selectAll();
  QTest::keyClicks(window->TxtSats, QStringLiteral("0.00"));
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  window->TxtSats->selectAll();
  QTest::keyClicks(window->TxtSats, QStringLiteral("12.50"));
  ASSERT_TRUE(window->CmdKlar->isEnabled());
  Click(window->CmdKlar);
  EXPECT_EQ(RecordOf(QStringLiteral("HLT5")).mid(4, 7), QStringLiteral("  12.50")) << BoxLog();
  EXPECT_FALSE(window->CmdKlar->isEnabled());
}

// The percent field as a value field: emptied on its focus, its old value
// back when left empty, checked while typed, formatted "99.99" when left,
// and "&OK" only with a rate other than 0.
TEST_F(FixedTableWindowTest, PercentFieldWithoutARecordSendsTheUserThereAndTakesATypedRate) {
  ASSERT_TRUE(Start(QStringLiteral("BRQL0100")));
  // No record HLT5: "&OK" gives the focus on to the empty field.
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSats"));
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  EXPECT_EQ(BackColourOf(window->TxtSats), colour::Yellow);
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Ange PROCENT eller [ENTER] för SEMESTER-ersättning!"));

  // A character no number begins with: refused, the field emptied, the
  // focus kept.
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("x"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.startsWith(QStringLiteral("Angivet TECKEN-värde [ x ] är EJ tillåtet!")))
      << BoxLog();
  EXPECT_EQ(window->TxtSats->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSats"));

  // 0 percent and Enter: "&OK" refuses at once and sends the user back.
  TypeIntoFocus(QStringLiteral("0"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSats"));
  EXPECT_EQ(window->TxtSats->text(), QString());

  // 7 and Enter: the field shows the rate formatted, "&OK" takes the focus.
  TypeIntoFocus(QStringLiteral("7"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtSats->text(), QStringLiteral(" 7.00"));
  EXPECT_EQ(BackColourOf(window->TxtSats), colour::White);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  ASSERT_TRUE(window->CmdKlar->isEnabled());
  EXPECT_EQ(BackColourOf(window->CmdKlar), colour::LightGreen);
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Tryck [OK] för UPPDATERA aktuell BRQ-post!"));

  // Back into the field and out again without typing: the rate stays.
  QTest::mouseClick(window->TxtSats, Qt::LeftButton);
  EXPECT_EQ(window->TxtSats->text(), QString());
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtSats->text(), QStringLiteral(" 7.00"));

  // A rate that fills the field goes on to "&OK" by itself.
  QTest::mouseClick(window->TxtSats, Qt::LeftButton);
  TypeIntoFocus(QStringLiteral("12,75"));
  EXPECT_EQ(window->TxtSats->text(), QStringLiteral("12.75"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  Click(window->CmdKlar);
  EXPECT_EQ(MessageText, QStringLiteral("Samtliga TYPER med NAMN är UPPDATERADE i BARQVIST-registret!")) << BoxLog();
  EXPECT_EQ(RecordOf(QStringLiteral("HLT5")).mid(4, 7), QStringLiteral("  12.75"));
  EXPECT_EQ(RecordOf(QStringLiteral("HLT4")).mid(4, 7), QString(7, QLatin1Char(' ')));
  EXPECT_FALSE(window->TxtSats->isEnabled());
  EXPECT_EQ(seams->boxes.unexpected, 0) << BoxLog();
}

// A decimal comma typed between digits already there becomes the point
// where it stands: the caret stays after it, so that the next digit goes
// where the user types it (1, 5, Left, comma, 0 is 1.05, not 1.50).
TEST_F(FixedTableWindowTest, ACommaTypedInsideTheRateBecomesThePointWhereItStands) {
  ASSERT_TRUE(Start(QStringLiteral("BRQL0100")));
  ASSERT_EQ(FocusName(), QStringLiteral("TxtSats"));
  TypeIntoFocus(QStringLiteral("15"));
  PressIntoFocus(Qt::Key_Left);
  TypeIntoFocus(QStringLiteral(","));
  EXPECT_EQ(window->TxtSats->text(), QStringLiteral("1.5"));
  EXPECT_EQ(window->TxtSats->cursorPosition(), 2);
  TypeIntoFocus(QStringLiteral("0"));
  EXPECT_EQ(window->TxtSats->text(), QStringLiteral("1.05"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtSats->text(), QStringLiteral(" 1.05"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  Click(window->CmdKlar);
  EXPECT_EQ(RecordOf(QStringLiteral("HLT5")).mid(4, 7), QStringLiteral("   1.05")) << BoxLog();
  EXPECT_EQ(seams->boxes.unexpected, 0) << BoxLog();
}

TEST_F(FixedTableWindowTest, PercentFieldShowsTheStoredRateAndOkWritesItBackUnchanged) {
  ASSERT_TRUE(StorePercent(QStringLiteral("   8.50")));
  ASSERT_TRUE(Start(QStringLiteral("BRQL0100")));
  EXPECT_EQ(window->TxtSats->text(), QStringLiteral(" 8.50"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_TRUE(window->CmdKlar->isEnabled());
  EXPECT_TRUE(window->TxtSats->isEnabled());
  Click(window->CmdKlar);
  EXPECT_EQ(RecordOf(QStringLiteral("HLT5")).mid(4, 7), QStringLiteral("   8.50")) << BoxLog();
  EXPECT_EQ(RecordOf(QStringLiteral("HLT5")).mid(39, 4), QStringLiteral("BJÖR"));
}

TEST_F(FixedTableWindowTest, OkByItsMnemonicWritesTheRateAsTheFieldShowsItWhenLeft) {
  ASSERT_TRUE(Start(QStringLiteral("BRQL0100")));
  ASSERT_EQ(FocusName(), QStringLiteral("TxtSats"));
  TypeIntoFocus(QStringLiteral("5"));
  // "&OK" is still grey: Alt+O does nothing yet.
  EXPECT_EQ(PressMnemonic(window->TxtSats, Qt::Key_O, window->CmdKlar), Mnemonic::PressedNothing);
  EXPECT_EQ(RecordOf(QStringLiteral("HLT5")), QString());
  EXPECT_EQ(window->TxtSats->text(), QStringLiteral("5"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_TRUE(window->CmdKlar->isEnabled());
  QTest::mouseClick(window->TxtSats, Qt::LeftButton);
  TypeIntoFocus(QStringLiteral("6"));
  // Alt+O presses "&OK"; Qt clicks it a moment later, and the window writes
  // at that click.
  ASSERT_EQ(PressMnemonic(window->TxtSats, Qt::Key_O, window->CmdKlar), Mnemonic::Clicked);
  EXPECT_EQ(RecordOf(QStringLiteral("HLT5")).mid(4, 7), QStringLiteral("   6.00")) << BoxLog();
}

TEST_F(FixedTableWindowTest, PefcCodesOfferTheFscButtonAndFscCodesReturn) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0700")));
  ASSERT_NE(window->CmdProg, nullptr);
  EXPECT_EQ(window->CmdProg->text(), QStringLiteral("&FSC"));
  EXPECT_TRUE(window->CmdProg->isEnabled());
  EXPECT_EQ(window->CmdExit->text(), QStringLiteral("MEN&YN"));
  EXPECT_EQ(BackColourOf(window->CmdProg), 0xEBEDCDu);
  // After "&OK" the FSC codes can still be reached; "&OK" cannot.
  seams->boxes.Then(QStringLiteral("CmdExit"));
  Click(window->CmdKlar);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Tryck [MENYN] för ANROP av BRQ-menyn!"));
  EXPECT_TRUE(window->CmdProg->isEnabled());
  EXPECT_EQ(BackColourOf(window->CmdProg), 0xEBEDCDu);
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  window.reset();
  CloseAllChannels();
  ASSERT_TRUE(Start(QStringLiteral("BRQV0701")));
  EXPECT_EQ(window->CmdProg, nullptr);
  EXPECT_EQ(window->CmdExit->text(), QStringLiteral("&ÅTER"));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  Click(window->CmdKlar);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Tryck [ÅTER] för ANROP av PEFC-programmet!"));
  EXPECT_EQ(seams->boxes.unexpected, 0) << BoxLog();
}

}  // namespace
}  // namespace brq::test
