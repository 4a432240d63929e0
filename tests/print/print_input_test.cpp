// The interval codes reached by other ways than typing at their end (a
// character typed inside the code, a paste) and the printer list under the
// mouse wheel.
#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QWheelEvent>
#include <QCloseEvent>
#include <QtTest/qtestspontaneevent.h>
#include <functional>

#include "tests/print/print_fixture.h"
#include "tests/support/mnemonic.h"

namespace brq::test {
namespace {

using PrintInputTest = PrintFixture;

// A refused character is taken away wherever it came in; what the code had
// and the accepted characters of the same entry stay, the cursor after them.
TEST_F(PrintInputTest, ARefusedCharacterTypedInsideOrPastedIsTakenAwayAndTheCodeKeepsTheRest) {
  const auto typed = [](QLineEdit*, const QString& t) { TypeIntoFocus(t); };
  const auto pasted = [](QLineEdit* field, const QString& t) {
    QApplication::clipboard()->setText(t);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  };
  const struct {
    const char* how;
    QString before;  // the code as it stands, the cursor at `cursor`
    int cursor;
    QString entry;
    std::function<void(QLineEdit*, const QString&)> enter;
    QString after;
    int cursorAfter;
    QString refused;
  } cases[] = {
      {"typed at the end", QStringLiteral("ab"), 2, QStringLiteral("-"), typed, QStringLiteral("ab"), 2,
       QStringLiteral("-")},
      {"typed at the start", QStringLiteral("ab"), 0, QStringLiteral("-"), typed, QStringLiteral("ab"), 0,
       QStringLiteral("-")},
      {"typed in the middle", QStringLiteral("ab"), 1, QStringLiteral(" "), typed, QStringLiteral("ab"), 1,
       QStringLiteral(" ")},
      {"pasted into an empty code", QString(), 0, QStringLiteral("a-b"), pasted, QStringLiteral("ab"), 2,
       QStringLiteral("-")},
      {"pasted in the middle", QStringLiteral("ab"), 1, QStringLiteral(".y"), pasted, QStringLiteral("ayb"), 2,
       QStringLiteral(".")},
  };
  ASSERT_TRUE(Start());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    QLineEdit* from = window->TxtFom1;
    ASSERT_EQ(FocusName(), QStringLiteral("TxtFom1"));
    from->selectAll();
    TypeIntoFocus(c.before);
    if (c.before.isEmpty()) PressIntoFocus(Qt::Key_Backspace);
    from->setCursorPosition(c.cursor);
    seams->boxes.seen.clear();
    c.enter(from, c.entry);
    ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
    EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Angivet TECKEN-värde [ ") + c.refused +
                                             QStringLiteral(" ] är EJ tillåtet!\r\n\r\nEndast ALFA/NUMERISK tillåts!"));
    EXPECT_EQ(from->text(), c.after);
    EXPECT_EQ(from->cursorPosition(), c.cursorAfter);
    EXPECT_EQ(FocusName(), QStringLiteral("TxtFom1"));
  }
  // The code as it stands is the interval's start.
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtFom1->text(), QStringLiteral("AYB "));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtTom1"));
}

// A turn of the mouse wheel over the list, as the window system delivers it.
void Wheel(QWidget* list, int delta) {
  const QPoint at = list->rect().center();
  QWheelEvent wheel(QPointF(at), QPointF(list->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  QApplication::sendEvent(list, &wheel);
  QApplication::processEvents();
}

// The printer shown is the printer the listing goes to: the wheel over the
// list while another control has the focus changes nothing; in the list
// itself it moves the choice, which Enter then activates.
TEST_F(PrintInputTest, TheWheelChangesThePrinterOnlyInTheFocusedListAndThePrintGoesToThePrinterShown) {
  ASSERT_TRUE(Start());
  EnterInterval(QString(), QString());
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar")) << BoxLog();
  ASSERT_EQ(printers.current, QStringLiteral("PDF"));
  ASSERT_TRUE(window->CboPrnt->isEnabled());
  for (int delta : {120, -120, 120}) Wheel(window->CboPrnt, delta);
  EXPECT_EQ(window->CboPrnt->currentText(), QStringLiteral("PDF"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_TRUE(window->CmdKlar->isEnabled());

  // In the focused list the wheel moves the choice; OK waits for Enter.
  window->CboPrnt->setFocus();
  for (int delta : {-120, 120}) Wheel(window->CboPrnt, delta);
  EXPECT_EQ(window->CboPrnt->currentText(), QStringLiteral("Kontor HP"));
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(printers.current, QStringLiteral("Kontor HP"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar")) << BoxLog();
  seams->boxes.Then(QStringLiteral("CmdExit"));
  QTest::mouseClick(window->CmdKlar, Qt::LeftButton);
  ASSERT_FALSE(printers.jobs.empty()) << BoxLog();
  EXPECT_EQ(printers.jobs.back().printer, QStringLiteral("Kontor HP"));
}

// "&OK" pressed by its mnemonic while the interval's end is being typed: the
// field is left first, as a click on the button leaves it, so that its code
// is completed and checked before anything is printed.
TEST_F(PrintInputTest, OkByItsMnemonicLeavesTheIntervalFieldFirst) {
  ASSERT_TRUE(ImportRecords({Rec("AA01", "", "", "", "FÖRE", "", "", "BJÖR", "20220101"),
                             Rec("AB01", "", "", "", "tall", "", "", "BJÖR", "20220101"),
                             Rec("AC01", "", "", "", "efter", "", "", "BJÖR", "20220101")}));
  const struct {
    const char* what;
    QString to;
    QString shown;  // the end of the interval once left
    bool printed;
  } cases[] = {
      {"an end before the start", QStringLiteral("aa"), QString(), false},
      {"an end that takes the group", QStringLiteral("ab"), QStringLiteral("ABöö"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Start());
    printers.jobs.clear();
    EnterInterval(QStringLiteral("AB"), QStringLiteral("AB"));
    ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
    QTest::mouseClick(window->TxtTom1, Qt::LeftButton);
    ASSERT_EQ(FocusName(), QStringLiteral("TxtTom1"));
    TypeIntoFocus(c.to);
    seams->boxes.seen.clear();
    seams->boxes.Then(QStringLiteral("CmdExit"));
    EXPECT_EQ(PressMnemonic(window->TxtTom1, Qt::Key_O, window->CmdKlar),
              c.printed ? Mnemonic::Clicked : Mnemonic::PressedNothing);
    EXPECT_EQ(window->TxtTom1->text(), c.shown);
    EXPECT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
    const QMap<QString, QString> file = ExportedRecords();
    if (c.printed) {
      ASSERT_EQ(printers.jobs.size(), 1u);
      EXPECT_TRUE(LastJob()->PageLines(1).join(QLatin1Char('\n')).contains(QStringLiteral("AB01")));
      EXPECT_EQ(file.value(QStringLiteral("AB01")).mid(16, 4), QStringLiteral("TALL"));
      EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
    } else {
      EXPECT_TRUE(printers.jobs.empty());
      EXPECT_EQ(file.value(QStringLiteral("AB01")).mid(16, 4), QStringLiteral("tall"));
      EXPECT_EQ(FocusName(), QStringLiteral("TxtTom1"));
      EXPECT_FALSE(window->CmdKlar->isEnabled());
    }
    EXPECT_EQ(file.value(QStringLiteral("AC01")).mid(16, 5), QStringLiteral("efter"));
    EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("AB01")), 0);
    EXPECT_EQ(seams->boxes.unexpected, 0) << BoxLog();
    Stop();
  }
}

// The window closed from its title bar while a print runs: the close asks,
// and Nej lets the print go on to its end; no record is left locked. (Ja ends
// the process at once, which a test in this process cannot follow.)
TEST_F(PrintInputTest, ACloseFromOutsideDuringAPrintAsksAndOnNejThePrintGoesOn) {
  ASSERT_TRUE(ImportRecords(StockRecords(200)));
  ASSERT_TRUE(Start());
  bool closed = false;
  bool accepted = true;
  printers.failWhen = [&](PrintCall call, int page, const QString& text) {
    if (call == PrintCall::Text && page == 2 && text == QLatin1String("C080") && !closed) {
      closed = true;
      QTimer::singleShot(0, window.get(), [&] {
        QCloseEvent close;
        QApplication::sendEvent(window.get(), &close);
        accepted = close.isAccepted();
      });
    }
    return false;
  };
  EnterInterval(QStringLiteral("C"), QStringLiteral("C"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  seams->boxes.seen.clear();
  seams->boxes.Then(QStringLiteral("Nej")).Then(QStringLiteral("CmdExit"));
  QTest::mouseClick(window->CmdKlar, Qt::LeftButton);
  ASSERT_TRUE(closed);
  EXPECT_FALSE(accepted);
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen[0].title, QStringLiteral("Avslutas"));
  EXPECT_TRUE(LastBoxText().startsWith(QStringLiteral("Önskad UTSKRIFT"))) << BoxLog();
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
  const QMap<QString, QString> file = ExportedRecords();
  for (int i = 0; i < 200; ++i) {
    const QString key = StockKey(i);
    EXPECT_EQ(file.value(key).mid(16, 5), QStringLiteral("STOCK")) << key.toStdString();
  }
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("C080")), 0);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("C199")), 0);
  EXPECT_EQ(seams->boxes.unexpected, 0) << BoxLog();
}

}  // namespace
}  // namespace brq::test

