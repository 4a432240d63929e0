// The order of the window's steps as the mouse and the keyboard can break it:
// a button pressed in the middle of an edit, the time-out firing, the window
// closed from its title bar, Tab and the mnemonics. What the record file then
// holds, and whether a lock is left behind, is read from the file.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <functional>

#include "tests/register/register_fixture.h"
#include "tests/support/mnemonic.h"

namespace brq::test {
namespace {

using RegisterStepsTest = RegisterFixture;

// A close request from outside (the title bar's close button, Alt+F4).
bool CloseFromOutside(QWidget* window) {
  QCloseEvent close;
  QApplication::sendEvent(window, &close);
  return close.isAccepted();
}

TEST_F(RegisterStepsTest, AnEditLeftByAvBrytOrTheTimeOutWritesNothingAndLeavesNoLock) {
  const struct {
    const char* how;
    std::function<void(RegisterWindow*)> leave;
  } routes[] = {
      {"AvBryt clicked", [](RegisterWindow* w) { QTest::mouseClick(w->CmdBryt, Qt::LeftButton); }},
      {"AvBryt by Alt+A",
       [](RegisterWindow* w) {
         EXPECT_EQ(PressMnemonic(QApplication::focusWidget(), Qt::Key_A, w->CmdBryt), Mnemonic::Clicked);
       }},
      {"the time-out",
       [](RegisterWindow* w) {
         for (int i = 0; i < 242 && w->TidVisa->isActive(); ++i) w->TidVisa_Timer();
       }},
  };
  ASSERT_TRUE(Start(QStringLiteral("BRQV0300")));
  const QMap<QString, QString> before = ExportedRecords();
  TypeIntoFocus(QStringLiteral("0"));
  for (const auto& r : routes) {
    SCOPED_TRACE(r.how);
    ASSERT_EQ(FocusName(), QStringLiteral("CboData"));
    TypeIntoFocus(QStringLiteral("1"));
    ASSERT_EQ(window->RecordMode, 2);
    ASSERT_EQ(FocusName(), QStringLiteral("TxtSats"));
    TypeIntoFocus(QStringLiteral("9"));
    PressIntoFocus(Qt::Key_Return);
    ASSERT_EQ(FocusName(), QStringLiteral("TxtText"));
    TypeIntoFocus(QStringLiteral("halv"));
    ASSERT_EQ(LockStatusFromOtherHandle(QStringLiteral("RK01")), 84);
    r.leave(window.get());
    EXPECT_EQ(ExportedRecords(), before);
    EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("RK01")), 0);
    EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
    EXPECT_FALSE(window->TxtText->isEnabled());
    EXPECT_FALSE(window->TxtSats->isEnabled());
    EXPECT_FALSE(window->CmdKlar->isEnabled());
    EXPECT_TRUE(window->CmdExit->isEnabled());
  }
  EXPECT_EQ(seams->boxes.unexpected, 0) << BoxLog();
}

TEST_F(RegisterStepsTest, ACloseFromOutsideInTheMiddleOfAnEditAsksAndOnNejLeavesTheRecordOpenAndLocked) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0300")));
  const QMap<QString, QString> before = ExportedRecords();
  TypeIntoFocus(QStringLiteral("0"));
  TypeIntoFocus(QStringLiteral("1"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtText"));
  TypeIntoFocus(QStringLiteral("halv"));

  seams->boxes.Then(QStringLiteral("Nej"));
  EXPECT_FALSE(CloseFromOutside(window.get()));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen[0].title, QStringLiteral("Avslutas"));
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));
  EXPECT_EQ(window->TxtText->text(), QStringLiteral("halv"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("RK01")), 84);
  EXPECT_TRUE(window->TidVisa->isActive());
  EXPECT_EQ(ExportedRecords(), before);

  // Ja: the program leaves for the menu; the half-entered text is not written
  // and the record's lock goes with the closed file.
  ASSERT_TRUE(InstallMenu());
  seams->boxes.Then(QStringLiteral("Ja"));
  EXPECT_THROW(CloseFromOutside(window.get()), ProgramEnded);
  EXPECT_EQ(ExportedRecords(), before);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("RK01")), 0);
  EXPECT_EQ(seams->boxes.unexpected, 0) << BoxLog();
}

TEST_F(RegisterStepsTest, AHalfEnteredNewRecordClosedFromOutsideIsNotWritten) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0300")));
  ASSERT_TRUE(InstallMenu());
  const QMap<QString, QString> before = ExportedRecords();
  TypeIntoFocus(QStringLiteral("0"));
  TypeIntoFocus(QStringLiteral("7"));
  ASSERT_EQ(window->RecordMode, 1);
  TypeIntoFocus(QStringLiteral("5"));
  PressIntoFocus(Qt::Key_Return);
  TypeIntoFocus(QStringLiteral("ny"));
  seams->boxes.Then(QStringLiteral("Ja"));
  EXPECT_THROW(CloseFromOutside(window.get()), ProgramEnded);
  EXPECT_EQ(ExportedRecords(), before);
  EXPECT_EQ(seams->boxes.unexpected, 0) << BoxLog();
}

TEST_F(RegisterStepsTest, TabAndTheMnemonicsOfAnOpenRecordReachNoKeyStepAndNoExit) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  const QMap<QString, QString> before = ExportedRecords();
  TypeIntoFocus(QStringLiteral("0"));
  TypeIntoFocus(QStringLiteral("1"));
  ASSERT_EQ(window->RecordMode, 2);
  const QString opened = FocusName();
  const QStringList closed = {QStringLiteral("TxtSkod"), QStringLiteral("CboData"), QStringLiteral("TxtData"),
                              QStringLiteral("CmdExit")};
  for (int key : {int(Qt::Key_Tab), int(Qt::Key_Backtab)}) {
    for (int i = 0; i < 12; ++i) {
      PressIntoFocus(key);
      EXPECT_FALSE(closed.contains(FocusName())) << FocusName().toStdString();
    }
  }
  // The exit's mnemonic and Escape: the exit is off while the record is open.
  EXPECT_EQ(PressMnemonic(QApplication::focusWidget(), Qt::Key_Y, window->CmdExit), Mnemonic::PressedNothing);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_TRUE(seams->launcher.starts.empty());
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("PT01")), 84);
  EXPECT_EQ(ExportedRecords(), before);
  (void)opened;
}

TEST_F(RegisterStepsTest, AMnemonicWhileTheListsDropDownIsOpenPressesNothing) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  TypeIntoFocus(QStringLiteral("0"));
  ASSERT_EQ(FocusName(), QStringLiteral("CboData"));
  ASSERT_TRUE(window->CmdExit->isEnabled());
  QComboBox* list = window->CboData;
  QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  // "MEN&YN" by its mnemonic, sent where the keys go while the list is open.
  EXPECT_EQ(PressMnemonic(popup, Qt::Key_Y, window->CmdExit), Mnemonic::PressedNothing);
  QApplication::processEvents();
  EXPECT_FALSE(window->CmdExit->isDown());
  EXPECT_TRUE(seams->launcher.starts.empty());
  if (QApplication::activePopupWidget()) QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
  ASSERT_TRUE(Activate(window.get()));
  QApplication::processEvents();
  EXPECT_EQ(window->RecordMode, 0);
  EXPECT_EQ(list->currentText(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

// Keys typed while a mnemonic's click is pending (Qt clicks the button a
// moment after Alt+letter) wait for it and then reach the control that has
// the focus, in order, as after a mouse click: a new record saved by Alt+O
// and the next code typed at once opens that code's record. None arrives
// before the click, and none twice. (Where the click is dropped:
// MasterTest.AMnemonicsClickThatFallsDue...)
TEST_F(RegisterStepsTest, KeysTypedWhileAMnemonicsClickIsPendingReachTheControlFocusedAfterIt) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0500")));
  TypeIntoFocus(QStringLiteral("0"));
  // A new record, its text typed, the focus on "&OK".
  TypeIntoFocus(QStringLiteral("5"));
  ASSERT_EQ(window->RecordMode, 1);
  TypeIntoFocus(QStringLiteral("kaj"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(PressMnemonic(QApplication::focusWidget(), Qt::Key_O, window->CmdKlar,
                          [&] {
                            TypeIntoFocus(QStringLiteral("23"));
                            // Nothing of them has arrived yet.
                            EXPECT_EQ(window->TxtData->text(), QStringLiteral("5"));
                            EXPECT_EQ(window->TxtText->text(), FixText(QStringLiteral("KAJ"), 20));
                          }),
            Mnemonic::Clicked);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("LV05")),
            RegisterRecordText(QStringLiteral("LV05"), QString(), QStringLiteral("KAJ"), QString(),
                               QStringLiteral("BJÖR"), kToday));
  // `2` opened its record from the list, `3` went into that record's text.
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->TxtData->text(), QStringLiteral("2"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));
  EXPECT_EQ(window->TxtText->text(), QStringLiteral("3"));
  EXPECT_EQ(seams->boxes.unexpected, 0) << BoxLog();
}

}  // namespace
}  // namespace brq::test
