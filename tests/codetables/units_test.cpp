// The unit codes: a unit created, changed and deleted as a user would, the
// rules of the unit code (two characters, upper case, the entry for no unit
// with its fixed text and decimals) and of the decimals.
#include "tests/register/register_fixture.h"

namespace brq::test {
namespace {

const QString kNoUnit = QStringLiteral("··");

// The 51-character unit record: D1 six blanks and the decimals, D3 the unit again.
QString UnitRecord(const QString& unit, const QString& decimals, const QString& text, const QString& signatur,
                   const QString& datum) {
  return QStringLiteral("EK") + unit + QStringLiteral("      ") + decimals + QStringLiteral("   ") + unit +
         FixText(text, 20) + QStringLiteral("   ") + signatur + datum;
}

class UnitTest : public RegisterFixture {
 protected:
  void TickUntilReleased(int ticks) {
    for (int i = 0; i < ticks; ++i) window->TidVisa->Tick();
  }
};

TEST_F(UnitTest, UnitCreatedChangedAndDeletedAsAUserWould) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0900")));
  EXPECT_EQ(window->RubText->text(), QStringLiteral(" Vårda EnhetsKoder!"));
  EXPECT_EQ(window->BrqData->text(), QStringLiteral("EK"));
  ASSERT_NE(window->TidVisa, nullptr);
  ASSERT_NE(window->TxtDkod, nullptr);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(Status(), QStringLiteral("Välj ENHETSKOD med [UPP]/[NER] och [ENTER] accepterar!"));
  // The unit, a blank and the 15-character description.
  EXPECT_EQ(ListItems(), (QStringList{QStringLiteral("M3 KUBIKMETER     "), QStringLiteral("ST STYCK          ")}));
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("2"));

  // Create: a unit typed into the list opens at its second character, upper-cased.
  TypeIntoFocus(QStringLiteral("k"));
  EXPECT_EQ(window->RecordMode, 0);
  TypeIntoFocus(QStringLiteral("g"));
  ASSERT_EQ(window->RecordMode, 1);
  EXPECT_EQ(window->TxtData->text(), QStringLiteral("KG"));
  EXPECT_FALSE(window->TidVisa->isActive());  // a new unit has no time-out
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));
  EXPECT_EQ(Status(), QStringLiteral("Ange TEXT eller [ENTER] för 'KG' gällande ENHETS-kod!"));
  // Fifteen characters are the whole description: the decimals follow.
  TypeIntoFocus(QStringLiteral("kilogram vikten"));
  ASSERT_EQ(FocusName(), QStringLiteral("TxtDkod"));
  EXPECT_EQ(Status(), QStringLiteral("Ange DECIMALER eller [ENTER] för 'KG' gällande ENHETS-kod!"));
  EXPECT_EQ(window->TxtText->text(), QStringLiteral("KILOGRAM VIKTEN"));
  // Decimals above 5: the maximum's warning, the field emptied and focused.
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("6"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.contains(QStringLiteral("Värdet '6' är STÖRRE än '5' som MAX-värde!")))
      << BoxLog();
  EXPECT_EQ(window->TxtDkod->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtDkod"));
  TypeIntoFocus(QStringLiteral("3"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("EKKG")),
            UnitRecord(QStringLiteral("KG"), QStringLiteral("3"), QStringLiteral("KILOGRAM VIKTEN"),
                       QStringLiteral("BJÖR"), kToday));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_TRUE(ListItems().contains(QStringLiteral("KG KILOGRAM VIKTEN")));

  // Change the decimals of a delivered unit; its description is kept.
  const QString m3 = ExportedRecords().value(QStringLiteral("EKM3"));
  TypeIntoFocus(QStringLiteral("m3"));
  ASSERT_EQ(window->RecordMode, 2);
  EXPECT_TRUE(window->TidVisa->isActive());
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("M3 KUBIKMETER     "));
  EXPECT_EQ(window->PreviousText, QStringLiteral("KUBIKMETER     "));
  EXPECT_EQ(window->TxtDkod->text(), QStringLiteral("3"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EKM3")), 84);
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtDkod"));
  TypeIntoFocus(QStringLiteral("2"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [OK] för UPPDATERA aktuell BRQ-post!"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("EKM3")),
            UnitRecord(QStringLiteral("M3"), QStringLiteral("2"), QStringLiteral("KUBIKMETER"), QStringLiteral("BJÖR"),
                       kToday));
  EXPECT_NE(m3, ExportedRecords().value(QStringLiteral("EKM3")));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EKM3")), 0);

  // Delete: only Ja deletes.
  TypeIntoFocus(QStringLiteral("st"));
  ASSERT_EQ(window->RecordMode, 2);
  seams->boxes.Then(QStringLiteral("CmdJa"));
  Click(window->CmdBort);
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(1).text, QStringLiteral("Skall DATA-posten 'ST' tas BORT från BARQVIST-registret?"));
  EXPECT_FALSE(ExportedRecords().contains(QStringLiteral("EKST")));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(ListItems().size(), 2);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(UnitTest, TwoBlanksOrTwoMiddleDotsOpenTheEntryForNoUnitWithItsFixedTextAndDecimals) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0900")));
  TypeIntoFocus(QStringLiteral("  "));
  ASSERT_EQ(window->RecordMode, 1);
  EXPECT_EQ(window->TxtData->text(), kNoUnit);
  EXPECT_EQ(window->TxtText->text(), QStringLiteral("SAKNAR ENHET   "));
  EXPECT_EQ(window->TxtDkod->text(), QStringLiteral("0"));
  EXPECT_FALSE(window->TxtText->isEnabled());
  EXPECT_FALSE(window->TxtDkod->isEnabled());
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("EK") + kNoUnit),
            UnitRecord(kNoUnit, QStringLiteral("0"), QStringLiteral("SAKNAR ENHET"), QStringLiteral("BJÖR"), kToday));
  EXPECT_TRUE(ListItems().contains(kNoUnit + QStringLiteral(" SAKNAR ENHET   ")));

  // The same entry by its two middle dots, existing now: the same text and
  // decimals, locked, under the time-out.
  TypeIntoFocus(kNoUnit.left(1));
  EXPECT_TRUE(window->CboData->isEnabled());  // one middle dot is no unit yet: nothing opened
  TypeIntoFocus(kNoUnit.left(1));
  ASSERT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->TxtText->text(), QStringLiteral("SAKNAR ENHET   "));
  EXPECT_EQ(window->TxtDkod->text(), QStringLiteral("0"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_TRUE(window->TidVisa->isActive());
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EK") + kNoUnit), 84);
  Click(window->CmdBryt);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EK") + kNoUnit), 0);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(UnitTest, TheStartOfAUnitTypedIntoTheListStaysAsTypedAndOpensNothing) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0900")));
  ASSERT_TRUE(ListItems().contains(QStringLiteral("M3 KUBIKMETER     ")));
  // "m" is the start of M3: the list shows "m", not M3's line, and Enter on
  // it opens nothing.
  TypeIntoFocus(QStringLiteral("m"));
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("m"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->RecordMode, 0);
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("m"));
  // The second character makes the new unit MX.
  TypeIntoFocus(QStringLiteral("x"));
  ASSERT_EQ(window->RecordMode, 1);
  EXPECT_EQ(window->TxtData->text(), QStringLiteral("MX"));
  Click(window->CmdBryt);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EKM3")), 0);
}

TEST_F(UnitTest, UnitCodeFieldAndListTakeOnlyTwoBlanksLettersOrDigits) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0900")));
  // A character no unit holds, typed into the list: the code field's refusal.
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("%"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).title, QStringLiteral("Felmeddelande"));
  EXPECT_EQ(window->RecordMode, 0);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));

  PressIntoFocus(Qt::Key_Tab);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtData"));
  // In the code field: one middle dot waits, a dot and a letter are refused.
  TypeIntoFocus(kNoUnit.left(1));
  EXPECT_EQ(window->RecordMode, 0);
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("a"));
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_EQ(window->TxtData->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));
  EXPECT_EQ(window->RecordMode, 0);
  // Enter on one character: the too-short message, the field emptied.
  TypeIntoFocus(QStringLiteral("k"));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(seams->boxes.seen.size(), 3u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(2).text.contains(QStringLiteral("Max antal tecken: 2"))) << BoxLog();
  EXPECT_EQ(window->TxtData->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));
  // Two characters: upper-cased and opened.
  TypeIntoFocus(QStringLiteral("t1"));
  ASSERT_EQ(window->RecordMode, 1);
  EXPECT_EQ(window->TxtData->text(), QStringLiteral("T1"));
  Click(window->CmdBryt);
  EXPECT_FALSE(ExportedRecords().contains(QStringLiteral("EKT1")));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(UnitTest, DecimalsOutOfRangeBecomeZeroAndAnIdleUnitIsReleased) {
  ASSERT_TRUE(ImportRecords({UnitRecord(QStringLiteral("XX"), QStringLiteral("9"), QStringLiteral("GAMMAL"),
                                        QStringLiteral("ANNA"), QStringLiteral("20200101"))}));
  ASSERT_TRUE(Start(QStringLiteral("BRQV0900")));
  TypeIntoFocus(QStringLiteral("xx"));
  ASSERT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->TxtDkod->text(), QStringLiteral("9"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtDkod"));
  PressIntoFocus(Qt::Key_Return);  // left empty: 0 in place of the 9
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(window->TxtDkod->text(), QStringLiteral("0"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("EKXX")),
            UnitRecord(QStringLiteral("XX"), QStringLiteral("0"), QStringLiteral("GAMMAL"), QStringLiteral("BJÖR"),
                       kToday));

  // Left alone, an open unit is released on the 242nd tick.
  TypeIntoFocus(QStringLiteral("xx"));
  ASSERT_EQ(window->RecordMode, 2);
  TickUntilReleased(241);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EKXX")), 84);
  TickUntilReleased(1);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EKXX")), 0);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

}  // namespace
}  // namespace brq::test
