// Text and choices that reach the register window other than by typing:
// pasted, dropped, chosen with the keys or the mouse in the code list.
// What the record then holds is read from the record file.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "tests/register/register_fixture.h"

namespace brq::test {
namespace {

using RegisterInputTest = RegisterFixture;

// A text dropped onto the start of a field.
void DropText(QLineEdit* field, const QString& text) {
  QMimeData mime;
  mime.setText(text);
  const QPoint at(1, field->height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &drop);
  QApplication::processEvents();
}

TEST_F(RegisterInputTest, OfTextOfSeveralLinesOnlyTheFirstLineComesInAndTheRecordStaysWhole) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0300")));
  TypeIntoFocus(QStringLiteral("2"));  // a language without codes yet
  TypeIntoFocus(QStringLiteral("7"));
  ASSERT_EQ(window->RecordMode, 1);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtText"));

  // Pasted with Ctrl+V or dropped, with each kind of line break, at the end
  // of the text or before it: the first line at the caret, the text after
  // the caret kept.
  struct Case {
    const char* name;
    QString typed;
    int caret;
    QString text;
    bool dropped;
    QString shown;
  };
  const QList<Case> cases = {
      {"pasted, CR LF", QString(), 0, QStringLiteral("ek\r\nbok"), false, QStringLiteral("ek")},
      {"pasted, LF", QStringLiteral("gran"), 0, QStringLiteral("ek\nbok\nlind"), false, QStringLiteral("ekgran")},
      {"pasted, CR", QStringLiteral("gran"), 4, QStringLiteral(" ek\rbok"), false, QStringLiteral("gran ek")},
      {"pasted, a break first", QStringLiteral("gran"), 4, QStringLiteral("\nbok"), false, QStringLiteral("gran")},
      {"dropped", QStringLiteral("gran"), 0, QStringLiteral("ek \r\nbok"), true, QStringLiteral("ek gran")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->TxtText->clear();
    TypeIntoFocus(c.typed);
    window->TxtText->setCursorPosition(c.caret);
    if (c.dropped) {
      DropText(window->TxtText, c.text);
    } else {
      QApplication::clipboard()->setText(c.text);
      QTest::keyClick(window->TxtText, Qt::Key_V, Qt::ControlModifier);
    }
    EXPECT_EQ(window->TxtText->text(), c.shown);
  }

  // The record holds the first line, its signature and date after it.
  window->TxtText->clear();
  QApplication::clipboard()->setText(QStringLiteral("ek\r\nbok"));
  QTest::keyClick(window->TxtText, Qt::Key_V, Qt::ControlModifier);
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("PE27")),
            RegisterRecordText(QStringLiteral("PE27"), QString(), QStringLiteral("EK"), QString(),
                               QStringLiteral("BJÖR"), kToday));
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

}  // namespace
}  // namespace brq::test
