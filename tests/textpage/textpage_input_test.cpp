// Text reaching a page's rows by other ways than typing, and what the saved
// records then hold.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <functional>

#include "tests/textpage/textpage_fixture.h"

namespace brq::test {
namespace {

using TextPageInputTest = TextPageFixture;

// Builds page 03 as it is stored before the test: nine records keyed "031" to "039", each holding
// "Text g 0" to "Text g 5" in rows 0-5, blank rows 6-9, reserved mark "R" and the old date
// 20200101.
QStringList StoredPage03() {
  QStringList records;
  for (int g = 1; g <= 9; ++g) {
    QStringList texts;
    for (int i = 0; i < 6; ++i) texts << QStringLiteral("Text %1 %2").arg(g).arg(i);
    records << TextRecordText(QStringLiteral("03") + QString::number(g), texts, QStringLiteral("R"),
                              QStringLiteral("20200101"));
  }
  return records;
}

// A row shows a line break, a tab or another control character as a blank:
// a paste, drop or input method bringing one stores the blank, never the
// control character (a line break inside a fixed-width record).
TEST_F(TextPageInputTest, LineBreaksAndTabsArrivingInARowAreSavedAsTheBlanksTheRowShows) {
  // The records must be in the file before Start, so that loading the page fills group 1 with the
  // stored texts that each route then replaces.
  ASSERT_TRUE(ImportTextRecords(StoredPage03()));
  ASSERT_TRUE(Start(QStringLiteral("BRQT0203")));
  Click(window->CmdEdit);
  // Each route gives the arriving text, a way to deliver it into a row, and what the row must show
  // afterwards, which is also what the record must hold.
  const struct {
    const char* how;
    QString text;
    std::function<void(QLineEdit*, const QString&)> enter;
    QString saved;
  } routes[] = {
      {"Ctrl+V of two lines", QStringLiteral("Kö\r\npare"),
       [](QLineEdit* row, const QString& t) {
         QApplication::clipboard()->setText(t);
         QTest::keyClick(row, Qt::Key_V, Qt::ControlModifier);
       },
       QStringLiteral("Kö")},
      {"Shift+Insert with a tab", QStringLiteral("Bu\tyer"),
       [](QLineEdit* row, const QString& t) {
         QApplication::clipboard()->setText(t);
         QTest::keyClick(row, Qt::Key_Insert, Qt::ShiftModifier);
       },
       QStringLiteral("Bu yer")},
      {"drop of a line with its line break", QStringLiteral("Käufer\n"),
       [](QLineEdit* row, const QString& t) {
         QMimeData data;
         data.setText(t);
         const QPoint at = row->rect().center();
         QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(row, &enter);
         QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(row, &drop);
       },
       QStringLiteral("Käufer")},
      {"input method with a form feed", QStringLiteral("Ko\fper"),
       [](QLineEdit* row, const QString& t) {
         QInputMethodEvent commit;
         commit.setCommitString(t);
         QApplication::sendEvent(row, &commit);
       },
       QStringLiteral("Ko per")},
  };
  QStringList expected;
  for (int i = 0; i < 4; ++i) {
    const auto& r = routes[i];
    SCOPED_TRACE(r.how);
    // Route i writes row i of group 1; the focus check relies on each Return moving focus one row
    // down, starting at row 0 after the edit click.
    QLineEdit* row = window->Row(1, i);
    ASSERT_EQ(FocusName(), row->objectName());
    // Selecting all and pressing Backspace removes the stored "Text 1 i", so the row holds only
    // what the route brings.
    row->selectAll();
    PressIntoFocus(Qt::Key_Backspace);
    r.enter(row, r.text);
    // Lets queued events from the paste, drop or commit run before the row is read.
    QApplication::processEvents();
    EXPECT_EQ(row->text(), r.saved);
    PressIntoFocus(Qt::Key_Return);
    expected << r.saved;
  }
  // Rows 4 and 5 of group 1 are not touched, so the save must keep their stored texts.
  expected << QStringLiteral("Text 1 4") << QStringLiteral("Text 1 5");
  // The last row of group 9 is row 5 of that group; Return there must move focus on to the finish
  // button.
  QTest::mouseClick(window->Row(9, 5), Qt::LeftButton);
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  // Queues the answer for the information box the save shows; exactly one box may appear.
  seams->boxes.Then(QStringLiteral("CmdExit"));
  Click(window->CmdKlar);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen[0].kind, KindInformation);
  // Record 031 must hold the four arrived texts, the two untouched rows, the kept "R" and today's
  // date.
  EXPECT_EQ(TextRecords().value(QStringLiteral("031")),
            TextRecordText(QStringLiteral("031"), expected, QStringLiteral("R"), kToday));
}

}  // namespace
}  // namespace brq::test
