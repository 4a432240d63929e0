// BRQU0100 as a user works it on a demo installation: the printer choices of
// SKRIVARE.DAT, the matching of the chosen printer, the listing as printed
// (the recording device is the oracle: lines, places, sizes, weights, pages),
// the records the run writes back, cancel, printer failure and the idle close.
#include <QDir>
#include <QMouseEvent>
#include <QTimer>
#include <functional>
#include <map>

#include "platform/colours.h"
#include "tests/print/print_fixture.h"

namespace brq::test {
namespace {

using PrintTest = PrintFixture;

// The path in the form the program names it. Tests reach the real file on disk through RealPathOf,
// and the expected message texts quote the path in this form.
const QString kChoicePath = QStringLiteral("C:\\WINVENK\\SYSTEM\\SKRIVARE.DAT");

// A line of the listing from its items, each from its 1-based column.
QString Columns(std::initializer_list<std::pair<int, QString>> items) {
  QString line;
  for (const auto& [column, text] : items) {
    // Pads with blanks to column - 1 characters, so the next item starts at its 1-based column. If
    // the line is already that long or longer, the item is appended with no blank. Example: {{5,
    // "ab"}, {9, "c"}} builds "    ab" (six characters), adds two blanks to reach eight, then "c"
    // lands in column 9.
    if (line.size() < column - 1) line += QString(column - 1 - line.size(), QLatin1Char(' '));
    line += text;
  }
  return line;
}

// The five head lines (the empty first one is not a printed line), the
// interval line and the column heads of a page.
QStringList HeadLines(int page, const QString& interval) {
  // The page number is right-justified to four digits with zeros, so page 1 reads "Sida: 0001",
  // the same text the listing test finds as the separate item "0001".
  return {Columns({{5, FixText(QStringLiteral("Demo Sågverket AB"), 30)}, {72, QStringLiteral("Datum: 2022-10-17 09:30")}}),
          Columns({{37, QStringLiteral("BARQVST-REGISTRET")}}),  // column 21 of 18 points
          Columns({{5, QStringLiteral("BRQU0100 ") + FixText(QStringLiteral("Testare"), 30)},
                   {85, QStringLiteral("Sida: ") + QString::number(page).rightJustified(4, QLatin1Char('0'))}}),
          Columns({{5, QString(150, QLatin1Char('='))}}),
          Columns({{5, QStringLiteral("Intervall: ") + interval},
                   {37, QStringLiteral("(D1 och D2 samt D3=DataFält)")},
                   {74, QStringLiteral("(K1 och K2=DataKoder)")}}),
          QStringLiteral("         Kod          D1   D2   D3   Text                    K1 K2      Datum  Signatur    Ant")};
}

// Collects a page's record keys in recorded order: the texts at x 9*120 (1080, the x of the Kod
// column and of every key in the listing test), of size 10 and exactly four characters long. A
// two-character key is stored blank-padded as "AB  ", so it counts too.
QStringList Keys(const RecordingPrintDevice& job, int page) {
  QStringList keys;
  for (const PrintedItem& i : job.items)
    if (i.page == page && i.x == 9 * 120 && i.size == 10 && i.text.size() == 4) keys << i.text;
  keys.removeAll(QStringLiteral("Kod"));
  return keys;
}

// Returns the first recorded item with this text, in recording order, or nullptr. For a text
// printed on several pages, such as "Sida: ", that is the first page's item.
const PrintedItem* ItemOf(const RecordingPrintDevice& job, const QString& text) {
  for (const PrintedItem& i : job.items)
    if (i.text == text) return &i;
  return nullptr;
}

// ------------------------------------------------------------ SKRIVARE.DAT

TEST_F(PrintTest, PrinterChoiceFileIsReadAsItsLinesSayOrRefusedWhole) {
  // Each refusal message is this prefix followed by the offending line exactly as it stood in the
  // file.
  const QString refused = QStringLiteral("Filen 'C:\\WINVENK\\SYSTEM\\SKRIVARE.DAT' måste UPPDATERAS via "
                                         "ZUV-menyns SKRIVARE-program!\r\n\r\nData: ");
  struct Case {
    const char* name;
    QStringList lines;
    qint16 result;
    std::map<int, QString> filled;  // the slots that are not empty
    QString message;               // "" none
  };
  // The cases show the rules. The first two characters are the slot number 1 to 15, and "1 " also
  // reads as 1. The name is the rest of the line, blanks kept. Lines shorter than five characters
  // are skipped. A later line for the same slot replaces the earlier one. A bad number stops
  // reading, but the slots read before it keep their names.
  const std::vector<Case> cases = {
      {"choice 1", {"01PDF"}, 0, {{1, "PDF"}}, ""},
      {"short and empty lines pass unread", {"", "01", "01PD", "    "}, 0, {}, ""},
      {"00 refuses the file, slots read before keep", {"02Kontor HP", "00Kontor"}, 1, {{2, "Kontor HP"}},
       refused + "00Kontor"},
      {"16 refuses", {"16Kontor HP"}, 1, {}, refused + "16Kontor HP"},
      {"a zero and a letter refuse", {"0AKontor"}, 1, {}, refused + "0AKontor"},
      {"a blank before the digit refuses", {" 1PDF"}, 1, {}, refused + " 1PDF"},
      {"a digit and a blank is choice 1", {"1 PDF"}, 0, {{1, "PDF"}}, ""},
      {"the later line of a number wins", {"01Kontor HP", "01PDF"}, 0, {{1, "PDF"}}, ""},
      {"numbers in any order", {"15PDF", "03Kontor HP"}, 0, {{3, "Kontor HP"}, {15, "PDF"}}, ""},
      {"the name is kept as written", {"01 Kontor  hp "}, 0, {{1, " Kontor  hp "}}, ""},
  };
  // Each case writes the file, builds a fresh window with Prepare and destroys it at the end, so
  // no slot carries over into the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteChoices(c.lines);
    Prepare();
    seams->boxes.seen.clear();
    // Starts at -1 so that a call which never sets the result fails against both 0 and 1.
    qint16 result = -1;
    window->Print().ReadPrinterChoices(result);
    EXPECT_EQ(result, c.result);
    // Slots 1 to 15 are checked. Slot numbers 00 and 16 are refused, so these are all the slots a
    // file can fill.
    for (int n = 1; n <= 15; ++n)
      EXPECT_EQ(window->Print().PrinterChoices[size_t(n)], c.filled.count(n) ? c.filled.at(n) : QString()) << n;
    if (c.message.isEmpty()) {
      EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
    } else {
      ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
      EXPECT_EQ(seams->boxes.seen[0].text, c.message);
      EXPECT_EQ(seams->boxes.seen[0].kind, KindWarning);
    }
    // Read or refused, text file 1 must not be left open after ReadPrinterChoices.
    EXPECT_FALSE(TextIsOpen(1));
    window.reset();
  }

  // Missing, and something that is not a regular file.
  const QString real = RealPathOf(kChoicePath);
  // Without the file the call reports an error (KindError), while a file with bad content gives a
  // warning.
  QFile::remove(real);
  Prepare();
  seams->boxes.seen.clear();
  // Starts at 0 so the expected 1 can only come from the call.
  qint16 result = 0;
  window->Print().ReadPrinterChoices(result);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Filen '") + kChoicePath + QStringLiteral("' finns EJ skapad!"));
  EXPECT_EQ(seams->boxes.seen[0].kind, KindError);
  // A directory at the file's path exists but cannot be opened as a file. Only the start of the
  // message is compared because the message goes on after it.
  ASSERT_TRUE(QDir().mkdir(real));
  seams->boxes.seen.clear();
  window->Print().ReadPrinterChoices(result);
  EXPECT_EQ(result, 1);
  ASSERT_FALSE(seams->boxes.seen.empty());
  EXPECT_TRUE(seams->boxes.seen[0].text.startsWith(QStringLiteral("Filen '") + kChoicePath +
                                                    QStringLiteral("' kan EJ öppnas!")))
      << BoxLog();
}

TEST_F(PrintTest, ChosenPrinterMatchesAnInstalledOneIgnoringBlanksAndCaseOnly) {
  struct Case {
    const char* name;
    QStringList installed;
    QString listText;
    QString activated;  // "" no match
  };
  // Matching drops blanks and ignores case, so " kontorHP " finds "Kontor HP". Any other
  // difference, such as " on LPT1" or " 2", is no match. When two installed names are alike, the
  // earlier one in the installed order is taken.
  const std::vector<Case> cases = {
      {"the same name", {"Kontor HP", "PDF"}, "PDF", "PDF"},
      {"case and blanks differ", {"Kontor HP", "PDF"}, " kontorHP ", "Kontor HP"},
      {"a port suffix is another printer", {"Kontor HP on LPT1", "PDF"}, "Kontor HP", ""},
      {"another model number is another printer", {"Kontor HP 2"}, "Kontor HP", ""},
      {"the earlier of two alike wins", {"PDF", "kontor hp", "KONTOR HP"}, "Kontor HP", "kontor hp"},
      {"an empty text matches nothing", {"Kontor HP"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printers.names = c.installed;
    // Cleared so that the current printer afterwards can only have been set by
    // ActivateChosenPrinter.
    printers.current.clear();
    Prepare();
    seams->boxes.seen.clear();
    qint16 result = -1;
    window->Print().FillPrinterList(result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(window->Print().PrinterCount, c.installed.size());
    // Sets the list's text directly, as if typed, without choosing one of its items.
    window->CboPrnt->setEditText(c.listText);
    window->Print().ActivateChosenPrinter(result);
    EXPECT_EQ(printers.current, c.activated);
    EXPECT_EQ(result, c.activated.isEmpty() ? 1 : 0);
    if (c.activated.isEmpty()) {
      ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
      EXPECT_EQ(seams->boxes.seen[0].text,
                QStringLiteral("Vald SKRIVARE fick EJ någon TRÄFF på INSTALLERADE skrivare!\r\n\r\nGör KONTROLL av "
                               "SKRIVARE via SKRIVAR-programmet!"));
    } else {
      EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
    }
    EXPECT_TRUE(window->CboPrnt->isEnabled());
    // Whether or not a printer matched, the activation must leave SuppressEvents back at 0.
    EXPECT_EQ(SuppressEvents, 0);
    window.reset();
  }
}

TEST_F(PrintTest, StartUpEndsWithoutPrintersOrRightsAndOtherwiseShowsThePreset) {
  // No printer installed: the message, and back to the menu.
  printers.names.clear();
  Prepare();
  // Load reports the end of the program by throwing ProgramEnded, after the launcher has been
  // asked to start the menu program.
  EXPECT_THROW(window->Load(), ProgramEnded);
  ASSERT_FALSE(seams->boxes.seen.empty());
  EXPECT_EQ(seams->boxes.seen.back().text,
            QStringLiteral("Inga SKRIVARE finns INSTALLERADE för ARBETS-stationen!\r\n\r\nUtför INSTALLATION av "
                           "SKRIVARE via WINDOWS-funktion!"));
  ASSERT_FALSE(seams->launcher.starts.empty());
  EXPECT_TRUE(seams->launcher.starts.back().program.endsWith(QStringLiteral("/BRQMENYN.EXE")));
  window.reset();

  // A user without the right to run BRQ programs.
  printers.names = {QStringLiteral("PDF")};
  seams->boxes.seen.clear();
  // A user without the right to run BRQU0100, set up through Prepare's user argument.
  Prepare(QStringLiteral("GÄST"));
  EXPECT_THROW(window->Load(), ProgramEnded);
  ASSERT_FALSE(seams->boxes.seen.empty());
  EXPECT_TRUE(seams->boxes.seen.back().text.contains(QStringLiteral("tillåts EJ anropa BRQU0100-programmet!")))
      << BoxLog();
  window.reset();

  // The demo user: the preset of SKRIVARE.DAT, FROM waiting.
  seams->boxes.seen.clear();
  ASSERT_TRUE(Start()) << BoxLog();
  EXPECT_EQ(window->CboPrnt->currentText(), QStringLiteral("PDF"));
  EXPECT_EQ(window->CboPrnt->count(), 1);
  EXPECT_EQ(window->LblXfile->text(), QStringLiteral("D:\\BRQDAT \\BRQ\\BRQ-DATA.BTR"));
  EXPECT_EQ(window->LblSign->text(), QStringLiteral("BJÖR"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtFom1"));
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Ange KOD som FRÅN och MED för INTER-vallet!"));
  // OK and the TO field stay off until FROM has been entered.
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  EXPECT_FALSE(window->TxtTom1->isEnabled());
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

// Paints of a label, each with the text it showed.
class PaintedTexts : public QObject {
 public:
  // Installs itself as the label's event filter. It records the label's text at every Paint and
  // returns false, so the label still paints. Qt drops the filter when this object is destroyed.
  explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint) texts << label_->text();
    return false;
  }
  QStringList texts;

 private:
  QLabel* label_;
};

TEST_F(PrintTest, StartUpDrawsTheWindowAtOnceWithThePrinterCountThatTheClocksTickTakesAway) {
  Prepare();
  // Installed before Load so that the paints made during start-up are caught as well.
  PaintedTexts painted(window->LblLine);
  // The clock seam adds up simulated sleeps. The difference checked below shows whether start-up
  // waited for the count to be seen.
  const qint64 sleptBefore = seams->clock.sleptMs;
  ASSERT_TRUE(window->Load()) << BoxLog();
  // The start-up did not wait a second for the count: the window is up and
  // drawn with the count of the two installed printers in the line label.
  EXPECT_LT(seams->clock.sleptMs - sleptBefore, 1000);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(painted.texts.contains(QStringLiteral("2"))) << painted.texts.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(window->LblLine->text(), QStringLiteral("2"));
  ASSERT_TRUE(Activate(window.get()));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtFom1"));
  EXPECT_EQ(window->LblLine->text(), QStringLiteral("2"));
  // One second later the clock's tick takes it away, once.
  ProgramTimer* count = window->Print().CountTimer();
  ASSERT_NE(count, nullptr);
  ASSERT_TRUE(count->isActive());
  EXPECT_EQ(count->interval(), 1000);
  // Fires the timer's handler directly instead of waiting a real second.
  count->Tick();
  EXPECT_EQ(window->LblLine->text(), QString());
  // The count timer fires once: its first tick clears the label and stops it.
  EXPECT_FALSE(count->isActive());
  // Lets the label repaint, so the last painted text shows the cleared label.
  QCoreApplication::processEvents();
  EXPECT_EQ(painted.texts.last(), QString());
}

TEST_F(PrintTest, PrinterCountTickLeavesTheLineCountOfAPrintStartedWithinTheSecond) {
  ASSERT_TRUE(ImportRecords({Rec("AA01", "1", "", "", "FÖRE", "1", "01", "BJÖR", "20220101")}));
  ASSERT_TRUE(Start());
  ProgramTimer* count = window->Print().CountTimer();
  ASSERT_TRUE(count->isActive());
  // The summary box of the print: the count tick comes while it is open.
  seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget*) {
    count->Tick();
    EXPECT_EQ(window->LblLine->text(), QStringLiteral("1"));
  });
  EnterInterval(QStringLiteral("AA"), QStringLiteral("AA"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar")) << BoxLog();
  QTest::mouseClick(window->CmdKlar, Qt::LeftButton);
  ASSERT_NE(LastJob(), nullptr);
  // Even when its tick found a print's count and left it, the timer stops after that one tick.
  EXPECT_FALSE(count->isActive());
}

// ------------------------------------------------------------ the window

TEST_F(PrintTest, IntervalEntryFillsTheCodesAndRefusesWhatItCannotTake) {
  ASSERT_TRUE(Start());
  // A blank is refused and taken away; lower case passes and is shown upper case.
  TypeIntoFocus(QStringLiteral("a "));
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].text,
            QStringLiteral("Angivet TECKEN-värde [   ] är EJ tillåtet!\r\n\r\nEndast ALFA/NUMERISK tillåts!"));
  EXPECT_EQ(window->TxtFom1->text(), QStringLiteral("a"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtFom1"));
  TypeIntoFocus(QStringLiteral("b"));
  PressIntoFocus(Qt::Key_Return);
  // FROM is completed with blanks to four characters, so "ab" becomes "AB  ".
  EXPECT_EQ(window->TxtFom1->text(), QStringLiteral("AB  "));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtTom1"));
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Ange KOD som TILL och MED för INTER-vallet!"));

  // FROM above TO: the interval warning, TO empty and focused, OK off.
  TypeIntoFocus(QStringLiteral("AA"));
  PressIntoFocus(Qt::Key_Return);
  // TO is completed with ö, so "AA" is compared as "AAöö". That is below FROM "AB  ", so the
  // interval is refused and TO is emptied.
  EXPECT_EQ(seams->boxes.seen.back().text,
            QStringLiteral("Angivet INTERVALL-data 'AB  '-'AAöö' är EJ eccepterat!\r\n\r\nVärdet FR.O.M är STÖRRE "
                           "än T.O.M angivet!"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtTom1"));
  EXPECT_EQ(window->TxtTom1->text(), QString());
  EXPECT_FALSE(window->CmdKlar->isEnabled());

  // The fourth character of TO: the preset printer is tried and OK waits.
  TypeIntoFocus(QStringLiteral("ab01"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(window->TxtTom1->text(), QStringLiteral("AB01"));
  EXPECT_EQ(printers.current, QStringLiteral("PDF"));
  EXPECT_TRUE(window->CmdKlar->isEnabled());
  EXPECT_EQ(BackColourOf(window->CmdKlar), colour::LightGreen);
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Tryck [OK] för START av INITIERAD utskrift!"));

  // Typing into the printer list puts the preset back.
  window->CboPrnt->setEnabled(true);
  window->CboPrnt->setFocus();
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Välj SKRIVARE med [UPP]/[NER] för BARQVST-REGISTRET-utskrift!"));
  const size_t before = seams->boxes.seen.size();
  // Typed text in the list is refused with a box, and the list goes back to the preset "PDF".
  TypeIntoFocus(QStringLiteral("x"));
  ASSERT_GT(seams->boxes.seen.size(), before);
  EXPECT_EQ(seams->boxes.seen.back().text, QStringLiteral("Tillåter ENDAST att VÄLJA visade SKRIVAR-val!"));
  EXPECT_EQ(window->CboPrnt->currentText(), QStringLiteral("PDF"));
  EXPECT_EQ(FocusName(), QStringLiteral("CboPrnt"));
  EXPECT_FALSE(window->CmdKlar->isEnabled());

  // The cancel button outside a run starts the entry again.
  QTest::mouseClick(window->CmdBryt, Qt::LeftButton);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtFom1"));
  EXPECT_EQ(window->TxtFom1->text(), QString());
  EXPECT_EQ(window->TxtTom1->text(), QString());
}

TEST_F(PrintTest, IdleClockClosesTheWindowOnTheTickAfterTheOneShowingZero) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(window->TidVisa->isActive());
  // After 241 ticks the idle label reads 0 and nothing has been launched. Only the next tick ends
  // the program and starts the menu.
  for (int tick = 1; tick <= 241; ++tick) window->TidVisa->Tick();
  EXPECT_EQ(window->LblWaits->text(), QStringLiteral("0"));
  EXPECT_TRUE(seams->launcher.starts.empty());
  EXPECT_THROW(window->TidVisa->Tick(), ProgramEnded);
  ASSERT_EQ(seams->launcher.starts.size(), 1u);
  EXPECT_TRUE(seams->launcher.starts[0].program.endsWith(QStringLiteral("/BRQMENYN.EXE")));
}

// ------------------------------------------------------------ the listing

TEST_F(PrintTest, IntervalOfOneGroupPrintsItsRecordsLetterForLetter) {
  // AB (stored as "AB  ") and AB01 fall inside the interval AB..ABöö, while AA01 and AC01 fall
  // outside. AB01's empty fields show how the print fills K1, K2, the date and the signature.
  ASSERT_TRUE(ImportRecords({Rec("AA01", "1", "", "", "FÖRE", "1", "01", "BJÖR", "20220101"),
                             Rec("AB", "  12.50", "SEK", "0J", "Granvirke", "2", "07", "BJÖR", "20211231"),
                             Rec("AB01", "", "", "", "TALL", "", "", "", ""),
                             Rec("AC01", "", "", "", "EFTER", "", "", "BJÖR", "20220101")}));
  ASSERT_TRUE(Start());
  PrintInterval(QStringLiteral("AB"), QStringLiteral("AB"));
  EXPECT_EQ(LastBoxText(), QStringLiteral("Önskad UTSKRIFT av 'BARQVST-REGISTRET' är UTFÖRD med 1 sida!\r\n\r\n"
                                          "Skrivare: PDF"));
  RecordingPrintDevice* job = LastJob();
  ASSERT_NE(job, nullptr);
  EXPECT_TRUE(job->documentEnded);
  // A job of one page ends only the document, so it makes no page-end call.
  EXPECT_EQ(job->pagesEnded, 0);
  // The head's interval line shows FROM padded with dots and TO padded with ö: "AB..-ABöö".
  QStringList expected = HeadLines(1, QStringLiteral("AB..-ABöö"));
  expected << QStringLiteral("         AB          12.50SEK   0J   GRANVIRKE                2 07      20211231   BJÖR      1")
           << QStringLiteral("         AB01                        TALL                     0 00      20221017   VENK      2");
  EXPECT_EQ(job->PageLines(1), expected);

  // Places, sizes and weights.
  const PrintedItem* title = ItemOf(*job, QStringLiteral("BARQVST-REGISTRET"));
  ASSERT_NE(title, nullptr);
  // PrintedItem lists the page, x, y, size, a flag and the text. An item's x is (column - 1) times
  // a width per character: 216 at size 18, so the title in column 21 is at 20*216. At size 10 the
  // width is 120, so Kod in column 10 is at 1080 and the count in column 92 is at 91*120.
  EXPECT_EQ(*title, (PrintedItem{1, 20 * 216, 454, 18, true, QStringLiteral("BARQVST-REGISTRET")}));
  const PrintedItem* rule = ItemOf(*job, QString(150, QLatin1Char('=')));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(*rule, (PrintedItem{1, 480, 1089, 6, false, QString(150, QLatin1Char('='))}));
  EXPECT_EQ(*ItemOf(*job, QStringLiteral("AB..-ABöö")), (PrintedItem{1, 1800, 1225, 10, true, QStringLiteral("AB..-ABöö")}));
  EXPECT_EQ(*ItemOf(*job, QStringLiteral("Kod")), (PrintedItem{1, 1080, 1543, 10, false, QStringLiteral("Kod")}));
  EXPECT_EQ(*ItemOf(*job, QStringLiteral("AB  ")), (PrintedItem{1, 1080, 1861, 10, true, QStringLiteral("AB  ")}));
  EXPECT_EQ(*ItemOf(*job, QStringLiteral("  1")), (PrintedItem{1, 91 * 120, 1861, 10, false, QStringLiteral("  1")}));
  // Record lines are 227 apart: AB at y 1861, AB01 at 1861 + 227 = 2088.
  EXPECT_EQ(*ItemOf(*job, QStringLiteral("AB01")), (PrintedItem{1, 1080, 2088, 10, true, QStringLiteral("AB01")}));
  EXPECT_EQ(*ItemOf(*job, QStringLiteral("Sida: ")), (PrintedItem{1, 84 * 120, 862, 10, false, QStringLiteral("Sida: ")}));
  EXPECT_EQ(*ItemOf(*job, QStringLiteral("0001")), (PrintedItem{1, 90 * 120, 862, 10, true, QStringLiteral("0001")}));

  // The file: both records in their normalised form, the others untouched.
  const QMap<QString, QString> file = ExportedRecords();
  EXPECT_EQ(file.value(QStringLiteral("AB  ")), Rec("AB", "  12.50", "SEK", "0J", "GRANVIRKE", "2", "07", "BJÖR", "20211231"));
  // The empty K1 and K2 become 0 and 00. The empty signature and date become VENK and 20221017,
  // the date the head shows.
  EXPECT_EQ(file.value(QStringLiteral("AB01")), Rec("AB01", "", "", "", "TALL", "0", "00", "VENK", "20221017"));
  EXPECT_EQ(file.value(QStringLiteral("AC01")), Rec("AC01", "", "", "", "EFTER", "", "", "BJÖR", "20220101"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
  EXPECT_EQ(BusyMode, 0);
  // No record the print rewrote is left locked once it is done.
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("AB01")), 0);
}

// A record another program holds locked: one the print leaves as it is is
// printed as it stands without waiting; one the print must rewrite waits for
// the lock (the lock box; ST&ÄNG tries again) and is rewritten as it is once
// locked.
TEST_F(PrintTest, RecordLockedByAnotherProgramWaitsOnlyWhenThePrintRewritesIt) {
  const QString file = QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR");
  ASSERT_TRUE(ImportRecords({Rec("AB01", "", "", "", "KLAR", "1", "01", "BJÖR", "20220101"),
                             Rec("AB02", "", "", "", "liten", "1", "01", "BJÖR", "20220101")}));
  ASSERT_TRUE(Start());
  // AB01 is already upper case, so the print leaves it as it is and prints it without waiting for
  // its lock.
  const OtherHandleLock ready(file, QStringLiteral("AB01"));
  ASSERT_EQ(ready.status, 0);
  // Held in a unique_ptr so that the box callback can release the lock while the print waits.
  auto toRewrite = std::make_unique<OtherHandleLock>(file, QStringLiteral("AB02"));
  ASSERT_EQ(toRewrite->status, 0);
  // The first lock box is closed with ST&ÄNG and the lock is still held, so it comes again. The
  // second box's callback releases the lock before closing, so the next try rewrites AB02.
  seams->boxes.Then(QStringLiteral("CmdExit")).Then(QStringLiteral("CmdExit"), [&](QWidget*) { toRewrite.reset(); });
  PrintInterval(QStringLiteral("AB"), QStringLiteral("AB"));

  // The three boxes are the two lock boxes for AB02 and then the summary.
  ASSERT_EQ(seams->boxes.seen.size(), 3u) << BoxLog();
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(seams->boxes.seen[i].text,
              QStringLiteral("Nyckel 'AB02' är LÅST av ANNAT program!\r\n\r\nDatabas D:\\BRQDAT \\BRQ\\BRQ-DATA.BTR"));
  EXPECT_EQ(LastBoxText(), QStringLiteral("Önskad UTSKRIFT av 'BARQVST-REGISTRET' är UTFÖRD med 1 sida!\r\n\r\n"
                                          "Skrivare: PDF"));
  ASSERT_NE(LastJob(), nullptr);
  const QStringList lines = LastJob()->PageLines(1);
  EXPECT_EQ(lines.mid(lines.size() - 2),
            (QStringList{QStringLiteral("         AB01                        KLAR                     1 01      20220101   BJÖR      1"),
                         QStringLiteral("         AB02                        LITEN                    1 01      20220101   BJÖR      2")}));
  const QMap<QString, QString> records = ExportedRecords();
  EXPECT_EQ(records.value(QStringLiteral("AB01")), Rec("AB01", "", "", "", "KLAR", "1", "01", "BJÖR", "20220101"));
  EXPECT_EQ(records.value(QStringLiteral("AB02")), Rec("AB02", "", "", "", "LITEN", "1", "01", "BJÖR", "20220101"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("AB02")), 0);
}

TEST_F(PrintTest, NormaliserUpperCasesTextAndKeepsTheCountryCodeOfCurrencyRecords) {
  // NA01 has bad fields: K1 "x", K2 "ab", signature "1234" and date 19991231. They are replaced
  // with 0, 00, VENK and 20221017. NA02's fields are valid and kept; only its text is upper-cased,
  // Å, Ä and Ö included.
  ASSERT_TRUE(ImportRecords({Rec("NA01", "", "", "", "gran och tall", "x", "ab", "1234", "19991231"),
                             Rec("NA02", "", "", "", "Åsa ärlig örn", "5", "42", "ÖSTE", "20220202"),
                             Rec("VKXX", " 2.5000", "XXX", "1N", "fantasia", "2", "XY", "BJÖR", "20220101")}));
  ASSERT_TRUE(Start());
  PrintInterval(QStringLiteral("NA"), QStringLiteral("NA"));
  QMap<QString, QString> file = ExportedRecords();
  EXPECT_EQ(file.value(QStringLiteral("NA01")), Rec("NA01", "", "", "", "GRAN OCH TALL", "0", "00", "VENK", "20221017"));
  EXPECT_EQ(file.value(QStringLiteral("NA02")), Rec("NA02", "", "", "", "ÅSA ÄRLIG ÖRN", "5", "42", "ÖSTE", "20220202"));
  EXPECT_EQ(LastJob()->PageLines(1).mid(6),
            (QStringList{QStringLiteral("         NA01                        GRAN OCH TALL            0 00      20221017   VENK      1"),
                         QStringLiteral("         NA02                        ÅSA ÄRLIG ÖRN            5 42      20220202   ÖSTE      2")}));

  // The currency records keep K2, their country code.
  window->TxtFom1->setFocus();
  PrintInterval(QStringLiteral("VK"), QStringLiteral("VK"));
  file = ExportedRecords();
  EXPECT_EQ(file.value(QStringLiteral("VKXX")), Rec("VKXX", " 2.5000", "XXX", "1N", "FANTASIA", "2", "XY", "BJÖR", "20220101"));
  // Offset 37 of an exported record holds K2. VKSE is not among the imported records, yet it is
  // rewritten with K2 "SV" kept.
  EXPECT_EQ(file.value(QStringLiteral("VKSE")).mid(37, 2), QStringLiteral("SV"));
  // The VK interval also lists the register's other VK records, in key order, with VKXX last.
  EXPECT_EQ(Keys(*LastJob(), 1), (QStringList{"VK00", "VKDE", "VKFI", "VKGB", "VKNO", "VKSE", "VKXX"}));
}

TEST_F(PrintTest, GroupSpacersAndPageBreaksFollowThePositionOnThePage) {
  // n records of one group, then two of the next: where the next group's
  // first record lands. Each case has a register letter of its own.
  struct Case {
    QString a, b;  // the two groups
    int groupA;
    int page;      // of the first record of group b
    int y;
  };
  // Records start at y 1861 and step 227, and a spacer adds 91. After 40 records of group a, b01
  // lands at 1861 + 9080 + 91 = 11032. After 61 it lands at 1861 + 13847 with no spacer. After 62
  // the page is full, so b01 opens page 2 at 1861.
  const std::vector<Case> cases = {
      {"XA", "XB", 40, 1, 1861 + 40 * 227 + 91},  // a spacer before the new group
      {"YA", "YB", 61, 1, 1861 + 61 * 227},       // within the spacer reserve of the limit: no spacer
      {"ZA", "ZB", 62, 2, 1861},                  // the page is full: the next page's head, and no spacer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groupA);
    QStringList records;
    for (int i = 0; i < c.groupA; ++i)
      records << Rec(c.a + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), "", "", "", "A", "1", "01", "BJÖR",
                     "20220101");
    records << Rec(c.b + "01", "", "", "", "B", "1", "01", "BJÖR", "20220101")
            << Rec(c.b + "02", "", "", "", "B", "1", "01", "BJÖR", "20220101");
    ASSERT_TRUE(ImportRecords(records));
    ASSERT_TRUE(Start());
    // Each case prints only its own letter's interval, so the records imported for earlier cases
    // stay outside it.
    const QString letter = c.a.left(1);
    PrintInterval(letter, letter);
    RecordingPrintDevice* job = LastJob();
    ASSERT_NE(job, nullptr);
    const PrintedItem* first = ItemOf(*job, c.b + "01");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->page, c.page);
    EXPECT_EQ(first->y, c.y);
    EXPECT_EQ(Keys(*job, 1).size() + Keys(*job, 2).size(), size_t(c.groupA + 2));
    // A page holds 62 records. With 61 records in group a, b01 is the 62nd and b02 goes to page 2,
    // which is also one page end.
    EXPECT_EQ(job->pagesEnded, c.page == 2 || c.groupA == 61 ? 1 : 0);
    if (c.page == 2) {
      EXPECT_EQ(Keys(*job, 1).size(), 62u);
      // A one-letter interval is padded with three dots and three ö on page 2's head as well.
      EXPECT_EQ(job->PageLines(2).mid(0, 6), HeadLines(2, letter + QStringLiteral("...-") + letter + QStringLiteral("ööö")));
      // The count column goes on across pages: b01 is record 63.
      EXPECT_EQ(job->PageLines(2).at(6),
                QStringLiteral("         ") + c.b + QStringLiteral("01                        B                        1 01      20220101   BJÖR     63"));
      EXPECT_EQ(LastBoxText(), QStringLiteral("Önskad UTSKRIFT av 'BARQVST-REGISTRET' är UTFÖRD med 2 sidor!\r\n\r\n"
                                              "Skrivare: PDF"));
    }
    window.reset();
    // Closes the data file channels before the next case starts a new window.
    CloseAllChannels();
  }
}

TEST_F(PrintTest, CancelOnPageThreeSendsThreePagesAndLeavesTheRestOfTheRegisterAsItWas) {
  ASSERT_TRUE(ImportRecords(StockRecords(200)));
  ASSERT_TRUE(Start());
  bool asked = false;
  // The hook never makes a call fail. It only posts a click on AvBryt when C130 is printed on page
  // 3. With singleShot 0 the click runs once the print lets events through.
  printers.failWhen = [&](PrintCall call, int page, const QString& text) {
    if (call == PrintCall::Text && page == 3 && text == QLatin1String("C130") && !asked) {
      asked = true;
      QTimer::singleShot(0, window->CmdBryt, &QPushButton::click);
    }
    return false;
  };
  EnterInterval(QStringLiteral("C"), QStringLiteral("C"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  // &Ja answers the cancel question, and CmdExit closes the summary.
  seams->boxes.Then(QStringLiteral("&Ja")).Then(QStringLiteral("CmdExit"));
  QTest::mouseClick(window->CmdKlar, Qt::LeftButton);
  ASSERT_TRUE(asked);
  ASSERT_GE(seams->boxes.seen.size(), 2u) << BoxLog();
  const BoxSeen& question = seams->boxes.seen[seams->boxes.seen.size() - 2];
  EXPECT_EQ(question.text, QStringLiteral("Skall AVBRYT pågående UTSKRIFT utföras?"));
  EXPECT_EQ(question.title, QStringLiteral("PDF"));
  EXPECT_EQ(LastBoxText(), QStringLiteral("Önskad UTSKRIFT av 'BARQVST-REGISTRET' är UTFÖRD med 3 sidor!\r\n\r\n"
                                          "Skrivare: PDF"));
  RecordingPrintDevice* job = LastJob();
  EXPECT_EQ(job->pagesEnded, 2);
  EXPECT_TRUE(job->documentEnded);
  // Pages 1 and 2 hold 62 records each (C000 to C123), so page 3 starts at C124 and ends at the
  // record printed when the cancel was seen.
  EXPECT_EQ(Keys(*job, 3).first(), QStringLiteral("C124"));
  EXPECT_EQ(Keys(*job, 3).last(), QStringLiteral("C130"));

  // Rewritten up to the last record printed, nothing after it; no lock left.
  const QMap<QString, QString> file = ExportedRecords();
  for (int i = 0; i < 200; ++i) {
    const QString key = StockKey(i);
    // Records up to C130, the last one printed, are rewritten in upper case. Later ones keep their
    // lower-case text.
    EXPECT_EQ(file.value(key).mid(16, 5), i <= 130 ? QStringLiteral("STOCK") : QStringLiteral("stock")) << key.toStdString();
  }
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("C130")), 0);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("C131")), 0);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
  // The print clears the abort flag once the cancel has been handled.
  EXPECT_EQ(AbortFlag, 0);
}

// The print lets events through at the paced rate, not on every line, and
// still sees a click on "&AvBryt": with each reading of the clock one
// millisecond of the print, a click made 100 ms into it brings the question
// within 50 ms, and Ja ends the print long before the interval's end.
TEST_F(PrintTest, ClickOnAvbrytWhileThePrintRunsIsSeenWithinTheEventInterval) {
  ASSERT_TRUE(ImportRecords(StockRecords(600)));
  ASSERT_TRUE(Start());
  EnterInterval(QStringLiteral("C"), QStringLiteral("C"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  qint64 startedAt = -1;
  qint64 clickedAt = -1;
  qint64 askedAt = -1;
  seams->boxes.Then(QStringLiteral("&Ja"), [&](QWidget*) { askedAt = seams->clock.SteadyMs(); })
      .Then(QStringLiteral("CmdExit"));
  // Every reading of the steady clock moves it on 1 ms, so elapsed time counts the print's own
  // work.
  seams->clock.steadyStepMs = 1;
  seams->clock.onSteady = [&](qint64 now) {
    // Time counts from the first clock reading after the job is open.
    if (startedAt < 0 && LastJob() != nullptr) startedAt = now;
    if (startedAt >= 0 && clickedAt < 0 && now - startedAt >= 100) {
      clickedAt = now;
      QPushButton* bryt = window->CmdBryt;
      const QPointF at(bryt->width() / 2.0, bryt->height() / 2.0);
      // Press and release are posted, not sent, so they are delivered only when the print itself
      // lets events through.
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(bryt, new QMouseEvent(type, at, bryt->mapToGlobal(at), Qt::LeftButton,
                                                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                          Qt::NoModifier));
    }
  };
  QTest::mouseClick(window->CmdKlar, Qt::LeftButton);
  // Cleared so that the clock readings after the print post no more clicks.
  seams->clock.onSteady = nullptr;
  ASSERT_GE(clickedAt, 0) << "the print ended before the click";
  ASSERT_GE(askedAt, 0) << BoxLog();
  // The question must come at most 50 ms of clock readings after the click was posted.
  EXPECT_LE(askedAt - clickedAt, 50);
  ASSERT_GE(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen[seams->boxes.seen.size() - 2].text, QStringLiteral("Skall AVBRYT pågående UTSKRIFT utföras?"));
  EXPECT_TRUE(LastBoxText().startsWith(QStringLiteral("Önskad UTSKRIFT av 'BARQVST-REGISTRET' är UTFÖRD med "))) << BoxLog();
  // Stopped well before the last record; no lock left.
  const QMap<QString, QString> file = ExportedRecords();
  EXPECT_EQ(file.value(StockKey(599)).mid(16, 5), QStringLiteral("stock"));
  EXPECT_LT(window->LblAntal->text().toInt(), 600);
  // LblAntal holds the count of records printed. The key at that index is the first one not
  // printed, and it must not be left locked.
  EXPECT_EQ(LockStatusFromOtherHandle(StockKey(window->LblAntal->text().toInt())), 0);
  EXPECT_EQ(AbortFlag, 0);
}

TEST_F(PrintTest, PrinterFailureOnARecordLineNamesTheStepAndSendsThePagesBegun) {
  ASSERT_TRUE(ImportRecords({Rec("AB01", "", "", "", "ETT", "1", "01", "BJÖR", "20220101"),
                             Rec("AB02", "", "", "", "två", "1", "01", "BJÖR", "20220101"),
                             Rec("AB03", "", "", "", "tre", "1", "01", "BJÖR", "20220101")}));
  ASSERT_TRUE(Start());
  // Only the text line of AB02 fails. Its record was rewritten before the line was printed.
  printers.failWhen = [](PrintCall call, int, const QString& text) {
    return call == PrintCall::Text && text == QLatin1String("AB02");
  };
  EnterInterval(QStringLiteral("AB"), QStringLiteral("AB"));
  seams->boxes.Then(QStringLiteral("CmdExit")).Then(QStringLiteral("CmdExit"));
  QTest::mouseClick(window->CmdKlar, Qt::LeftButton);
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  // The first box names the failed step and the printer. Only its start is compared.
  EXPECT_TRUE(seams->boxes.seen[0].text.startsWith(
      QStringLiteral("För RADDATA gavs FELKOD och UTSKRIFTEN avbryts!\r\n\r\nSkrivare: PDF")))
      << BoxLog();
  EXPECT_EQ(seams->boxes.seen[1].text, QStringLiteral("Önskad UTSKRIFT av 'BARQVST-REGISTRET' är UTFÖRD med 1 sida!"
                                                      "\r\n\r\nSkrivare: PDF"));
  EXPECT_TRUE(LastJob()->documentEnded);
  // AB02 was written before its line failed; AB03 was not reached.
  const QMap<QString, QString> file = ExportedRecords();
  EXPECT_EQ(file.value(QStringLiteral("AB02")).mid(16, 3), QStringLiteral("TVÅ"));
  EXPECT_EQ(file.value(QStringLiteral("AB03")).mid(16, 3), QStringLiteral("tre"));
}

TEST_F(PrintTest, CountColumnOverflowIsReportedOnceAndTheNumbersGoOn) {
  QStringList records;
  // Keys are i in base 36 with three digits, upper-cased, so key order follows i: K000, K001 and
  // on up.
  for (int i = 0; i < 1001; ++i)
    records << Rec(QStringLiteral("K%1").arg(i, 3, 36, QLatin1Char('0')).toUpper(), "", "", "", "KLOSS", "1", "01",
                   "BJÖR", "20220101");
  ASSERT_TRUE(ImportRecords(records));
  ASSERT_TRUE(Start());
  EnterInterval(QStringLiteral("K"), QStringLiteral("K"));
  seams->boxes.Then(QStringLiteral("CmdExit")).Then(QStringLiteral("CmdExit"));
  QTest::mouseClick(window->CmdKlar, Qt::LeftButton);
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  // The count column overflows past 999. This is reported once, as an error, and the print still
  // goes on to all 17 pages.
  EXPECT_EQ(seams->boxes.seen[0].kind, KindError);
  EXPECT_TRUE(seams->boxes.seen[0].text.contains(QStringLiteral("FÖRE"))) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen[1].text.startsWith(QStringLiteral("Önskad UTSKRIFT av 'BARQVST-REGISTRET' är UTFÖRD med 17 sidor!")))
      << BoxLog();
  const RecordingPrintDevice* job = LastJob();
  // Record 999 lands on page 17 because 16 pages of 62 hold 992 records. It is the 7th record
  // there, at 1861 + 6*227.
  EXPECT_EQ(*ItemOf(*job, QStringLiteral("999")), (PrintedItem{17, 91 * 120, 1861 + 6 * 227, 10, false, QStringLiteral("999")}));
  // The four-digit count 1001 starts at the same x as three-digit counts.
  EXPECT_EQ(ItemOf(*job, QStringLiteral("1001"))->x, 91 * 120);
  EXPECT_EQ(window->LblAntal->text(), QStringLiteral("1001"));
}

TEST_F(PrintTest, PageAndLineLimitsStopTheJobWithTheirMessages) {
  ASSERT_TRUE(Start());
  PrintSet& p = window->Print();
  qint16 result = 0;
  p.PageCount = 999;
  // At 999 pages a new page is refused. The abort flag is set and the count is not raised.
  p.CountNewPage(result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(AbortFlag, 1);
  EXPECT_EQ(p.PageCount, 999);
  EXPECT_EQ(LastBoxText(), QStringLiteral("Önskad UTSKRIFT har MAX gällande 999 tillåtna SID-antal!\r\n\r\n"
                                          "Påbörjad UTSKRIFT avbryts!"));
  // Every further step refuses.
  p.CountLines(1, result = 0);
  EXPECT_EQ(result, 1);
  // Clears the abort state so that each limit below is tried on its own.
  p.ResetPrintState();
  p.LineOnPage = 99;
  p.CountLines(1, result = 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(AbortFlag, 1);
  EXPECT_EQ(LastBoxText(), QStringLiteral("För UTSKRIFT ges EJ tillåtet RAD-nummer!\r\n\r\nRAD-nummer: 100"));
  p.ResetPrintState();
  // 12 is not an allowed font size, and the message quotes it.
  p.PrintFontSize = 12;
  p.CheckPrintFontSize(result = 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(LastBoxText(), QStringLiteral("För UTSKRIFTEN finns EJ angiven STORLEK på FONT enligt TILLÅTNA värden!"
                                          "\r\n\r\nFONT-sorlek:  12"));
  // Type code "s" is refused before any job is opened.
  p.BeginPrintJob(QStringLiteral("s"), result = 0);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(LastBoxText().startsWith(QStringLiteral("Tilldelad TYP-kod 's' för UTSKRIFT är EJ godkänd!"))) << BoxLog();
}

TEST_F(PrintTest, IntervalWithoutRecordsPrintsNothing) {
  ASSERT_TRUE(Start());
  // No record matches ZZ, so no job is opened and the summary reports no pages.
  PrintInterval(QStringLiteral("ZZ"), QStringLiteral("ZZ"));
  EXPECT_EQ(LastBoxText(), QStringLiteral("Önskad UTSKRIFT av 'BARQVST-REGISTRET' gav INGA sidor!\r\n\r\nSkrivare: PDF"));
  EXPECT_TRUE(printers.jobs.empty());
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
}

}  // namespace
}  // namespace brq::test
