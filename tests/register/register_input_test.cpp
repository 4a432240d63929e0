// Text and choices that reach the register window other than by typing:
// pasted, dropped, chosen with the keys or the mouse in the code list.
// What the record then holds is read from the record file.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QWheelEvent>
#include <functional>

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

TEST_F(RegisterInputTest, EnterOnTheFocusedOkPressesItOnceHoweverLongTheKeyIsHeld) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  TypeIntoFocus(QStringLiteral("0"));
  TypeIntoFocus(QStringLiteral("5"));
  TypeIntoFocus(QStringLiteral("träpall"));
  PressIntoFocus(Qt::Key_Return);
  TypeIntoFocus(QStringLiteral("2"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  // The repeats of a key held down press nothing.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(window->CmdKlar, &repeat);
  EXPECT_FALSE(ExportedRecords().contains(QStringLiteral("PT05")));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("PT05")),
            RegisterRecordText(QStringLiteral("PT05"), QString(), QStringLiteral("TRÄPALL"), QStringLiteral("2"),
                               QStringLiteral("BJÖR"), kToday));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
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

TEST_F(RegisterInputTest, ACodeTypedAfterAnItemIsChosenInTheListTakesTheItemsPlace) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  TypeIntoFocus(QStringLiteral("0"));
  ASSERT_EQ(FocusName(), QStringLiteral("CboData"));
  ASSERT_EQ(window->CboData->count(), 4);

  // The item "1 HELPAKET" chosen by each way a list offers, then "5" typed:
  // the new code 5 opens, not the chosen item's 1.
  struct Route {
    const char* name;
    std::function<void()> choose;
  };
  QComboBox* list = window->CboData;
  QWidget* master = window.get();
  const QList<Route> routes = {
      {"Down",
       [] {
         PressIntoFocus(Qt::Key_Down);  // the first item
         PressIntoFocus(Qt::Key_Down);
       }},
      {"the drop-down",
       [list, master] {
         QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
         QAbstractItemView* view = list->view();
         ASSERT_TRUE(view->isVisible());
         const QRect item = view->visualRect(view->model()->index(1, 0));
         QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
         ASSERT_TRUE(Activate(master));
         QApplication::processEvents();  // the closed drop-down's activation events
       }},
      {"the wheel",
       [list] {
         const QPoint at = list->rect().center();
         for (int i = 0; i < 2; ++i) {
           QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
           QApplication::sendEvent(list, &wheel);
         }
       }},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(FocusName(), QStringLiteral("CboData"));
    r.choose();
    ASSERT_EQ(list->currentText(), QStringLiteral("1 HELPAKET            "));
    EXPECT_TRUE(list->isEnabled());  // chosen, not yet taken
    TypeIntoFocus(QStringLiteral("5"));
    EXPECT_EQ(window->RecordMode, 1);
    EXPECT_EQ(window->TxtData->text(), QStringLiteral("5"));
    EXPECT_EQ(list->currentText(), QStringLiteral("5"));
    EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("PT01")), 0);
    Click(window->CmdBryt);
  }
  // Chosen and taken with Enter, the item opens.
  PressIntoFocus(Qt::Key_Down);
  PressIntoFocus(Qt::Key_Down);
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->TxtData->text(), QStringLiteral("1"));
  Click(window->CmdBryt);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(RegisterInputTest, ACodeDroppedOntoAKeyFieldWithoutTheFocusOpensNothing) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0900")));
  ASSERT_EQ(FocusName(), QStringLiteral("CboData"));
  ASSERT_TRUE(window->TxtData->isEnabled());

  // The list has the focus: a unit dropped onto the code field beside it.
  DropText(window->TxtData, QStringLiteral("st"));
  EXPECT_EQ(window->TxtData->text(), QString());
  EXPECT_TRUE(window->CboData->isEnabled());
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EKST")), 0);

  // The code field has the focus: a unit dropped onto the list.
  PressIntoFocus(Qt::Key_Tab);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtData"));
  DropText(window->CboData->lineEdit(), QStringLiteral("m3"));
  EXPECT_EQ(window->CboData->currentText(), QString());
  EXPECT_TRUE(window->CboData->isEnabled());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EKM3")), 0);

  // Dropped onto the field that has the focus, a code comes in as typed.
  DropText(window->TxtData, QStringLiteral("st"));
  ASSERT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->TxtData->text(), QStringLiteral("ST"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EKST")), 84);
  Click(window->CmdBryt);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EKST")), 0);
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

}  // namespace
}  // namespace brq::test
