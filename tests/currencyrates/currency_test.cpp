// The currency-rate register as a user works it: the grid of every country,
// a new country typed in and a rate changed through the field chain, the
// Swedish defaults, the rounding examples, "&Kurser" and "&Valuta", and the
// window's layout.
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

#include "sub/progload.h"
#include "tests/currencyrates/currency_fixture.h"
#include "tests/support/layoutcheck.h"
#include "tests/support/mnemonic.h"

namespace brq::test {
namespace {

using CurrencyWindowTest = CurrencyFixture;

TEST_F(CurrencyWindowTest, GridListsEveryCountryAndFollowsANewCountryAndAChangedRate) {
  ASSERT_TRUE(Start()) << BoxLog();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("BRQV0100 · BJÖR · 2022-10-16"));
  EXPECT_EQ(window->BrqData->text(), QStringLiteral("VK"));
  EXPECT_EQ(window->LblGval->text(), QStringLiteral("SE"));
  EXPECT_EQ(window->LblSprak->text(), QStringLiteral("5"));
  EXPECT_EQ(window->LblXfile->text(), QStringLiteral("D:\\BRQDAT \\BRQ\\BRQ-DATA.BTR"));
  EXPECT_EQ(FocusName(), QStringLiteral("GridBox"));
  EXPECT_EQ(Status(), QStringLiteral("Markera RADEN för ÄNDRING av VISADE uppgifter!"));

  // Every currency record but VK00, in key order, each field in its column.
  QStringList expected;
  for (const QString& key : ExportedRecords().keys())
    if (key.startsWith(QLatin1String("VK")) && key != QLatin1String("VK00")) expected << key.mid(2);
  EXPECT_EQ(GridCodes(), expected);
  EXPECT_EQ(window->LblIndex->text(), QString::number(expected.size()));
  EXPECT_EQ(window->GridBox->Rows(), 19);
  const int de = GridRowOf(QStringLiteral("DE"));
  ASSERT_GT(de, 0);
  const QStringList deCells = {"DE", "11.4520", "EUR", "2", "J", FixText("TYSKLAND", 20), "DE", "2", "20221016"};
  for (int c = 1; c <= 9; ++c) EXPECT_EQ(window->GridBox->Text(de, c), deCells.at(c - 1)) << c;
  EXPECT_EQ(window->GridBox->BackColour(de, 1), colour::LightYellow);
  EXPECT_EQ(window->GridBox->ForeColour(de, 1), colour::Navy);
  EXPECT_EQ(window->GridBox->BackColour(de, 2), colour::White);

  // A new country: its code typed after "&Nytt", then the chain of fields.
  Click(window->CmdNytt);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));
  EXPECT_EQ(Status(), QStringLiteral("Ange KOD för NYSKAPA eller ÄNDRA avsedd DATABAS-post!"));
  TypeIntoFocus(QStringLiteral("d1"));  // a digit empties the field
  EXPECT_EQ(window->TxtData->text(), QString());
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  TypeIntoFocus(QStringLiteral("dk"));
  EXPECT_EQ(window->TxtData->text(), QStringLiteral("DK"));
  EXPECT_EQ(window->RecordMode, 1);
  EXPECT_FALSE(window->GridBox->isEnabled());
  EXPECT_FALSE(window->CmdExit->isEnabled());
  EXPECT_FALSE(window->CmdProg->isEnabled());
  EXPECT_FALSE(window->CmdBort->isEnabled());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtKurs"));
  EXPECT_EQ(Status(), QStringLiteral("Ange KURSEN eller [ENTER] för 'DK' gällande LANDS-kod!"));
  TypeIntoFocus(QStringLiteral("1,44"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtKurs->text(), QStringLiteral(" 1.4400"));
  EXPECT_EQ(Status(), QStringLiteral("Ange VALUTAN med 3 bokstäver 'DK' gällande LANDS-kod!"));
  TypeIntoFocus(QStringLiteral("dk4"));  // the digit is dropped, the letters kept
  EXPECT_EQ(window->TxtVkod->text(), QStringLiteral("dk"));
  EXPECT_EQ(seams->boxes.seen.size(), 2u);
  TypeIntoFocus(QStringLiteral("k"));
  EXPECT_EQ(window->TxtVkod->text(), QStringLiteral("DKK"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  EXPECT_EQ(Status(), QStringLiteral("Ange SPRÅK-kod [0] - [5] för 'DK' gällande LANDS-kod!"));
  TypeIntoFocus(QStringLiteral("1"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtEkod"));
  TypeIntoFocus(QStringLiteral("n"));
  EXPECT_EQ(window->TxtEkod->text(), QStringLiteral("N"));
  EXPECT_EQ(BackColourOf(window->TxtEkod), 0xC0u);  // red for N
  EXPECT_EQ(FocusName(), QStringLiteral("TxtLand"));
  TypeIntoFocus(QStringLiteral("danmark"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtLand->text(), FixText(QStringLiteral("DANMARK"), 20));
  EXPECT_EQ(window->TxtLkod->text(), QStringLiteral("DK"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtAkod"));
  TypeIntoFocus(QStringLiteral("2"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [OK] för NYSKAPA aktuell BRQ-post!"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("VKDK")),
            CurrencyRecord("DK", " 1.4400", "DKK", "1N", "DANMARK", "2", "DK"));
  // The grid is read again, with the new country in its place.
  EXPECT_EQ(FocusName(), QStringLiteral("GridBox"));
  expected << QStringLiteral("DK");
  expected.sort();
  EXPECT_EQ(GridCodes(), expected);
  EXPECT_EQ(window->GridBox->Text(GridRowOf(QStringLiteral("DK")), 2), QStringLiteral(" 1.4400"));

  // A rate changed: the country opened from its grid cell, locked.
  seams->clock.Set(QDateTime(QDate(2022, 10, 18), QTime(8, 0, 0)));
  ClickCell(GridRowOf(QStringLiteral("GB")), 1);
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->TxtData->text(), QStringLiteral("GB"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("VKGB")), 84);
  EXPECT_EQ(window->LblDatum->text(), QStringLiteral("20221016"));
  EXPECT_TRUE(window->CmdBort->isEnabled());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtKurs"));
  TypeIntoFocus(QStringLiteral("13.5"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtKurs->text(), QStringLiteral("13.5000"));
  for (int i = 0; i < 4; ++i) PressIntoFocus(Qt::Key_Return);  // currency, language, EU flag, name kept
  EXPECT_EQ(FocusName(), QStringLiteral("TxtAkod"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [OK] för UPPDATERA aktuell BRQ-post!"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("VKGB")),
            CurrencyRecord("GB", "13.5000", "GBP", "1N", "STORBRITANNIEN", "2", "GB", "BJÖR", "20221018"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("VKGB")), 0);
  EXPECT_EQ(window->GridBox->Text(GridRowOf(QStringLiteral("GB")), 2), QStringLiteral("13.5000"));
  EXPECT_EQ(window->GridBox->Text(GridRowOf(QStringLiteral("GB")), 9), QStringLiteral("20221018"));
  EXPECT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
}

// A decimal comma typed between the digits of a rate: the point takes its
// place and the caret stays after it, so that the next digit goes there.
TEST_F(CurrencyWindowTest, ACommaTypedInsideTheRateBecomesThePointWhereItStands) {
  ASSERT_TRUE(Start()) << BoxLog();
  ClickCell(GridRowOf(QStringLiteral("GB")), 1);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtKurs"));
  TypeIntoFocus(QStringLiteral("15"));
  PressIntoFocus(Qt::Key_Left);
  TypeIntoFocus(QStringLiteral(",0"));
  EXPECT_EQ(window->TxtKurs->text(), QStringLiteral("1.05"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtKurs->text(), QStringLiteral(" 1.0500"));
  EXPECT_EQ(seams->boxes.unexpected, 0) << BoxLog();
}

TEST_F(CurrencyWindowTest, ARateOfZeroOrABlankCurrencyIsNotWritten) {
  ASSERT_TRUE(Start());
  OpenByCode(QStringLiteral("IS"));
  ASSERT_EQ(window->RecordMode, 1);
  TypeIntoFocus(QStringLiteral("0"));
  PressIntoFocus(Qt::Key_Return);
  // A rate of zero keeps the field, which asks again.
  EXPECT_EQ(FocusName(), QStringLiteral("TxtKurs"));
  EXPECT_EQ(window->TxtKurs->text(), QString());
  EXPECT_EQ(window->PreviousText, QStringLiteral(" 0.0000"));
  TypeIntoFocus(QStringLiteral("15.2"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtVkod"));
  PressIntoFocus(Qt::Key_Return);  // no currency: the field keeps the focus
  EXPECT_EQ(FocusName(), QStringLiteral("TxtVkod"));
  Click(window->CmdBryt);
  EXPECT_FALSE(ExportedRecords().contains(QStringLiteral("VKIS")));
  EXPECT_EQ(FocusName(), QStringLiteral("GridBox"));
}

TEST_F(CurrencyWindowTest, SwedenTakesItsFixedValuesAndOnlyTheDecimalsAreTyped) {
  ASSERT_TRUE(Start());
  ClickCell(GridRowOf(QStringLiteral("SE")), 1);
  ASSERT_EQ(window->RecordMode, 2);
  // Rate, currency, language, EU flag, name and country code are set and
  // passed: the decimals are the first field to type.
  EXPECT_EQ(FocusName(), QStringLiteral("TxtAkod"));
  EXPECT_EQ(window->TxtKurs->text(), QStringLiteral(" 1.0000"));
  EXPECT_EQ(window->TxtVkod->text(), QStringLiteral("SEK"));
  EXPECT_EQ(window->TxtSkod->text(), QStringLiteral("0"));
  EXPECT_EQ(window->TxtEkod->text(), QStringLiteral("J"));
  EXPECT_EQ(window->TxtLand->text(), FixText(QStringLiteral("SVERIGE"), 20));
  EXPECT_EQ(window->TxtLkod->text(), QStringLiteral("SE"));
  TypeIntoFocus(QStringLiteral("0"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("VKSE")), CurrencyRecord("SE", " 1.0000", "SEK", "0J", "SVERIGE", "0", "SE"));
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

TEST_F(CurrencyWindowTest, NewSwedenShowsTheDefaultRecordWithOkFocused) {
  ASSERT_EQ(ReplaceRecordElsewhere(QStringLiteral("VKSE"), QString()), 0);
  ASSERT_TRUE(Start());
  OpenByCode(QStringLiteral("se"));
  EXPECT_EQ(window->RecordMode, 1);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(window->LblRunda[0]->text(), QStringLiteral("1.78"));
  EXPECT_EQ(window->LblDatum->text(), kToday);
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("VKSE")), CurrencyRecord("SE", " 1.0000", "SEK", "0J", "SVERIGE", "2", "SV"));
}

TEST_F(CurrencyWindowTest, RoundingExamplesFollowTheDecimals) {
  ASSERT_TRUE(Start());
  struct Case {
    const char* decimals;
    const char* first;
    const char* second;
  };
  const Case cases[] = {{"0", "2.00", "2.00"}, {"1", "1.80", "2.40"}, {"2", "1.78", "2.43"}};
  ClickCell(GridRowOf(QStringLiteral("NO")), 1);
  ASSERT_EQ(window->RecordMode, 2);
  // Opened with its stored decimals (2).
  EXPECT_EQ(window->LblVarde[0]->text(), QStringLiteral("1.78"));
  EXPECT_EQ(window->LblVarde[1]->text(), QStringLiteral("2.43"));
  EXPECT_EQ(window->LblRunda[0]->text(), QStringLiteral("1.78"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decimals);
    QTest::mouseClick(window->TxtAkod, Qt::LeftButton);
    ASSERT_EQ(FocusName(), QStringLiteral("TxtAkod"));
    EXPECT_EQ(Status(), QStringLiteral("Ange ANTAL gällande DECIMALER för AVRUNDNING av TOTAL-belopp!"));
    TypeIntoFocus(QLatin1String(c.decimals));
    EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
    EXPECT_EQ(window->LblRunda[0]->text(), QLatin1String(c.first));
    EXPECT_EQ(window->LblRunda[1]->text(), QLatin1String(c.second));
  }
  // Three decimals are refused: the field is emptied and "&OK" taken away.
  QTest::mouseClick(window->TxtAkod, Qt::LeftButton);
  TypeIntoFocus(QStringLiteral("3"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtAkod"));
  EXPECT_EQ(window->TxtAkod->text(), QString());
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  TypeIntoFocus(QStringLiteral("1"));
  EXPECT_TRUE(window->CmdKlar->isEnabled());
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("VKNO")).mid(36, 1), QStringLiteral("1"));
}

TEST_F(CurrencyWindowTest, GridGrowsPastNineteenRowsTintsEveryTenthAndMarksClickedRows) {
  QStringList more;
  for (int i = 0; i < 16; ++i)
    more << CurrencyRecord(QStringLiteral("X") + QChar('A' + i), " 2.0000", "XXX", "0N", "LAND", "2", "XX", "ANNA",
                           "20221016");
  ASSERT_TRUE(ImportRecords(more));
  ASSERT_TRUE(Start());
  EXPECT_EQ(window->GridRowCount, 21);
  EXPECT_EQ(window->GridBox->Rows(), 21);
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("21"));
  for (int row : {10, 20}) {
    EXPECT_EQ(window->GridBox->BackColour(row, 1), colour::LightYellow) << row;
    EXPECT_EQ(window->GridBox->BackColour(row, 5), 0xF4F4F4u) << row;
  }
  EXPECT_EQ(window->GridBox->BackColour(11, 5), colour::White);

  // A click outside the country column marks the row; again unmarks it.
  ClickCell(3, 4);
  for (int c = 2; c <= 9; ++c) EXPECT_EQ(window->GridBox->BackColour(3, c), 0xFEE0DEu) << c;
  EXPECT_EQ(window->GridBox->BackColour(3, 1), colour::LightYellow);
  ClickCell(3, 7);
  EXPECT_EQ(window->GridBox->BackColour(3, 4), colour::White);
  // Rows ending in 0 are not marked.
  ClickCell(10, 4);
  EXPECT_EQ(window->GridBox->BackColour(10, 4), 0xF4F4F4u);
  EXPECT_EQ(window->RecordMode, 0);
  // Typing into a cell changes nothing.
  ClickCell(3, 2);
  const QString rate = window->GridBox->Text(3, 2);
  TypeIntoFocus(QStringLiteral("9"));
  EXPECT_EQ(window->GridBox->Text(3, 2), rate);
  // A click on a country cell opens the country and colours the cell yellow.
  ClickCell(21, 1);
  EXPECT_EQ(window->TxtData->text(), window->GridBox->Text(21, 1));
  EXPECT_EQ(window->GridBox->BackColour(21, 1), colour::Yellow);
  EXPECT_EQ(window->RecordMode, 2);
  Click(window->CmdBryt);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("VK") + window->GridBox->Text(21, 1)), 0);
  // From the keyboard: Enter on a country cell opens it as a click does.
  ASSERT_EQ(FocusName(), QStringLiteral("GridBox"));
  ClickCell(2, 4);
  PressIntoFocus(Qt::Key_Left);
  PressIntoFocus(Qt::Key_Left);
  PressIntoFocus(Qt::Key_Left);
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->TxtData->text(), window->GridBox->Text(2, 1));
  Click(window->CmdBryt);
}

TEST_F(CurrencyWindowTest, KurserOpensTheBankPageAndValutaStartsTheBaseCurrencyProgramBeside) {
  ASSERT_TRUE(Start());
  Click(window->CmdKurs);
  EXPECT_EQ(seams->urls.opened, QStringList{kExchangeRatePage});
  EXPECT_TRUE(kExchangeRatePage.startsWith(QLatin1String("https://")));
  EXPECT_EQ(FocusName(), QStringLiteral("GridBox"));

  // Without BRQV0101 installed the start is refused; this program runs on.
  const QString exe = RealPathOf(QStringLiteral("P:\\VENKPRG\\BRQ\\BRQV0101.EXE"));
  QFile::remove(exe);
  Click(window->CmdProg);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).text,
            QStringLiteral("Program 'P:\\VENKPRG\\BRQ\\BRQV0101.EXE' finns EJ på DISK-enheten!"));
  EXPECT_TRUE(seams->launcher.starts.empty());
  EXPECT_FALSE(QFile::exists(RealPathOf(LinkAreaPath())));
  EXPECT_TRUE(window->CmdProg->isEnabled());

  // Installed, BRQV0101 is started with a link record of its own.
  ASSERT_TRUE(QFile::copy(BuildDir() + QStringLiteral("/bin/standin"), exe));
  Click(window->CmdProg);
  ASSERT_EQ(seams->launcher.starts.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->launcher.starts.at(0).program.endsWith(QLatin1String("/BRQ/BRQV0101.EXE")));
  QFile link(RealPathOf(LinkAreaPath()));
  ASSERT_TRUE(link.open(QIODevice::ReadOnly));
  const QStringList lines = FromCp1252(link.readAll()).split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines.at(0).mid(18, 16), QStringLiteral("BRQV0100BRQV0101"));
  EXPECT_EQ(lines.at(4), QString(8, QLatin1Char(' ')));  // it returns to nobody: it just ends
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(seams->end.ends, 0);
  // Its own return program is kept for its exit.
  EXPECT_EQ(ReturnProgram.trimmed(), QString());
  EXPECT_EQ(window->CmdExit->text(), QStringLiteral("MEN&YN"));
}

TEST_F(CurrencyWindowTest, EveryTextIsShownWholeAndNothingRunsIntoAnotherControl) {
  ASSERT_TRUE(Start());
  ExpectEveryLabelTextWhole(window.get());
  // Every field shows as many characters as it holds.
  for (QLineEdit* f : window->findChildren<QLineEdit*>())
    EXPECT_LE(f->fontMetrics().horizontalAdvance(QString(f->maxLength(), QLatin1Char('W'))) + 8, f->width())
        << f->objectName().toStdString();
  // Every grid cell shows its text whole.
  CurrencyGrid* g = window->GridBox;
  for (int r = 1; r <= window->GridRowCount; ++r)
    for (int c = 1; c <= 9; ++c)
      EXPECT_LE(g->fontMetrics().horizontalAdvance(g->Text(r, c).trimmed()) + 4, g->columnWidth(c - 1)) << r << "," << c;
  const QStringList names = {"Frame1",  "GridBox", "Label9",   "LblSpråk", "LblGval",  "LblDatum", "HlpText1",
                             "LblIndex", "HlpText2", "LblVärde1", "LblRunda2", "Label15", "Label16",  "TxtData",
                             "TxtKurs",  "TxtVkod",  "TxtSkod",  "TxtEkod",  "TxtLand",  "TxtLkod",  "TxtAkod",
                             "HlpText3", "HlpText4", "CmdNytt",  "CmdKurs",  "CmdProg",  "CmdBort",  "CmdKlar",
                             "CmdBryt",  "CmdExit",  "LblXfile", "Mb"};
  QList<QWidget*> placed = NamedControls(window.get(), names, Unplaced::Fail);
  placed.removeIf([](QWidget* w) { return !w->isVisible(); });
  ExpectNoOverlap(placed);
  ExpectInsideWindow(window.get(), placed);
}

TEST_F(CurrencyWindowTest, StoredCountriesWithoutARateOrWithAnUnknownLanguageAreListedAndWarnedAbout) {
  ASSERT_TRUE(ImportRecords({CurrencyRecord("IS", " 0.0000", "ISK", "1N", "ISLAND", "0", "IS"),
                             CurrencyRecord("PL", " 2.3000", "PLN", "9N", "POLEN", "2", "PL")}));
  ASSERT_TRUE(Start());
  const QString language = JoinParagraphs({QStringLiteral("Läst VALUTA-kod 'PL' har EJ tillåten SPRÅK-kod!"),
                                           QStringLiteral("Utför ÄNDRING av FÄLTET för SPRÅK-koden!"),
                                           QStringLiteral("Högsta VÄRDE för SPRÅK-koden:  5")});
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).text,
            JoinParagraphs({QStringLiteral("Läst VALUTA-kod 'IS' har INGEN avsedd KURS registrerad!"),
                            QStringLiteral("Denna KURS måste REGISTRERAS visa DETTA program!")}));
  EXPECT_EQ(seams->boxes.seen.at(1).text, language);
  EXPECT_TRUE(GridCodes().contains(QStringLiteral("IS")));
  EXPECT_TRUE(GridCodes().contains(QStringLiteral("PL")));

  // Opened, the unknown language is asked for again; "&TaBort" stays off.
  ClickCell(GridRowOf(QStringLiteral("PL")), 1);
  ASSERT_EQ(seams->boxes.seen.size(), 3u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(2).text, language);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  EXPECT_EQ(window->TxtSkod->text(), QString());
  EXPECT_FALSE(window->CmdBort->isEnabled());
  TypeIntoFocus(QStringLiteral("9"));  // still too high: refused on leaving
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  EXPECT_FALSE(window->TxtEkod->isEnabled());
  TypeIntoFocus(QStringLiteral("3"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtEkod"));
  for (int i = 0; i < 4 && FocusName() != QLatin1String("CmdKlar"); ++i) PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("VKPL")).mid(14, 2), QStringLiteral("3N"));
  EXPECT_EQ(ForeColourOf(window->TxtSkod), colour::Black);
}

TEST_F(CurrencyWindowTest, TheGridBeginsWithTheCountryCodeColumnAndHasNoRowNumbers) {
  ASSERT_TRUE(Start());
  CurrencyGrid* g = window->GridBox;
  EXPECT_FALSE(g->verticalHeader()->isVisible());
  // "LK" is the first thing inside the grid's frame.
  EXPECT_EQ(g->viewport()->x(), g->frameWidth());
  EXPECT_EQ(g->horizontalHeader()->x(), g->frameWidth());
  EXPECT_EQ(g->columnViewportPosition(0), 0);
  EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("LK"));
  // A click just inside the grid's left edge, on a country's row, opens it.
  const int row = GridRowOf(QStringLiteral("GB"));
  ASSERT_GT(row, 0);
  const QRect cell = g->visualRect(g->model()->index(row - 1, 0));
  QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, cell.center().y()));
  EXPECT_EQ(window->TxtData->text(), QStringLiteral("GB"));
  EXPECT_EQ(window->RecordMode, 2);
}

TEST_F(CurrencyWindowTest, ARecordOpenedWithALanguageAboveTheHighestKeepsOkOffUntilTheChainHasRun) {
  const QString stored = CurrencyRecord("PL", " 2.3000", "PLN", "9N", "POLEN", "2", "PL", "ANNA", "20200101");
  ASSERT_TRUE(ImportRecords({stored}));
  ASSERT_TRUE(Start());
  const size_t seenAtStart = seams->boxes.seen.size();
  ClickCell(GridRowOf(QStringLiteral("PL")), 1);
  ASSERT_EQ(seams->boxes.seen.size(), seenAtStart + 1) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.back().text.startsWith(QStringLiteral("Läst VALUTA-kod 'PL' har EJ tillåten SPRÅK-kod!")));
  ASSERT_EQ(FocusName(), QStringLiteral("TxtSkod"));

  // As the chain leaves a refused language: "&OK" off, the EU field after it off.
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  EXPECT_EQ(BackColourOf(window->CmdKlar), colour::Grey);
  EXPECT_FALSE(window->TxtEkod->isEnabled());
  EXPECT_FALSE(window->CmdBort->isEnabled());
  // A click on "&OK" and its mnemonic write nothing.
  Click(window->CmdKlar);
  EXPECT_EQ(PressMnemonic(QApplication::focusWidget(), Qt::Key_O, window->CmdKlar), Mnemonic::PressedNothing);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("VKPL")), stored);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));

  // A language the chain takes, then on through the chain: "&OK" at its end.
  TypeIntoFocus(QStringLiteral("2"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtEkod"));
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  for (int i = 0; i < 4 && FocusName() != QLatin1String("CmdKlar"); ++i) PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_TRUE(window->CmdKlar->isEnabled());
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("VKPL")).mid(14, 2), QStringLiteral("2N"));
}

}  // namespace
}  // namespace brq::test
