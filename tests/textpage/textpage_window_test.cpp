// The text page window as a user works it: a page shown, opened with
// "&Ändra", rows typed, accepted and left, saved with "&OK"; a new page
// filled row by row; a save that meets a record locked by another program;
// the rights check of the first pages; the hand-over buttons.
#include <functional>

#include "platform/colours.h"
#include "tests/textpage/textpage_fixture.h"

namespace brq::test {
namespace {

using TextPageWindowTest = TextPageFixture;

// Page 03 as another program left it: six languages are installed, row 7 of
// group 1 holds a text of a language that is not, group 8 a text longer than
// its group's 15 characters.
QStringList StoredPage03(QStringList& group1) {
  // Group 1 holds eight texts: one per installed language, an empty seventh row, and behind it the
  // text of a language not installed, which keeps 'Comprador' at row index 7.
  group1 = QStringList{QStringLiteral("Köpare"), QStringLiteral("Buyer"), QStringLiteral("Käufer"),
                       QStringLiteral("Koper"), QStringLiteral("Ostaja"), QStringLiteral("Kjøper"), QString(),
                       QStringLiteral("Comprador")};
  QStringList records;
  for (int g = 1; g <= 9; ++g) {
    QStringList texts;
    if (g == 1) {
      texts = group1;
    } else {
      for (int i = 0; i < 6; ++i) texts << QStringLiteral("Text %1 %2").arg(g).arg(i);
      // 'Total inklusive valuta!!' is 24 characters, the full stored width of a text, so the
      // window can show only its first 15.
      if (g == 8) texts[0] = QStringLiteral("Total inklusive valuta!!");
    }
    // Keys run '031' to '039', page code then group number; each record carries the reserved 'R'
    // and an old date, so a rewritten record shows by its date.
    records << TextRecordText(QStringLiteral("03") + QString::number(g), texts, QStringLiteral("R"),
                              QStringLiteral("20200101"));
  }
  return records;
}

TEST_F(TextPageWindowTest, EditedRowsAreSavedInTheirGroupsLayoutAndEveryOtherRowKeepsAllItHad) {
  QStringList group1;
  const QStringList stored = StoredPage03(group1);
  ASSERT_TRUE(ImportTextRecords(stored));
  ASSERT_TRUE(Start(QStringLiteral("BRQT0203")));
  // Before editing, the labels show the page code, the record count and the data file's logical
  // path, whose data-root folder keeps its trailing blank.
  EXPECT_EQ(window->LblPkod->text(), QStringLiteral("03"));
  EXPECT_EQ(window->LblAntal->text(), QStringLiteral("9"));
  EXPECT_EQ(window->LblXfile->text(), QStringLiteral("D:\\BRQDAT \\BRQ\\BRQ-TEXT.BTR"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdEdit"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [ÄNDRA] för ÄNDRA valfria BLANKETT-rader!"));
  EXPECT_TRUE(window->CmdNext->isEnabled());
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  // Outside editing a row shows its text padded to its group's width: 'Köpare' is 6 characters
  // plus 9 blanks.
  EXPECT_EQ(window->Row(1, 0)->text(), QStringLiteral("Köpare         "));
  EXPECT_EQ(window->Row(8, 0)->text(), QStringLiteral("Total inklusive"));  // group 8 is 15 wide
  EXPECT_FALSE(window->Row(1, 0)->isEnabled());

  // Edit shows the rows without padding, colours the focused row yellow and disables Exit and Next
  // until the save.
  Click(window->CmdEdit);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtRub1_0"));
  EXPECT_EQ(Status(), QStringLiteral("Ange RUBRIKT-text 1 på SVENSKA till KÖPAR-fältet!"));
  EXPECT_EQ(window->Row(1, 0)->text(), QStringLiteral("Köpare"));
  EXPECT_FALSE(window->CmdExit->isEnabled());
  EXPECT_FALSE(window->CmdNext->isEnabled());
  EXPECT_EQ(BackColourOf(window->Row(1, 0)), colour::Yellow);
  // Only the first six rows of a group, one per installed language, open for editing; rows 6 to 9
  // stay disabled.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(window->Row(5, i)->isEnabled(), i <= 5) << i;

  // Row 0 retyped and accepted: the group's case rule and width.
  window->Row(1, 0)->selectAll();
  TypeIntoFocus(QStringLiteral("KÖPARE AB"));
  // Typed upper case comes back with only its first letter capital and padded to 15, 'Köpare ab'
  // being 9 characters plus 6 blanks; Enter moves to the next language's row.
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->Row(1, 0)->text(), QStringLiteral("Köpare ab      "));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtRub1_1"));
  EXPECT_EQ(Status(), QStringLiteral("Ange RUBRIKT-text 1 på ENGELSKA till KÖPAR-fältet!"));

  // A row typed and left by the mouse keeps the typed text until the save.
  QTest::mouseClick(window->Row(4, 2), Qt::LeftButton);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtRub4_2"));
  EXPECT_EQ(Status(), QStringLiteral("Ange RUBRIKT-text 4 på TYSKA till VALUTAJUSTERINGS-fältet!"));
  window->Row(4, 2)->selectAll();
  TypeIntoFocus(QStringLiteral("jUSTERING"));
  // Leaving a row by the mouse applies neither the case rule nor the padding, and the row loses
  // its yellow; the rule shows on it only after the save.
  QTest::mouseClick(window->Row(9, 5), Qt::LeftButton);
  EXPECT_EQ(window->Row(4, 2)->text(), QStringLiteral("jUSTERING"));
  EXPECT_EQ(BackColourOf(window->Row(4, 2)), colour::White);

  // The last language row of group 9 accepted: "&OK".
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [OK] för UPPDATERA aktuell BRQ-post!"));
  EXPECT_TRUE(window->CmdEdit->isEnabled());
  seams->boxes.Then(QStringLiteral("CmdExit"));
  Click(window->CmdKlar);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen[0].kind, KindInformation);
  EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Samtliga RUBRIKER för SID-nummer '03' uppdaterade!") + kPara +
                                           QStringLiteral("Tryck NÄSTA för REGISTRERING av FLER texter!"));
  EXPECT_EQ(window->Row(4, 2)->text(), QStringLiteral("Justering"));
  // After a save focus goes to Next, the hand-over buttons come back and the rows close again.
  EXPECT_EQ(FocusName(), QStringLiteral("CmdNext"));
  EXPECT_TRUE(window->CmdNext->isEnabled());
  EXPECT_TRUE(window->CmdExit->isEnabled());
  EXPECT_FALSE(window->Row(1, 0)->isEnabled());

  const QMap<QString, QString> file = TextRecords();
  QStringList expected1 = group1;
  // Group 1 keeps its empty row and the uninstalled language's text; only row 0 changes.
  expected1[0] = QStringLiteral("Köpare ab");
  EXPECT_EQ(file.value(QStringLiteral("031")),
            TextRecordText(QStringLiteral("031"), expected1, QStringLiteral("R"), kToday));
  for (int g = 2; g <= 9; ++g) {
    const QString key = QStringLiteral("03") + QString::number(g);
    // Cutting each stored record at 244 and adding today's date gives it as rewritten; group 8
    // thus keeps all 24 characters of its long text, though the window showed 15.
    QString expected = stored.at(g - 1).left(244) + kToday;  // unchanged but for the date
    // Group 4's row 2 starts at 3 + 2 × 24 = 51; its 24 characters become 'Justering' padded to
    // 24.
    if (g == 4) expected.replace(3 + 2 * 24, 24, FixText(QStringLiteral("Justering"), 24));
    EXPECT_EQ(file.value(key), expected) << g;
  }
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(TextPageWindowTest, ANewPageIsFilledRowByRowAndSavedAsNineRecords) {
  // With no record count shown, the page F4 window opens straight in editing on row 0 of group 1,
  // with Edit and Next disabled.
  ASSERT_TRUE(Start(QStringLiteral("BRQT0304")));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtRub1_0"));
  EXPECT_EQ(Status(), QStringLiteral("Ange RUBRIKT-text 1 på SVENSKA till SKAPA-knappen!"));
  EXPECT_FALSE(window->CmdEdit->isEnabled());
  EXPECT_FALSE(window->CmdNext->isEnabled());
  EXPECT_FALSE(window->Row(1, 1)->isEnabled());
  EXPECT_TRUE(window->LblAntal->text().isEmpty());

  // Enter in an empty row 0 or 1 stays; in rows 2 to 5 it takes row 1's text.
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtRub1_0"));
  TypeIntoFocus(QStringLiteral("skapa"));
  PressIntoFocus(Qt::Key_Return);
  // Page F4's group 1 upper-cases and pads to 10, unlike page 03's first-capital rule and width of
  // 15.
  EXPECT_EQ(window->Row(1, 0)->text(), QStringLiteral("SKAPA     "));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtRub1_1"));
  TypeIntoFocus(QStringLiteral("create"));
  PressIntoFocus(Qt::Key_Return);
  // Each Enter in an empty row 2 to 5 copies row 1's text, padded, and moves on.
  for (int i = 2; i <= 5; ++i) {
    ASSERT_EQ(FocusName(), QStringLiteral("TxtRub1_%1").arg(i));
    PressIntoFocus(Qt::Key_Return);
    EXPECT_EQ(window->Row(1, i)->text(), QStringLiteral("CREATE    "));
  }
  // Group 2: row 0 moves on by itself at 12 characters, the other rows at 10.
  ASSERT_EQ(FocusName(), QStringLiteral("TxtRub2_0"));
  // 'avbryt nu ok' is exactly 12 characters, so focus leaves row 0 with no Enter; 'cancel now' is
  // 10 and does the same for row 1.
  TypeIntoFocus(QStringLiteral("avbryt nu ok"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtRub2_1"));
  TypeIntoFocus(QStringLiteral("cancel now"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtRub2_2"));
  for (int i = 2; i <= 5; ++i) PressIntoFocus(Qt::Key_Return);
  // Groups 3 to 9 are filled the same way: a row 0 text, a row 1 text, and four Enters copying the
  // latter.
  for (int g = 3; g <= 9; ++g) {
    ASSERT_EQ(FocusName(), QStringLiteral("TxtRub%1_0").arg(g));
    TypeIntoFocus(QStringLiteral("rubrik %1").arg(g));
    PressIntoFocus(Qt::Key_Return);
    TypeIntoFocus(QStringLiteral("heading"));
    PressIntoFocus(Qt::Key_Return);
    for (int i = 2; i <= 5; ++i) PressIntoFocus(Qt::Key_Return);
  }
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  Click(window->CmdKlar);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen[0].text.startsWith(QStringLiteral("Samtliga RUBRIKER för SID-nummer 'F4' uppdaterade!")));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdNext"));

  const QMap<QString, QString> file = TextRecords();
  const QString create = QStringLiteral("CREATE");
  // A new page's records are built with an empty reserved field, not page 03's 'R'.
  EXPECT_EQ(file.value(QStringLiteral("F41")),
            TextRecordText(QStringLiteral("F41"), {QStringLiteral("SKAPA"), create, create, create, create, create},
                           QString(), kToday));
  const QString cancel = QStringLiteral("CANCEL NOW");
  EXPECT_EQ(file.value(QStringLiteral("F42")),
            TextRecordText(QStringLiteral("F42"), {QStringLiteral("AVBRYT NU OK"), cancel, cancel, cancel, cancel, cancel},
                           QString(), kToday));
  const QString heading = QStringLiteral("HEADING");
  EXPECT_EQ(file.value(QStringLiteral("F49")),
            TextRecordText(QStringLiteral("F49"), {QStringLiteral("RUBRIK 9"), heading, heading, heading, heading, heading},
                           QString(), kToday));
  // Nine keys start with 'F4', one per group, though only three records are compared in full.
  int pageRecords = 0;
  for (const QString& key : file.keys()) pageRecords += key.startsWith(QLatin1String("F4")) ? 1 : 0;
  EXPECT_EQ(pageRecords, 9);
}

TEST_F(TextPageWindowTest, ASaveThatFailsLeavesThePageAsItWasAndCanBeMadeAgain) {
  QStringList group1;
  ASSERT_TRUE(ImportTextRecords(StoredPage03(group1)));
  // Snapshot of every record, to show that the failed save wrote nothing at all.
  const QMap<QString, QString> before = TextRecords();
  ASSERT_TRUE(Start(QStringLiteral("BRQT0203")));
  // Opens editing, retypes row 0 of group 1, jumps to the last row of group 9 and accepts it to
  // reach OK; it runs once under the lock and once after.
  auto editAndConfirm = [this] {
    Click(window->CmdEdit);
    window->Row(1, 0)->selectAll();
    TypeIntoFocus(QStringLiteral("köpare"));
    PressIntoFocus(Qt::Key_Return);
    QTest::mouseClick(window->Row(9, 5), Qt::LeftButton);
    PressIntoFocus(Qt::Key_Return);
    ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  };
  {
    // `other` holds record '035' locked, as another program would, until the end of this block.
    LockHolder other(kTextFile, QStringLiteral("035"));
    ASSERT_EQ(other.answer(), QStringLiteral("LOCKED"));
    editAndConfirm();
    seams->boxes.Then(QStringLiteral("CmdExit"));
    Click(window->CmdKlar);
    ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
    EXPECT_EQ(seams->boxes.seen[0].kind, KindError);
    EXPECT_TRUE(seams->boxes.seen[0].text.startsWith(QStringLiteral("Nyckel '035' är LÅST av ANNAT program!")));
    // The whole file equals the snapshot, so records 031 to 034, which come before the locked one,
    // were not written either.
    EXPECT_EQ(TextRecords(), before);
    // After the failed save focus goes to Exit, Next stays off, and the rows close while Edit can
    // open them again.
    EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
    EXPECT_FALSE(window->CmdNext->isEnabled());
    EXPECT_TRUE(window->CmdEdit->isEnabled());
    EXPECT_FALSE(window->Row(1, 0)->isEnabled());
  }
  // The edit is still on the page; saved again once the record is free.
  editAndConfirm();
  seams->boxes.Then(QStringLiteral("CmdExit"));
  Click(window->CmdKlar);
  // The box list was not cleared, so the error stays at index 0 and the new information box is at
  // index 1.
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen[1].kind, KindInformation);
  // 'köpare' is stored as 'Köpare' padded to 24, at the first text's offset 3.
  EXPECT_EQ(TextRecords().value(QStringLiteral("031")).mid(3, 24), FixText(QStringLiteral("Köpare"), 24));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdNext"));
}

TEST_F(TextPageWindowTest, FirstPagesRefuseAUserWithoutTheRightAndReturnToTheMenu) {
  ASSERT_TRUE(InstallMenu());
  for (const QString& program : {QStringLiteral("BRQT0200"), QStringLiteral("BRQT0300")}) {
    SCOPED_TRACE(program.toStdString());
    // The box and launcher logs live across the loop, so each program starts with empty ones.
    seams->boxes.seen.clear();
    seams->launcher.starts.clear();
    PrepareProgramStart(program, QStringLiteral("GÄST"));
    // The window is built directly rather than through Start, so that Load itself runs under
    // EXPECT_THROW.
    window = std::make_unique<TextPageWindow>(*FindTextPageProgram(program));
    seams->boxes.Then(QStringLiteral("CmdExit"));
    EXPECT_THROW(window->Load(), ProgramEnded);
    ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
    EXPECT_EQ(seams->boxes.seen[0].kind, KindWarning);
    EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Angivet SIGNATUR-id 'GÄST' tillåts EJ anropa ") + program +
                                             QStringLiteral("-programmet!") + kPara +
                                             QStringLiteral("Kräver FUNKTIONS-kod 'A' tilldelad!") + kPara +
                                             QStringLiteral("Ändra SIGNATUREN via ZUV-menyn!"));
    // The refusal hands over to the menu and leaves channel 2 closed.
    EXPECT_EQ(StartedProgram(), QStringLiteral("BRQMENYN.EXE"));
    EXPECT_FALSE(ChannelTable[2].IsOpen);
    window.reset();
  }
}

TEST_F(TextPageWindowTest, ButtonsHandOverToTheNeighbouringPageOrTheMenu) {
  ASSERT_TRUE(InstallMenu());
  ASSERT_TRUE(ImportTextRecords({TextRecordText(QStringLiteral("011"), {QStringLiteral("Datum")}, QString(),
                                                QStringLiteral("20200101"))}));
  // Each case names the page started, the press used (for the trace only), the press itself and
  // the program that must start in its place.
  const struct {
    const char* program;
    const char* how;
    std::function<void(TextPageWindow*)> press;
    const char* started;
  } cases[] = {
      {"BRQT0201", "Nästa", [](TextPageWindow* w) { QTest::mouseClick(w->CmdNext, Qt::LeftButton); }, "BRQT0202"},
      {"BRQT0201", "ÅTER", [](TextPageWindow* w) { QTest::mouseClick(w->CmdExit, Qt::LeftButton); }, "BRQT0200"},
      {"BRQT0201", "Escape", [](TextPageWindow*) { PressIntoFocus(Qt::Key_Escape); }, "BRQT0200"},
      {"BRQT0200", "MENYN", [](TextPageWindow* w) { QTest::mouseClick(w->CmdExit, Qt::LeftButton); }, "BRQMENYN"},
      {"BRQT0211", "ÅTER", [](TextPageWindow* w) { QTest::mouseClick(w->CmdExit, Qt::LeftButton); }, "BRQT0210"},
      {"BRQT0211", "MENYN", [](TextPageWindow* w) { QTest::mouseClick(w->CmdMeny, Qt::LeftButton); }, "BRQMENYN"},
      {"BRQT0305", "MENYN", [](TextPageWindow* w) { QTest::mouseClick(w->CmdMeny, Qt::LeftButton); }, "BRQMENYN"},
      {"BRQT0304", "ÅTER", [](TextPageWindow* w) { QTest::mouseClick(w->CmdExit, Qt::LeftButton); }, "BRQT0303"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.how);
    seams->launcher.starts.clear();
    ASSERT_TRUE(Start(QString::fromLatin1(c.program)));
    // Every press ends the page by throwing ProgramEnded.
    EXPECT_THROW(c.press(window.get()), ProgramEnded);
    EXPECT_EQ(StartedProgram(), QString::fromLatin1(c.started) + QStringLiteral(".EXE"));
    EXPECT_FALSE(ChannelTable[1].IsOpen);
    EXPECT_FALSE(ChannelTable[2].IsOpen);
    QFile f(RealPathOf(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray line1 = f.readLine();
    // The first line holds 18 characters of date and time, then the caller's and the started
    // program's names of eight each, e.g. BRQT0201 then BRQT0202 for Next.
    EXPECT_EQ(line1.mid(18, 16), QByteArray(c.program) + QByteArray(c.started));
    // The chain program stays the page the menu started.
    f.readLine();
    f.readLine();
    EXPECT_TRUE(f.readLine().startsWith(c.program));
    f.close();
    // The link file, window and channels are cleared so the next case reads nothing left by this
    // one.
    QFile::remove(f.fileName());
    window.reset();
    CloseAllChannels();
  }
}

TEST_F(TextPageWindowTest, ButtonPromptsNameTheirChainAndTheLastPageEndsOnAter) {
  // Only group 1 of page F5 is stored, so group 9's record is new when the page is saved.
  ASSERT_TRUE(ImportTextRecords({TextRecordText(QStringLiteral("F51"), {QStringLiteral("FRI")}, QString(),
                                                QStringLiteral("20200101"))}));
  ASSERT_TRUE(Start(QStringLiteral("BRQT0305")));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdEdit"));
  window->CmdExit->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(Status(), QStringLiteral("Tryck [ÅTER] för ANROP av FÖREGÅENDE avsedda FORMULÄR-texter!"));
  window->CmdMeny->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(Status(), QStringLiteral("Tryck [MENYN] för ANROP av BRQ-menyn!"));
  Click(window->CmdEdit);
  EXPECT_TRUE(window->CmdMeny->isEnabled());
  EXPECT_FALSE(window->CmdExit->isEnabled());
  QTest::mouseClick(window->Row(9, 5), Qt::LeftButton);
  TypeIntoFocus(QStringLiteral("fri"));
  // 'fri' is stored upper-cased, and Enter in the last row reaches OK.
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  Click(window->CmdKlar);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  // F5 is the last page, so the box points to ÅTER and focus goes to Exit instead of Next.
  EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Samtliga RUBRIKER för SID-nummer 'F5' uppdaterade!") + kPara +
                                           QStringLiteral("Tryck ÅTER för ÅTERANROP av FÖRSTA texterna!"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
  EXPECT_TRUE(window->CmdEdit->isEnabled());
  EXPECT_TRUE(window->CmdMeny->isEnabled());
  EXPECT_EQ(Status(), QStringLiteral("Tryck [ÅTER] för ANROP av FÖREGÅENDE avsedda FORMULÄR-texter!"));
  // Group 1 kept as it was, group 9 with its one typed row.
  const QMap<QString, QString> file = TextRecords();
  EXPECT_EQ(file.value(QStringLiteral("F51")),
            TextRecordText(QStringLiteral("F51"), {QStringLiteral("FRI")}, QString(), kToday));
  EXPECT_EQ(file.value(QStringLiteral("F59")),
            TextRecordText(QStringLiteral("F59"), {QString(), QString(), QString(), QString(), QString(),
                                                   QStringLiteral("FRI")},
                           QString(), kToday));
}

}  // namespace
}  // namespace brq::test

namespace brq::test {
namespace {

TEST_F(TextPageWindowTest, AFailedStartHandsOverToThePreviousPageOrTheMenu) {
  // Without a language list no page can start: a middle page hands over to
  // the page before it, a first page returns to the menu.
  ASSERT_TRUE(InstallMenu());
  ASSERT_TRUE(QFile::remove(RealPathOf(QStringLiteral("W:\\WINVENK\\SYSTEM\\LANGUAGE.DAT"))));
  const struct {
    const char* program;
    const char* started;
  } cases[] = {{"BRQT0203", "BRQT0202"}, {"BRQT0305", "BRQT0304"}, {"BRQT0300", "BRQMENYN"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    seams->boxes.seen.clear();
    seams->launcher.starts.clear();
    // Unlike 'GÄST' above, 'BJÖR' is not refused for rights, so the one box that ends the start is
    // about LANGUAGE.DAT.
    PrepareProgramStart(QString::fromLatin1(c.program), QStringLiteral("BJÖR"));
    window = std::make_unique<TextPageWindow>(*FindTextPageProgram(QString::fromLatin1(c.program)));
    seams->boxes.Then(QStringLiteral("CmdExit"));
    EXPECT_THROW(window->Load(), ProgramEnded);
    ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
    EXPECT_TRUE(seams->boxes.seen[0].text.contains(QStringLiteral("LANGUAGE.DAT"))) << BoxLog();
    EXPECT_EQ(StartedProgram(), QString::fromLatin1(c.started) + QStringLiteral(".EXE"));
    EXPECT_FALSE(ChannelTable[2].IsOpen);
    window.reset();
    // Each case starts with a new window and every channel closed.
    CloseAllChannels();
  }
}

}  // namespace
}  // namespace brq::test
