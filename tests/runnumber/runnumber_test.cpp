// The transaction texts and run numbers of the installed systems, as a user
// works them on a demo installation: the prefix chosen from the installed
// ones, codes written, rewritten, deleted and released.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>

#include "platform/colours.h"
#include "platform/qcp1252.h"
#include "programs/families/runnumber/runnumberwindow.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/register/register_fixture.h"
#include "tests/support/demofixture.h"
#include "tests/support/layoutcheck.h"

namespace brq::test {
namespace {

// The module list that Start reads. RealPathOf maps this Windows-style path to the demo tree's
// real file, so WritePrefixFile can rewrite it and one test can remove it.
const QString kPrefixFile = QStringLiteral("W:\\WINVENK\\SYSTEM\\PREFIXEN.DAT");
// The program name is used by PrepareProgramStart and FindRunNumberProgram, appears first in the
// window title, and is passed to the screenshot tool.
const QString kProgram = QStringLiteral("BRQT0100");

// Each test builds its own RunNumberWindow through Start. Because the window is the fixture's
// member, a test that starts twice must call Stop in between.
class RunNumberTest : public DemoWindowFixture<RunNumberWindow> {
 protected:
  // The help flag defaults to "J". The test with "N" shows that this flag decides whether the help
  // notes are enabled.
  bool Start(const QString& helpTextFlag = QStringLiteral("J")) {
    // The start must be prepared before the window is built, because the window is made from the
    // program entry that FindRunNumberProgram finds for kProgram.
    PrepareProgramStart(kProgram, QStringLiteral("BJÖR"), helpTextFlag);
    window = std::make_unique<RunNumberWindow>(*FindRunNumberProgram(kProgram));
    // Activate runs only if Load succeeded. Callers ASSERT the result, so a failed load stops the
    // test before any keys are sent.
    return window->Load() && Activate(window.get());
  }
  // The window closed and its files with it, ready for the next start.
  void Stop() {
    // The window is destroyed before the channels are closed. The next Start, as in the loop over
    // prefix cases, then begins with no window and no open files.
    window.reset();
    CloseAllChannels();
  }
  // PREFIXEN.DAT of the given lines (CR LF, Windows-1252).
  void WritePrefixFile(const QStringList& lines) {
    QFile f(RealPathOf(kPrefixFile));
    // Truncate drops the lines of an earlier case, so a shorter list leaves nothing of a longer
    // one behind.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Every line, the last included, gets CR LF after its Windows-1252 bytes.
    for (const QString& l : lines) f.write(ToCp1252(l) + "\r\n");
  }
  // The texts are returned in box order with their padding, so tests compare whole lists exactly,
  // spaces included.
  static QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
  }
  // A prefix chosen in the prefix box as a user does: down to it, Enter.
  void ChoosePrefix(const QString& prefix) {
    // Precondition: the keys go to whatever has focus, so the prefix box must hold it.
    ASSERT_EQ(FocusName(), QStringLiteral("CboPfix"));
    // At most count()+1 Down presses are sent. The loop stops as soon as the prefix is current. A
    // prefix missing from the list ends the loop instead of spinning, and the check below then
    // fails.
    for (int i = 0; i <= window->CboPfix->count() && window->CboPfix->currentText() != prefix; ++i)
      PressIntoFocus(Qt::Key_Down);
    ASSERT_EQ(window->CboPfix->currentText(), prefix);
    // Enter accepts the shown prefix, and this is what loads its code list.
    PressIntoFocus(Qt::Key_Return);
  }
  // The record of a key as another program finds it ("" none).
  static QString Record(const QString& key) { return ExportedRecords().value(key); }
};

// Kod, D2, Text, Signatur, Datum of a record of this register (the rest blank).
QString RunRecord(const QString& kod, const QString& d2, const QString& text, const QString& datum = kToday) {
  // The fields are laid out as kod 4 characters at offset 0, 7 blanks at 4, D2 3 at 11, 2 blanks
  // at 14, text 20 at 16, 3 blanks at 36, then signature and date at 39. The later checks use
  // mid(11, 3) for the run number and mid(16, 20) for the text.
  return FixText(kod, 4) + FixText(QString(), 7) + FixText(d2, 3) + FixText(QString(), 2) + FixText(text, 20) +
         FixText(QString(), 3) + QStringLiteral("BJÖR") + datum;
}

// This first run is on a system with no codes. It writes code 0 and a text code, then code 0 on a
// second system.
TEST_F(RunNumberTest, RunNumberSevenIsStoredAsZeroZeroSevenUnderCodeZeroAndTextsKeepD2Blank) {
  ASSERT_TRUE(Start());
  // The title joins the program, the signature given to PrepareProgramStart and the demo date.
  EXPECT_EQ(window->windowTitle(), QStringLiteral("BRQT0100 · BJÖR · 2022-10-16"));
  EXPECT_EQ(window->LblXfile->text(), QStringLiteral("D:\\BRQDAT \\BRQ\\BRQ-DATA.BTR"));
  EXPECT_EQ(FocusName(), QStringLiteral("CboPfix"));
  EXPECT_EQ(Status(), QStringLiteral("Välj SYSTEMPREFIX med [UPP]/[NER] och [ENTER] accepterar!"));
  // Yellow marks the field that waits for input. Once a record is open, the prefix box turns light
  // grey.
  EXPECT_EQ(BackColourOf(window->CboPfix), colour::Yellow);
  EXPECT_FALSE(window->CboData->isEnabled());
  EXPECT_TRUE(window->BrqData->text().isEmpty());
  // No edit time-out: an open record stays locked until the user leaves it.
  EXPECT_EQ(window->TidVisa, nullptr);
  EXPECT_EQ(window->LblTiden, nullptr);

  // A system without codes: an empty list, the code field next.
  ChoosePrefix(QStringLiteral("DQX"));
  EXPECT_EQ(window->BrqData->text(), QStringLiteral("DQX"));
  // LblIndex counts the list's entries: 0 here, 1 after code 0 is written, 2 for a system with two
  // codes.
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("0"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));
  EXPECT_EQ(Status(), QStringLiteral("Ange KOD för NYSKAPA eller ÄNDRA avsedd DATABAS-post!"));

  // Code 0: the fixed text, the run number to type.
  TypeIntoFocus(QStringLiteral("0"));
  // RecordMode 1 is a new record (NYSKAPA), 2 an existing one being edited, and 0 nothing open, as
  // the later tests show.
  EXPECT_EQ(window->RecordMode, 1);
  // Code 0 always gets "KÖRNUMMER FÖR " plus the prefix, padded to 20. The text field is disabled
  // so it cannot be changed.
  EXPECT_EQ(window->TxtText->text(), QStringLiteral("KÖRNUMMER FÖR DQX   "));
  EXPECT_FALSE(window->TxtText->isEnabled());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtKnmr"));
  EXPECT_EQ(Status(), QStringLiteral("Ange KÖR-nummer för 'DQX' gällande SYSTEM-prefix!"));
  // While a record is open, exit and the prefix box are disabled, and OK and delete stay disabled
  // until the run number is accepted.
  EXPECT_FALSE(window->CmdExit->isEnabled());
  EXPECT_FALSE(window->CboPfix->isEnabled());
  EXPECT_EQ(BackColourOf(window->CboPfix), colour::LightGrey);
  EXPECT_EQ(BackColourOf(window->TxtData), colour::LightYellow);
  EXPECT_FALSE(window->CmdBort->isEnabled());
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  TypeIntoFocus(QStringLiteral("7"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  // A short run number is left-padded with zeros to three digits: "7" becomes "007".
  EXPECT_EQ(window->TxtKnmr->text(), QStringLiteral("007"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [OK] för NYSKAPA aktuell BRQ-post!"));
  Click(window->CmdKlar);
  // The record key is prefix plus code, here "DQX" + "0". RunRecord pads the unpadded text to 20
  // and gives today's date.
  EXPECT_EQ(Record(QStringLiteral("DQX0")), RunRecord(QStringLiteral("DQX0"), QStringLiteral("007"),
                                                      QStringLiteral("KÖRNUMMER FÖR DQX")));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  // A list entry is the code, a space and the 20-character text.
  EXPECT_EQ(Items(window->CboData), QStringList{QStringLiteral("0 KÖRNUMMER FÖR DQX   ")});
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("1"));

  // A text code typed into the list in lower case: upper-cased, D2 blank.
  TypeIntoFocus(QStringLiteral("a"));
  // A key typed while the list has focus becomes the code, upper-cased. "A" is not on file, so
  // mode 1.
  EXPECT_EQ(window->TxtData->text(), QStringLiteral("A"));
  EXPECT_EQ(window->RecordMode, 1);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));
  EXPECT_EQ(Status(), QStringLiteral("Ange TEXT eller [ENTER] för 'A' gällande TRANSAKTIONS-text!"));
  // Only code 0 takes a run number, so the field is disabled for text codes.
  EXPECT_FALSE(window->TxtKnmr->isEnabled());
  TypeIntoFocus(QStringLiteral("inleverans"));
  PressIntoFocus(Qt::Key_Return);
  // The text is upper-cased and padded to 20.
  EXPECT_EQ(window->TxtText->text(), QStringLiteral("INLEVERANS          "));
  Click(window->CmdKlar);
  EXPECT_EQ(Record(QStringLiteral("DQXA")),
            RunRecord(QStringLiteral("DQXA"), QString(), QStringLiteral("INLEVERANS")));

  // A run number left empty on a new code 0 is 000 (another system).
  Click(window->CmdBryt);  // the list: back to the prefix
  ASSERT_EQ(FocusName(), QStringLiteral("CboPfix"));
  ChoosePrefix(QStringLiteral("FZM"));
  TypeIntoFocus(QStringLiteral("0"));
  // Enter on an empty run number: the record below shows it stored as "000".
  PressIntoFocus(Qt::Key_Return);
  Click(window->CmdKlar);
  EXPECT_EQ(Record(QStringLiteral("FZM0")), RunRecord(QStringLiteral("FZM0"), QStringLiteral("000"),
                                                      QStringLiteral("KÖRNUMMER FÖR FZM")));
  // No message box appeared anywhere in this run.
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

// Both records are imported with an old date. The text code carries digits in D2, which a rewrite
// must blank.
TEST_F(RunNumberTest, RewrittenCodesTakeTheFixedTextAndBlankD2AndADeleteNeedsJa) {
  // Written elsewhere: code 0 with another text, a text code with digits in D2.
  ASSERT_TRUE(ImportRecords({RunRecord(QStringLiteral("OXJ0"), QStringLiteral("041"), QStringLiteral("ANNAN TEXT"),
                                       QStringLiteral("20200101")),
                             RunRecord(QStringLiteral("OXJC"), QStringLiteral("123"), QStringLiteral("KASSA"),
                                       QStringLiteral("20200101"))}));
  ASSERT_TRUE(Start());
  ChoosePrefix(QStringLiteral("OXJ"));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  // Until rewritten, the list shows the stored texts, not the fixed code 0 text.
  EXPECT_EQ(Items(window->CboData),
            (QStringList{QStringLiteral("0 ANNAN TEXT          "), QStringLiteral("C KASSA               ")}));
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("2"));

  // Code 0 from the list: EDITERA, locked, the old run number kept by Enter.
  PressIntoFocus(Qt::Key_Down);
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->RecordMode, 2);
  // The date shown is the stored one. The rewrite below gives today's date.
  EXPECT_EQ(window->LblDatum->text(), QStringLiteral("20200101"));
  EXPECT_EQ(window->TxtText->text(), QStringLiteral("KÖRNUMMER FÖR OXJ   "));
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("0 ANNAN TEXT          "));
  // From another handle the open record reads 84 while this window holds it, and 0 once the write
  // releases it.
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("OXJ0")), 84);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtKnmr"));
  // The run number field starts empty. Enter on it keeps the stored 041.
  EXPECT_TRUE(window->TxtKnmr->text().isEmpty());
  EXPECT_TRUE(window->CmdKlar->isEnabled());
  EXPECT_TRUE(window->CmdBort->isEnabled());
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtKnmr->text(), QStringLiteral("041"));
  Click(window->CmdKlar);
  EXPECT_EQ(Record(QStringLiteral("OXJ0")), RunRecord(QStringLiteral("OXJ0"), QStringLiteral("041"),
                                                      QStringLiteral("KÖRNUMMER FÖR OXJ")));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("OXJ0")), 0);

  // A text code typed into the code field whose D2 held digits: D2 blank.
  PressIntoFocus(Qt::Key_Return);  // empty list text: to the code field
  ASSERT_EQ(FocusName(), QStringLiteral("TxtData"));
  TypeIntoFocus(QStringLiteral("c"));
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("C KASSA               "));
  // For a text code the run number field shows three blanks, whatever digits D2 held.
  EXPECT_EQ(window->TxtKnmr->text(), QStringLiteral("   "));
  PressIntoFocus(Qt::Key_Return);  // the text left empty keeps the old one
  Click(window->CmdKlar);
  EXPECT_EQ(Record(QStringLiteral("OXJC")), RunRecord(QStringLiteral("OXJC"), QString(), QStringLiteral("KASSA")));

  // "&TaBort": the question names the code alone; Nej keeps it open and locked.
  TypeIntoFocus(QStringLiteral("C"));
  ASSERT_EQ(window->RecordMode, 2);
  // Then queues the button that answers the next box, here Nej.
  seams->boxes.Then(QStringLiteral("CmdNej"));
  Click(window->CmdBort);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  // The question names only the code, without the prefix.
  EXPECT_EQ(seams->boxes.seen.at(0).text, QStringLiteral("Skall DATA-posten 'C' tas BORT från BARQVIST-registret?"));
  EXPECT_FALSE(Record(QStringLiteral("OXJC")).isEmpty());
  // After Nej the record stays open and locked, with focus back on OK.
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("OXJC")), 84);
  seams->boxes.Then(QStringLiteral("CmdJa"));
  Click(window->CmdBort);
  EXPECT_TRUE(Record(QStringLiteral("OXJC")).isEmpty());
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  // After the delete, LblIndex drops from 2 to 1.
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("1"));
  // Every box was answered by a queued button.
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// The demo system RZQ holds two codes, 0 and A.
TEST_F(RunNumberTest, AvBrytLeavesNoLockAndTheNextCodeListIsFull) {
  ASSERT_TRUE(Start());
  ChoosePrefix(QStringLiteral("RZQ"));
  ASSERT_EQ(window->LblIndex->text(), QStringLiteral("2"));

  // A code opened from the list: released, back in the list.
  PressIntoFocus(Qt::Key_Down);
  PressIntoFocus(Qt::Key_Down);
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(window->RecordMode, 2);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("RZQA")), 84);
  // This typed text must be thrown away by AvBryt. The stored text is checked below.
  TypeIntoFocus(QStringLiteral("ändrad"));
  Click(window->CmdBryt);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("RZQA")), 0);
  EXPECT_EQ(Record(QStringLiteral("RZQA")).mid(16, 20), QStringLiteral("INLEVERANS").leftJustified(20));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  // The list still has both entries, so opening a code does not narrow it.
  EXPECT_EQ(Items(window->CboData).size(), 2);

  // An existing code typed into the code field: the list's text names it,
  // "&AvBryt" releases it and returns to the list.
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtData"));
  TypeIntoFocus(QStringLiteral("a"));
  ASSERT_EQ(window->RecordMode, 2);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("RZQA")), 84);
  Click(window->CmdBryt);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("RZQA")), 0);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));

  // A new code typed into the code field: back to the prefix, and the list
  // of the prefix chosen again is read in full.
  PressIntoFocus(Qt::Key_Return);
  // "z" is a new code (mode 1). AvBryt on a new code returns to the prefix box, not to the list as
  // it does for an existing code.
  TypeIntoFocus(QStringLiteral("z"));
  ASSERT_EQ(window->RecordMode, 1);
  Click(window->CmdBryt);
  EXPECT_EQ(FocusName(), QStringLiteral("CboPfix"));
  EXPECT_EQ(Status(), QStringLiteral("Välj SYSTEMPREFIX med [UPP]/[NER] och [ENTER] accepterar!"));
  EXPECT_TRUE(window->BrqData->text().isEmpty());
  EXPECT_FALSE(window->CboData->isEnabled());
  // The prefix box keeps RZQ, so a bare Enter chooses it again.
  EXPECT_EQ(window->CboPfix->currentText(), QStringLiteral("RZQ"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(Items(window->CboData),
            (QStringList{QStringLiteral("0 KÖRNUMMER FÖR RZQ   "), QStringLiteral("A INLEVERANS          ")}));
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("2"));

  // "&AvBryt" from the list itself, then the list again: full.
  Click(window->CmdBryt);
  ASSERT_EQ(FocusName(), QStringLiteral("CboPfix"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(Items(window->CboData).size(), 2);
  // The abandoned new code was never written.
  EXPECT_TRUE(Record(QStringLiteral("RZQZ")).isEmpty());
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

TEST_F(RunNumberTest, PrefixesOfferedAreTheInstalledOnesThatNoOtherRegisterOwns) {
  // These two header lines come before the codes in the file and never appear among the offered
  // prefixes.
  const QStringList header = {QStringLiteral("VENKSYSTEM001J"), QStringLiteral("Demo Sågverket AB").leftJustified(30)};
  const QStringList twelve = {"DQX", "FZM", "GXW", "HJQ", "JWZ", "NQY", "OXJ", "RZQ", "UQW", "WXB", "YZJ", "ZQD"};
  // Each case lists the code lines after the header and what the prefix box must offer. "***"
  // separates systems from options.
  const struct {
    const char* what;
    QStringList lines;
    QStringList offered;
  } cases[] = {
      {"the demo installation's systems and options",
       {"DQX", "FZM", "GXW", "HJQ", "OXJ", "RZQ", "WXB", "***", "BXQ", "CZW"},
       {"DQX", "FZM", "GXW", "HJQ", "OXJ", "RZQ", "WXB", "BXQ", "CZW"}},
      {"fifteen systems and six options: the fifteen and the first three options",
       twelve + QStringList{"AAA", "CCC", "DDD", "***", "BXQ", "CZW", "DZJ", "FQX", "GZY", "HXZ"},
       twelve + QStringList{"AAA", "CCC", "DDD", "BXQ", "CZW", "DZJ"}},
      {"a blank entry is skipped and the next closes up", {"DQX", "   ", "RZQ", "***", "   ", "BXQ"},
       {"DQX", "RZQ", "BXQ"}},
      {"a table code of three letters, or a code beginning with one of two letters, is not offered",
       {"PTK", "MVS", "HLT", "VKX", "RKA", "BVQ", "EBX", "LVZ", "LSQ", "G1A", "G2B", "EKO", "PTX", "PEQ", "BEZ",
        "***", "BKQ", "DQX", "OTK"},
       {"DQX"}},
      {"a code matches exactly: lower case overlaps nothing", {"vkx", "ptk", "DQX"}, {"vkx", "ptk", "DQX"}},
  };
  // Each case rewrites the file, starts fresh and stops, so no window or channel carries over to
  // the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WritePrefixFile(header + c.lines);
    ASSERT_TRUE(Start()) << BoxLog();
    EXPECT_EQ(Items(window->CboPfix), c.offered);
    // No prefix is preselected, whatever the list holds.
    EXPECT_TRUE(window->CboPfix->currentText().isEmpty());
    Stop();
  }
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

// The menu is installed because leaving the program starts it.
TEST_F(RunNumberTest, WithoutAnInstalledModuleListTheProgramLeavesForTheMenu) {
  ASSERT_TRUE(InstallMenu());
  QFile::remove(RealPathOf(kPrefixFile));
  PrepareProgramStart(kProgram, QStringLiteral("BJÖR"));
  window = std::make_unique<RunNumberWindow>(*FindRunNumberProgram(kProgram));
  // Load does not return: with the file removed it ends the program by throwing ProgramEnded.
  EXPECT_THROW(window->Load(), ProgramEnded);
  // Two boxes are shown, and only the first, naming the missing file, is checked.
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).text,
            QStringLiteral("Filen 'W:\\WINVENK\\SYSTEM\\PREFIXEN.DAT' finns EJ skapad!"));
  ASSERT_EQ(seams->launcher.starts.size(), 1u);
  // The single launch is the menu program under the demo tree.
  EXPECT_TRUE(seams->launcher.starts.at(0).program.endsWith(QStringLiteral("/P/VENKPRG/BRQ/BRQMENYN.EXE")));
}

TEST_F(RunNumberTest, PrefixBoxTakesOnlyItsListAndTheCodeFieldsRefuseWhatTheyCannotTake) {
  ASSERT_TRUE(Start());
  // Typing into the prefix box: the message, the box emptied, the focus kept.
  TypeIntoFocus(QStringLiteral("R"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).kind, KindWarning);
  EXPECT_EQ(seams->boxes.seen.at(0).text, QStringLiteral("Ange EJ avsett SYSTEMPREFIX utan VÄLJ via VISADE val!"));
  EXPECT_TRUE(window->CboPfix->currentText().isEmpty());
  EXPECT_EQ(FocusName(), QStringLiteral("CboPfix"));
  // Enter on an empty box: nothing chosen.
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(FocusName(), QStringLiteral("CboPfix"));
  EXPECT_FALSE(window->CboData->isEnabled());
  // ChosenPrefix stays empty, so nothing is loaded.
  EXPECT_TRUE(window->ChosenPrefix.isEmpty());

  // The list and the code field: a character that is no letter or digit is
  // refused and taken away; Swedish letters pass and are upper-cased.
  ChoosePrefix(QStringLiteral("RZQ"));
  ASSERT_EQ(FocusName(), QStringLiteral("CboData"));
  // The log is cleared so the size check counts only the next box.
  seams->boxes.seen.clear();
  TypeIntoFocus(QStringLiteral("-"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(window->CboData->currentText().isEmpty());
  // A refused key opens no record, so the mode stays 0.
  EXPECT_EQ(window->RecordMode, 0);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtData"));
  seams->boxes.seen.clear();
  TypeIntoFocus(QStringLiteral("#"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.startsWith(QStringLiteral("Angivet TECKEN-värde [ # ] är EJ tillåtet!")))
      << BoxLog();
  EXPECT_TRUE(window->TxtData->text().isEmpty());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));
  // "å" passes as a letter and becomes "Å". As a new code it gives mode 1.
  TypeIntoFocus(QStringLiteral("å"));
  EXPECT_EQ(window->TxtData->text(), QStringLiteral("Å"));
  EXPECT_EQ(window->RecordMode, 1);

  // The run number takes digits only.
  Click(window->CmdBryt);
  ChoosePrefix(QStringLiteral("RZQ"));
  TypeIntoFocus(QStringLiteral("0"));
  ASSERT_EQ(FocusName(), QStringLiteral("TxtKnmr"));
  seams->boxes.seen.clear();
  // "4" is kept and "x" is refused with one box.
  TypeIntoFocus(QStringLiteral("4x"));
  EXPECT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(window->TxtKnmr->text(), QStringLiteral("4"));
  // The third digit fills the field, "4" + "25", and moves focus to OK without Enter.
  TypeIntoFocus(QStringLiteral("25"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  EXPECT_EQ(Record(QStringLiteral("RZQ0")).mid(11, 3), QStringLiteral("425"));
}

TEST_F(RunNumberTest, ARunNumberPastedWithALetterAmongItsDigitsKeepsOnlyTheDigits) {
  ASSERT_TRUE(Start());
  ChoosePrefix(QStringLiteral("RZQ"));
  TypeIntoFocus(QStringLiteral("0"));
  ASSERT_EQ(FocusName(), QStringLiteral("TxtKnmr"));
  QApplication::clipboard()->setText(QStringLiteral("4x2"));
  // A paste goes through the same check as typing: "4x2" keeps "42" and brings one box.
  QTest::keyClick(window->TxtKnmr, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.contains(QStringLiteral("Endast NUMERISK tillåts!"))) << BoxLog();
  EXPECT_EQ(window->TxtKnmr->text(), QStringLiteral("42"));
  // The third digit moves on to OK, and the write below adds no further box.
  TypeIntoFocus(QStringLiteral("5"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  EXPECT_EQ(Record(QStringLiteral("RZQ0")).mid(11, 3), QStringLiteral("425"));
  EXPECT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
}

TEST_F(RunNumberTest, HelpNotesAreGreyedForAUserWhoTurnedHelpOff) {
  // With "N" the three help notes are still shown but greyed.
  ASSERT_TRUE(Start(QStringLiteral("N")));
  ASSERT_EQ(window->HlpText.size(), 3);
  for (QLabel* help : window->HlpText) {
    EXPECT_TRUE(help->isVisible()) << help->objectName().toStdString();
    EXPECT_FALSE(help->isEnabled()) << help->objectName().toStdString();
  }
  // Stop is needed before a second Start in the same test.
  Stop();
  ASSERT_TRUE(Start());
  for (QLabel* help : window->HlpText) EXPECT_TRUE(help->isEnabled()) << help->objectName().toStdString();
}

TEST_F(RunNumberTest, EveryTextIsShownWholeAndNothingRunsIntoAnotherControl) {
  ASSERT_TRUE(Start());
  // The window's size is given in twips and converted: 7350 by 5520.
  EXPECT_EQ(window->width(), TwipsToPixels(7350));
  EXPECT_EQ(window->height(), TwipsToPixels(5520));
  const QStringList names = {"Frame1",  "Label4",  "CboPfix", "Label1",  "CboData",  "LblDatum", "LblIndex",
                             "HlpText1", "HlpText2", "HlpText3", "Label2", "TxtData",  "Label3",   "TxtKnmr",
                             "Label11", "Label5",  "TxtText", "LblXfile", "CmdBort",  "CmdBryt",  "CmdKlar",
                             "CmdExit", "Mb"};
  // Every control named here is checked, so none overlaps another or cuts off its text.
  ExpectLayoutClear(window.get(), names, Unplaced::Fail);
}

TEST_F(RunNumberTest, TheRealProgramStartsOnTheDemoInstallation) {
  const QString out = tree.filePath(QStringLiteral("shot.png"));
  // The tool runs the real program on the demo tree and writes its window image to out. Exit code
  // 0 is required.
  ASSERT_EQ(RunTool(QStringLiteral("screenshot"), {tree.path(), kProgram, out}), 0);
  const QImage image(out);
  ASSERT_FALSE(image.isNull());
  // The image must have the same size as the window built in-process.
  EXPECT_EQ(image.width(), TwipsToPixels(7350));
  EXPECT_EQ(image.height(), TwipsToPixels(5520));
  // The real run leaves no LINKAREA.DAT under C:\WINVENK\SYSTEM.
  EXPECT_FALSE(QFile::exists(RealPathOf(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT"))));
}

}  // namespace
}  // namespace brq::test
