// The payment terms (BRQV0400) and the goods delivery requirements
// (BRQV0800) as a user works them: entries kept in two records, the list of
// a language's entries, the second record the list creates, "&AvBryt", the
// delete question and the edit time-out, and the locks each leaves behind.
#include <QApplication>
#include <QImage>

#include "tests/pairs/pair_fixture.h"
#include "tests/support/mnemonic.h"

namespace brq::test {
namespace {

using PairWindowTest = PairFixture;

// The date the demo installation's own records carry. A record that the window leaves unwritten
// keeps it, as EB02 does after the delete below.
const QString kDemoDate = QStringLiteral("20221016");

// Pads expected texts. Trailing blanks are part of what the list and the text field show.
QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }

// A term of exactly forty characters goes into two records, twenty characters each. Both are
// locked while it is open, rewritten and restamped together on "&OK", and released afterwards.
TEST_F(PairWindowTest, FortyCharacterTermIsWrittenAsTwoRecordsAndReadBackWhole) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0400")));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("BRQV0400 · BJÖR · 2022-10-16"));
  // The two table prefixes of BRQV0400. A record key is prefix, language and code: "BV" + "0" +
  // "5" gives BV05, and "EB" + "0" + "5" gives EB05.
  EXPECT_EQ(window->BrqData->text(), QStringLiteral("BV EB"));
  EXPECT_EQ(window->LblXfile->text(), QStringLiteral("D:\\BRQDAT \\BRQ\\BRQ-DATA.BTR"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  TypeIntoFocus(QStringLiteral("0"));

  // Every term of the language: days (none for 0 days), the text of both
  // records, each run of blanks halved.
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(Status(), QStringLiteral("Välj BETALKOD med [UPP]/[NER] och [ENTER] accepterar!"));
  // Blank runs round up when halved. Code 0 has "KONTANT BETALNING" (17 characters) in a 20-wide
  // first text and an empty 20-wide second, which makes 3 + 20 = 23 trailing blanks. Halved, that
  // is 12. Code 1's 9 + 20 = 29 blanks become 15.
  EXPECT_EQ(ListText(), (QStringList{QStringLiteral("0 KONTANT BETALNING") + Blanks(12),
                                     QStringLiteral("1 30 DAGAR NETTO") + Blanks(15),
                                     QStringLiteral("2 10 DAGAR 2% RABATT, 30 DAGAR NETTO") + Blanks(5)}));
  EXPECT_TRUE(window->RichBox->isReadOnly());
  // Each code item is the code, a blank and the days right-aligned in three places, so code 0
  // gives "0" + " " + "  0".
  EXPECT_EQ(CodeItems(), (QStringList{QStringLiteral("0   0"), QStringLiteral("1  30"), QStringLiteral("2  10")}));
  // LblIndex counts the entries found for the language.
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("3"));

  // A new term: the days first, then the text; forty characters lead to "&OK".
  TypeIntoFocus(QStringLiteral("5"));
  // Mode 1 means the record is not there yet and mode 2 means it is. The two modes are kept apart
  // for the first and the second record.
  EXPECT_EQ(window->RecordMode, 1);
  EXPECT_EQ(window->SecondRecordMode, 1);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtKtid"));
  EXPECT_EQ(Status(), QStringLiteral("Ange DAGAR eller [ENTER] för '5' gällande KREDIT-tid!"));
  // While the days are edited, the text field and the list are disabled. The days must be ended by
  // Enter before the text can be reached.
  EXPECT_FALSE(window->TxtKlar->isEnabled());
  EXPECT_FALSE(window->RichBox->isEnabled());
  TypeIntoFocus(QStringLiteral("45"));
  PressIntoFocus(Qt::Key_Return);
  // The days are right-aligned to the three places of D2 once Enter ends them.
  EXPECT_EQ(window->TxtKtid->text(), QStringLiteral(" 45"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtKlar"));
  EXPECT_EQ(Status(), QStringLiteral("Ange TEXT eller [ENTER] för '5' gällande KREDIT-tid!"));
  const QString term = QStringLiteral("netto 45 dagar, dröjsmålsränta 8% därpå.");
  ASSERT_EQ(term.size(), 40);
  const QString upper = QStringLiteral("NETTO 45 DAGAR, DRÖJSMÅLSRÄNTA 8% DÄRPÅ.");
  TypeIntoFocus(term);
  // The fortieth character fills the field, so the focus moves on to "&OK" without an Enter.
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [OK] för NYSKAPA aktuell BRQ-post!"));
  Click(window->CmdKlar);

  QMap<QString, QString> records = ExportedRecords();
  // The text is uppercased. The first twenty characters go with the days into BV05, and the rest
  // goes into EB05 with a blank D2.
  EXPECT_EQ(records.value(QStringLiteral("BV05")), PairRecord(QStringLiteral("BV05"), QStringLiteral(" 45"), upper.left(20)));
  EXPECT_EQ(records.value(QStringLiteral("EB05")), PairRecord(QStringLiteral("EB05"), QString(), upper.mid(20)));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  // The term has no run of two or more blanks, so its list line shows all forty characters
  // unchanged.
  EXPECT_EQ(ListText().value(3), QStringLiteral("5 45 ") + upper);
  EXPECT_EQ(CodeItems().value(3), QStringLiteral("5  45"));
  // 0 from another handle means the window holds no lock on the record after "&OK".
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("BV05")), 0);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EB05")), 0);

  // Opened again: both halves in the text field, the days in theirs.
  seams->clock.Set(QDateTime(QDate(2022, 10, 18), QTime(8, 0, 0)));
  // The clock now reads 2022-10-18, so the date on the screen and the date written on the update
  // can be told apart. LblDatum still shows the stored 20221017.
  TypeIntoFocus(QStringLiteral("5"));
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->SecondRecordMode, 2);
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("5  45"));
  EXPECT_EQ(window->LblDatum->text(), kPairToday);
  EXPECT_EQ(window->TxtKlar->text(), upper);
  EXPECT_TRUE(window->TxtKlar->isEnabled());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtKtid"));
  // PreviousText holds the days as the field had them on opening.
  EXPECT_EQ(window->PreviousText, QStringLiteral(" 45"));
  // Only an existing term starts the edit time-out.
  EXPECT_TRUE(window->TidVisa->isActive());
  // The other handle gets 84 while this window holds EB05, and 0 once the window lets it go.
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EB05")), 84);

  // Only the days change; the text passes its field untouched.
  TypeIntoFocus(QStringLiteral("60"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtKlar"));
  EXPECT_EQ(window->TxtKlar->text(), upper);
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  // The status names UPPDATERA for an existing term, where a new one gets NYSKAPA.
  EXPECT_EQ(Status(), QStringLiteral("Tryck [OK] för UPPDATERA aktuell BRQ-post!"));
  Click(window->CmdKlar);
  records = ExportedRecords();
  const QString tomorrow = QStringLiteral("20221018");
  EXPECT_EQ(records.value(QStringLiteral("BV05")),
            PairRecord(QStringLiteral("BV05"), QStringLiteral(" 60"), upper.left(20), QStringLiteral("BJÖR"), tomorrow));
  // EB05's text is unchanged, yet it is rewritten with the new signature date, because "&OK"
  // writes the two records together.
  EXPECT_EQ(records.value(QStringLiteral("EB05")),
            PairRecord(QStringLiteral("EB05"), QString(), upper.mid(20), QStringLiteral("BJÖR"), tomorrow));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("BV05")), 0);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EB05")), 0);
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

// "&Bort" asks first. On Nej, everything stays as it was. On Ja, only the first record goes. A
// later new term under the same code then finds the old second record and updates it, rather than
// inserting one.
TEST_F(PairWindowTest, DeleteOnJaTakesTheFirstRecordOnlyAndTheCodeCreatedAgainUpdatesTheSecond) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0400")));
  TypeIntoFocus(QStringLiteral("0"));
  TypeIntoFocus(QStringLiteral("2"));
  ASSERT_EQ(window->RecordMode, 2);
  // The field holds both halves padded to forty places: 20 characters from BV02 and "DAGAR NETTO"
  // plus 9 blanks from EB02.
  EXPECT_EQ(window->TxtKlar->text(), QStringLiteral("DAGAR 2% RABATT, 30 DAGAR NETTO") + Blanks(9));

  // Nej: nothing deleted, the term still open and locked.
  seams->boxes.Then(QStringLiteral("CmdNej"));
  // The queued answer CmdNej closes the question box this click raises.
  Click(window->CmdBort);
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen.at(0).text, QStringLiteral("Skall DATA-posten '2' tas BORT från BARQVIST-registret?"));
  EXPECT_TRUE(ExportedRecords().contains(QStringLiteral("BV02")));
  // After Nej, the term stays open at "&OK", still in mode 2 and still holding EB02's lock.
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EB02")), 84);

  // Ja: the first record goes, the second stays.
  seams->boxes.Then(QStringLiteral("CmdJa"));
  // This time the box gets CmdJa.
  Click(window->CmdBort);
  QMap<QString, QString> records = ExportedRecords();
  EXPECT_FALSE(records.contains(QStringLiteral("BV02")));
  // EB02 still has its demo date, so the delete did not rewrite it.
  EXPECT_EQ(records.value(QStringLiteral("EB02")),
            PairRecord(QStringLiteral("EB02"), QString(), QStringLiteral("DAGAR NETTO"), QStringLiteral("BJÖR"), kDemoDate));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  // The list now has two lines and EB02's lock is released.
  EXPECT_EQ(ListText().size(), 2);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EB02")), 0);

  // The code created again: the old second half starts the text field, and
  // "&OK" inserts the first record and updates the second.
  TypeIntoFocus(QStringLiteral("2"));
  // The first record is new but the second exists, so the text field starts with the old second
  // half, padded to 20.
  ASSERT_EQ(window->RecordMode, 1);
  EXPECT_EQ(window->SecondRecordMode, 2);
  EXPECT_EQ(window->TxtKlar->text(), QStringLiteral("DAGAR NETTO") + Blanks(9));
  TypeIntoFocus(QStringLiteral("15"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtKlar"));
  EXPECT_EQ(window->TxtKlar->text(), QStringLiteral("DAGAR NETTO"));  // trailing blanks gone while it is edited
  // "DAGAR NETTO" (11) + "  kontant" (9) is exactly 20 characters. That fills BV02's text and
  // leaves the second half, and so EB02's text, empty.
  TypeIntoFocus(QStringLiteral("  kontant"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  records = ExportedRecords();
  EXPECT_EQ(records.value(QStringLiteral("BV02")),
            PairRecord(QStringLiteral("BV02"), QStringLiteral(" 15"), QStringLiteral("DAGAR NETTO  KONTANT")));
  EXPECT_EQ(records.value(QStringLiteral("EB02")), PairRecord(QStringLiteral("EB02"), QString(), QString()));
  // The only two boxes are the two delete questions.
  EXPECT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// An insert can be refused because another program wrote the same code after the term was opened.
// The second record is then not written either, and neither record is left locked.
TEST_F(PairWindowTest, AFirstRecordRefusedLeavesTheSecondUnwrittenAndNoLock) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0400")));
  TypeIntoFocus(QStringLiteral("0"));
  TypeIntoFocus(QStringLiteral("6"));
  ASSERT_EQ(window->RecordMode, 1);
  TypeIntoFocus(QStringLiteral("7"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtKtid->text(), QStringLiteral("  7"));
  // This text is 28 characters, fewer than forty, so Enter is needed to reach "&OK".
  TypeIntoFocus(QStringLiteral("kontant inom sju dagar netto"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));

  // Meanwhile another program writes the code's two records.
  const QString theirs = PairRecord(QStringLiteral("BV06"), QStringLiteral("  9"), QStringLiteral("ANNAN"),
                                    QStringLiteral("ANNA"), QStringLiteral("20200101"));
  const QString theirSecond = PairRecord(QStringLiteral("EB06"), QString(), QStringLiteral("TEXT"),
                                         QStringLiteral("ANNA"), QStringLiteral("20200101"));
  // Both records are written by the other program after this window found the code absent, so the
  // window is still in insert mode for both.
  ASSERT_TRUE(ImportRecords({theirs, theirSecond}));
  // The refusal message is closed with CmdExit.
  seams->boxes.Then(QStringLiteral("CmdExit"));
  Click(window->CmdKlar);

  // The insert is refused with the record layer's message; the two records
  // go together, so nothing of this window's is written: the second record
  // is still the other program's.
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.contains(QStringLiteral("BV06"))) << BoxLog();
  const QMap<QString, QString> records = ExportedRecords();
  // Both records are byte for byte the other program's: signature ANNA and date 20200101.
  EXPECT_EQ(records.value(QStringLiteral("BV06")), theirs);
  EXPECT_EQ(records.value(QStringLiteral("EB06")), theirSecond);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  // After the refusal, the window is back in the list and holds nothing.
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("BV06")), 0);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EB06")), 0);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// "&OK" can be reached by its mnemonic straight from the days field, so the text field is never
// left through Enter. The second record is still written from the second half only.
TEST_F(PairWindowTest, TermConfirmedFromTheDaysNeverPutsItsFirstHalfIntoTheSecondRecord) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0400")));
  TypeIntoFocus(QStringLiteral("0"));
  // Written by another program after the list was filled, without its
  // second record: the text field holds only the first half.
  ASSERT_TRUE(ImportRecords({PairRecord(QStringLiteral("BV09"), QStringLiteral(" 14"), QStringLiteral("DAGAR NETTO"),
                                        QStringLiteral("ANNA"), kDemoDate)}));
  // BV09 exists but EB09 does not, so the first mode is 2 and the second is 1. The text field
  // shows only BV09's twenty places.
  TypeIntoFocus(QStringLiteral("9"));
  ASSERT_EQ(window->RecordMode, 2);
  ASSERT_EQ(window->SecondRecordMode, 1);
  EXPECT_EQ(window->TxtKlar->text(), QStringLiteral("DAGAR NETTO") + Blanks(9));
  // New days, confirmed at once by the button's mnemonic Alt+O.
  TypeIntoFocus(QStringLiteral("21"));
  // Alt+O clicks "&OK" while the days field still has the focus. The text field is never entered
  // or trimmed.
  EXPECT_EQ(PressMnemonic(QApplication::focusWidget(), Qt::Key_O, window->CmdKlar), Mnemonic::Clicked);
  const QMap<QString, QString> records = ExportedRecords();
  EXPECT_EQ(records.value(QStringLiteral("BV09")),
            PairRecord(QStringLiteral("BV09"), QStringLiteral(" 21"), QStringLiteral("DAGAR NETTO")));
  // EB09 is created with an empty text, not with a copy of "DAGAR NETTO".
  EXPECT_EQ(records.value(QStringLiteral("EB09")), PairRecord(QStringLiteral("EB09"), QString(), QString()));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

// A first record without its second is warned about while the list is filled. The list then writes
// a record holding only the key, so the next filling finds a complete pair.
TEST_F(PairWindowTest, MissingSecondRecordIsReportedCreatedByTheListAndShownFromTheNextFilling) {
  ASSERT_TRUE(ImportRecords(
      {PairRecord(QStringLiteral("BV03"), QStringLiteral(" 20"), QStringLiteral("DAGAR"), QStringLiteral("ANNA"), kDemoDate)}));
  ASSERT_TRUE(Start(QStringLiteral("BRQV0400")));
  // CmdExit closes the warning that the filling raises.
  seams->boxes.Then(QStringLiteral("CmdExit"));
  TypeIntoFocus(QStringLiteral("0"));

  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).kind, KindWarning);
  // The warning names the code and the second table's prefix with language 0, "EB0".
  EXPECT_TRUE(seams->boxes.seen.at(0).text.startsWith(QStringLiteral("Angiven BARQVIST-kod '3' för 'EB0' finns EJ")))
      << BoxLog();
  // The created EB03 is its key padded with blanks to 51 places.
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("EB03")), KeyOnlyRecord(QStringLiteral("EB03")));
  // The term is left out of this filling; the code list offers it.
  EXPECT_EQ(ListText().size(), 3);
  // The code list takes code 3 even though the entry list skipped it. That is why LblIndex counts
  // four here while the list shows three lines.
  EXPECT_EQ(CodeItems().value(3), QStringLiteral("3  20"));
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("4"));

  // The next filling shows it, with an empty second half, and asks nothing.
  Click(window->CmdBryt);
  // "&AvBryt" from the list returns to the language field. Typing the language again refills the
  // list.
  ASSERT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  TypeIntoFocus(QStringLiteral("0"));
  // "DAGAR" leaves 15 blanks in BV03's text, and EB03 adds 20 more. 35 blanks halved and rounded
  // up gives 18.
  EXPECT_EQ(ListText().value(3), QStringLiteral("3 20 DAGAR") + Blanks(18));
  // Still one box: EB03 now exists, so nothing is reported again.
  EXPECT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// A new code whose second record already exists locks that second record. "&AvBryt" must release
// it and must write nothing, whichever field the code was typed into.
TEST_F(PairWindowTest, AvBrytOnANewCodeWhoseSecondRecordExistsLeavesNoLock) {
  ASSERT_TRUE(ImportRecords({PairRecord(QStringLiteral("EB08"), QString(), QStringLiteral("GAMMAL TEXT"),
                                        QStringLiteral("ANNA"), kDemoDate)}));
  ASSERT_TRUE(Start(QStringLiteral("BRQV0400")));
  TypeIntoFocus(QStringLiteral("0"));

  // Typed into the code field: "&AvBryt" leads back to the language.
  PressIntoFocus(Qt::Key_Tab);
  // Tab from the list leads to the code field, where a code is typed rather than picked.
  ASSERT_EQ(FocusName(), QStringLiteral("TxtData"));
  EXPECT_EQ(Status(), QStringLiteral("Ange BETALKOD för NYSKAPA eller ÄNDRA avsedd DATABAS-post!"));
  TypeIntoFocus(QStringLiteral("8"));
  // BV08 is absent and EB08 is present, so the text field is filled from EB08.
  ASSERT_EQ(window->RecordMode, 1);
  ASSERT_EQ(window->SecondRecordMode, 2);
  EXPECT_EQ(window->TxtKlar->text(), QStringLiteral("GAMMAL TEXT") + Blanks(9));
  EXPECT_FALSE(window->TidVisa->isActive());  // a new term runs no time-out
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EB08")), 84);
  // A code typed into the code field returns "&AvBryt" to the language field.
  Click(window->CmdBryt);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EB08")), 0);

  // Typed into the list: back to the list.
  TypeIntoFocus(QStringLiteral("0"));
  // This time the code is typed while the list has the focus, so "&AvBryt" returns to the list.
  TypeIntoFocus(QStringLiteral("8"));
  ASSERT_EQ(window->SecondRecordMode, 2);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EB08")), 84);
  Click(window->CmdBryt);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EB08")), 0);
  // Neither cancel wrote the first record.
  EXPECT_FALSE(ExportedRecords().contains(QStringLiteral("BV08")));
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

// The edit time-out is driven by calling the tick handler directly, one call per second. After 241
// calls the shown count is 0 but the term is still held. The next call releases both records and
// returns to the list.
TEST_F(PairWindowTest, EditTimeOutReleasesAnIdleTermOnItsTwoHundredFortySecondTick) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0400")));
  TypeIntoFocus(QStringLiteral("0"));
  TypeIntoFocus(QStringLiteral("1"));
  ASSERT_EQ(window->RecordMode, 2);
  ASSERT_TRUE(window->TidVisa->isActive());
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EB01")), 84);

  for (int i = 0; i < 241; ++i) window->TidVisa_Timer();
  EXPECT_EQ(window->LblTiden->text(), QStringLiteral("0"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EB01")), 84);
  EXPECT_TRUE(window->CmdBort->isEnabled());
  // The 242nd tick stops the timer, releases BV01 and EB01, disables "&Bort" and re-enables the
  // list.
  window->TidVisa_Timer();
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EB01")), 0);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("BV01")), 0);
  EXPECT_FALSE(window->TidVisa->isActive());
  EXPECT_FALSE(window->CmdBort->isEnabled());
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(ListText().size(), 3);
  EXPECT_TRUE(window->RichBox->isEnabled());
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

// In language 0, a term whose text is left empty gets the default text. In language 1, an empty
// text is not accepted: "&OK" returns the focus to the text field.
TEST_F(PairWindowTest, LanguageZeroGivesAnEmptyTextItsDefaultAndOtherLanguagesRefuseABlankText) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0400")));
  TypeIntoFocus(QStringLiteral("0"));
  TypeIntoFocus(QStringLiteral("4"));
  // A letter in the days is refused and taken away.
  seams->boxes.Then(QStringLiteral("OK"));
  // The letter in "3a" raises one box, answered with OK. The letter is removed and "3" is left,
  // and the "0" typed next makes the days 30.
  TypeIntoFocus(QStringLiteral("3a"));
  EXPECT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(window->TxtKtid->text(), QStringLiteral("3"));
  TypeIntoFocus(QStringLiteral("0"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtKlar"));
  PressIntoFocus(Qt::Key_Return);
  // The default "DAGAR NETTO" (11) is padded with 29 blanks to the field's forty places.
  EXPECT_EQ(window->TxtKlar->text(), QStringLiteral("DAGAR NETTO") + Blanks(29));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  // The first "&AvBryt" returns to the list, because the code was picked there.
  Click(window->CmdBryt);

  Click(window->CmdBryt);  // from the list back to the language
  ASSERT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  TypeIntoFocus(QStringLiteral("1"));
  // Language 1 has no entries, so the list is skipped and the focus goes straight to the code
  // field.
  EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));  // no terms in language 1
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("0"));
  EXPECT_TRUE(ListText().isEmpty());
  TypeIntoFocus(QStringLiteral("4"));
  PressIntoFocus(Qt::Key_Return);
  PressIntoFocus(Qt::Key_Return);
  // "&OK" sent the focus back to the text, which shows nothing to keep.
  EXPECT_EQ(FocusName(), QStringLiteral("TxtKlar"));
  // The text is still empty and PreviousText is empty too, so there is nothing to restore.
  EXPECT_EQ(window->TxtKlar->text(), QString());
  EXPECT_EQ(window->PreviousText, QString());
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// A new title record in a language that has no entries yet.
struct TitleCase {
  // Program whose title record is created.
  const char* program;
  // Expected key of the first record: prefix, language 1 and code 0.
  const char* firstKey;
  const char* secondKey;
  // Expected D2 of the first record.
  const char* d2;
  // Default text that the first record gets.
  const char16_t* firstText;
};
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.program; }

class PairTitleTest : public PairFixture, public ::testing::WithParamInterface<TitleCase> {};

// Code 0 in a language without entries is the title record. It goes straight to "&OK" and is
// written with the program's default text and days, together with an empty second record.
TEST_P(PairTitleTest, NewTitleRecordGetsItsDefaultsAndBothRecordsAreWritten) {
  const TitleCase& c = GetParam();
  ASSERT_TRUE(Start(QString::fromLatin1(c.program)));
  TypeIntoFocus(QStringLiteral("1"));
  ASSERT_EQ(FocusName(), QStringLiteral("TxtData"));
  TypeIntoFocus(QStringLiteral("0"));
  // No field is passed through for the title record; the focus lands directly on "&OK".
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  const QMap<QString, QString> records = ExportedRecords();
  const QString first = QString::fromLatin1(c.firstKey), second = QString::fromLatin1(c.secondKey);
  EXPECT_EQ(records.value(first), PairRecord(first, QString::fromLatin1(c.d2), QString::fromUtf16(c.firstText)));
  // The second record is written with its key, signature and date, and a blank text.
  EXPECT_EQ(records.value(second), PairRecord(second, QString(), QString()));
  EXPECT_EQ(ListText().size(), 1);
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

// For BRQV0400, language 1 and code 0 give "BV" + "1" + "0" = BV10. The terms' days default to 0
// ("  0"); the requirements have no days.
const TitleCase kTitles[] = {
    {"BRQV0400", "BV10", "EB10", "  0", u"KONTANT BETALNING"},
    {"BRQV0800", "G110", "G210", "", u"GODSLEVERANSKRAV"},
};
INSTANTIATE_TEST_SUITE_P(Programs, PairTitleTest, ::testing::ValuesIn(kTitles),
                         [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.program); });

// Requirements keep row 1 in the first record and row 2 in the second. A list line shows both rows
// in a 45-wide field followed by the line's running number. A code whose second row is missing is
// left out, and its second record is created.
TEST_F(PairWindowTest, RequirementsListBothRowsNumberedAndSkipOneWhoseSecondRowIsMissing) {
  // G103 has no G203, while G104 and G204 form a complete pair.
  ASSERT_TRUE(ImportRecords({PairRecord(QStringLiteral("G103"), QString(), QStringLiteral("ENBART RAD 1")),
                             PairRecord(QStringLiteral("G104"), QString(), QStringLiteral("PLASTAT")),
                             PairRecord(QStringLiteral("G204"), QString(), QStringLiteral("MÄRKT"))}));
  ASSERT_TRUE(Start(QStringLiteral("BRQV0800")));
  EXPECT_EQ(window->BrqData->text(), QStringLiteral("G1 G2"));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  TypeIntoFocus(QStringLiteral("0"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.startsWith(QStringLiteral("Angiven BARQVIST-kod '3' för 'G20' finns EJ")))
      << BoxLog();
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("G203")), KeyOnlyRecord(QStringLiteral("G203")));
  EXPECT_EQ(Status(), QStringLiteral("Välj GODSKRAV med [UPP]/[NER] och [ENTER] accepterar!"));
  // The last three places count the lines shown, not the codes. Code 4 is the third line and gets
  // "  3".
  EXPECT_EQ(ListText(), (QStringList{QStringLiteral("0 ") + FixText(QStringLiteral("GODSLEVERANSKRAV"), 45) + QStringLiteral("  1"),
                                     QStringLiteral("1 ") + FixText(QStringLiteral("TÄCKT TRANSPORT   VÄDERSKYDDAT"), 45) +
                                         QStringLiteral("  2"),
                                     QStringLiteral("4 ") + FixText(QStringLiteral("PLASTAT       MÄRKT"), 45) + QStringLiteral("  3")}));
  // The requirements carry no days, so each code item is the bare code. Code 3 is offered although
  // its line was skipped.
  EXPECT_EQ(CodeItems(), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}));

  // A new requirement, row by row.
  TypeIntoFocus(QStringLiteral("5"));
  ASSERT_EQ(window->RecordMode, 1);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtRad1"));
  EXPECT_EQ(Status(), QStringLiteral("Ange TEXT eller [ENTER] för '5' gällande GODS-krav!"));
  EXPECT_FALSE(window->TxtRad2->isEnabled());
  TypeIntoFocus(QStringLiteral("torrt förvarat"));
  PressIntoFocus(Qt::Key_Return);
  // Enter uppercases row 1 and pads it to its twenty places.
  EXPECT_EQ(window->TxtRad1->text(), QStringLiteral("TORRT FÖRVARAT      "));
  ASSERT_EQ(FocusName(), QStringLiteral("TxtRad2"));
  TypeIntoFocus(QStringLiteral("under tak"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  QMap<QString, QString> records = ExportedRecords();
  EXPECT_EQ(records.value(QStringLiteral("G105")), PairRecord(QStringLiteral("G105"), QString(), QStringLiteral("TORRT FÖRVARAT")));
  EXPECT_EQ(records.value(QStringLiteral("G205")), PairRecord(QStringLiteral("G205"), QString(), QStringLiteral("UNDER TAK")));
  const QStringList lines = ListText();
  ASSERT_EQ(lines.size(), 5);
  // G203 now exists with only its key, so code 3 has a line, and every number after it moves up
  // one.
  EXPECT_EQ(lines.at(2), QStringLiteral("3 ") + FixText(QStringLiteral("ENBART RAD 1"), 45) + QStringLiteral("  3"));
  EXPECT_EQ(lines.at(4), QStringLiteral("5 ") + FixText(QStringLiteral("TORRT FÖRVARAT    UNDER TAK"), 45) + QStringLiteral("  5"));

  // Opened again: both rows back; an emptied row 1 keeps its text.
  TypeIntoFocus(QStringLiteral("5"));
  ASSERT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->SecondRecordMode, 2);
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("5"));
  EXPECT_EQ(window->TxtRad2->text(), QStringLiteral("UNDER TAK           "));
  // PreviousText holds row 1 as it was opened.
  EXPECT_EQ(window->PreviousText, QStringLiteral("TORRT FÖRVARAT      "));
  // Enter on row 1 without typing keeps the stored text, as G105 shows after "&OK".
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtRad2"));
  TypeIntoFocus(QStringLiteral("och torrt"));
  PressIntoFocus(Qt::Key_Return);
  Click(window->CmdKlar);
  records = ExportedRecords();
  EXPECT_EQ(records.value(QStringLiteral("G105")), PairRecord(QStringLiteral("G105"), QString(), QStringLiteral("TORRT FÖRVARAT")));
  EXPECT_EQ(records.value(QStringLiteral("G205")), PairRecord(QStringLiteral("G205"), QString(), QStringLiteral("OCH TORRT")));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("G105")), 0);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("G205")), 0);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// With the help flag "N", the terms window hides its help note, while the requirements window
// keeps it shown but disabled.
TEST_F(PairWindowTest, HelpNoteOfTheTermsIsHiddenAndOfTheRequirementsGreyedWhenHelpIsOff) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0400"), QStringLiteral("N")));
  EXPECT_TRUE(window->HlpText1->isHidden());
  // The first window is destroyed before the second program starts in the same fixture.
  window.reset();
  ASSERT_TRUE(Start(QStringLiteral("BRQV0800"), QStringLiteral("N")));
  EXPECT_FALSE(window->HlpText1->isHidden());
  EXPECT_FALSE(window->HlpText1->isEnabled());
}

// Each program is started by an external screenshot tool from the installation tree. A zero exit
// code and a loadable image show that the program started there.
TEST_F(PairWindowTest, BothProgramsStartFromTheInstallationTree) {
  for (const QString& program : {QStringLiteral("BRQV0400"), QStringLiteral("BRQV0800")}) {
    SCOPED_TRACE(program.toStdString());
    const QString out = tree.filePath(program + QStringLiteral(".png"));
    ASSERT_EQ(RunTool(QStringLiteral("screenshot"), {tree.path(), program, out}), 0);
    EXPECT_FALSE(QImage(out).isNull());
  }
}

}  // namespace
}  // namespace brq::test
