// The interval codes reached by other ways than typing at their end (a
// character typed inside the code, a paste) and the printer list under the
// mouse wheel.
#include <QApplication>
#include <QClipboard>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <functional>

#include "tests/print/print_fixture.h"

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

}  // namespace
}  // namespace brq::test

