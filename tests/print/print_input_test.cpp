// The interval codes reached by other ways than typing at their end: a
// character typed inside the code, a paste.
#include <QApplication>
#include <QClipboard>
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

}  // namespace
}  // namespace brq::test
