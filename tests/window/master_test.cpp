// The common handlers of the main window, driven offscreen through the real
// widgets: focus moves, boxes over the window, close from outside, Enter to
// the next field, the help button.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <sys/stat.h>

#include "platform/colours.h"
#include "platform/stdbox.h"
#include "sub/autoload.h"
#include "sub/helpclose.h"
#include "sub/messages.h"
#include "sub/notice.h"
#include "sub/question.h"
#include "sub/states.h"
#include "sub/validators.h"
#include "template/fieldcheck.h"
#include "template/msform.h"
#include "template/qtform.h"
#include "tests/support/hangbound.h"
#include "tests/support/mnemonic.h"
#include "tests/support/tap.h"
#include "window/window_fixture.h"

namespace brq::test {
namespace {

// A window with three fields and a button, every handler logging itself.
class FieldWindow : public TestWindow {
 public:
  FieldWindow() {
    int top = 200;
    for (QLineEdit** f : {&TxtA, &TxtB, &TxtC}) {
      *f = new QLineEdit(this);
      (*f)->setGeometry(TwipsToPixels(300), TwipsToPixels(top), TwipsToPixels(1500), TwipsToPixels(300));
      top += 400;
    }
    TxtA->setObjectName(QStringLiteral("TxtA"));
    TxtB->setObjectName(QStringLiteral("TxtB"));
    TxtC->setObjectName(QStringLiteral("TxtC"));
    setTabOrder(TxtA, TxtB);
    setTabOrder(TxtB, TxtC);
    setTabOrder(TxtC, CmdExit);
    for (QLineEdit* f : {TxtA, TxtB, TxtC}) {
      const QString name = f->objectName();
      OnGotFocus(f, [this, name] { log << QStringLiteral("Got ") + name; });
      OnLostFocus(f, [this, name] { log << QStringLiteral("Lost ") + name; });
      OnChange(f, [this, name] { log << QStringLiteral("Change ") + name; });
    }
    OnGotFocus(CmdExit, [this] { log << QStringLiteral("Got CmdExit"); });
    UseMenuExitPrompt();
  }
  QLineEdit* TxtA = nullptr;
  QLineEdit* TxtB = nullptr;
  QLineEdit* TxtC = nullptr;
  QStringList log;
};

// Types characters that have no key of their own (å, €).
void TypeText(QWidget* w, const QString& text) {
  for (QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The keys that reach the controls it watches, as "control press key" and
// "control release key" (the modifier keys left out), in the order they
// arrive, with whatever else the test writes into the same list.
class KeyLog : public QObject {
 public:
  KeyLog(QStringList& log, std::initializer_list<QWidget*> controls) : log_(log) {
    for (QWidget* c : controls) c->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Alt:
      case Qt::Key_Shift:
      case Qt::Key_Control:
        return false;
      default:
        break;
    }
    const QString name = key->key() == Qt::Key_unknown ? key->text() : QKeySequence(key->key()).toString();
    log_ << watched->objectName() + (event->type() == QEvent::KeyPress ? QStringLiteral(" press ")
                                                                         : QStringLiteral(" release ")) +
                name;
    return false;
  }

 private:
  QStringList& log_;
};

std::string Joined(const QStringList& list) { return list.join(QStringLiteral(", ")).toStdString(); }

const char* kUnits = "HUVUD     A    \r\nP:\r\nD:\r\n  \r\nBRQPRG \r\nDATA   \r\n\r\nW:W:\r\n";

class MasterTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    w = std::make_unique<FieldWindow>();
    Write(QStringLiteral("C:\\WINVENK\\SYSTEM\\DISKUNIT.DAT"), kUnits);
    Write(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT"),
          QByteArray(68, ' ') + "\r\n" + QByteArray(4, ' ') + "ABCD\r\n\r\nTESTPROG/0/0/0/0/0/0/ / /\r\n\r\n\r\n");
  }
  void TearDown() override {
    w.reset();
    other.reset();
    RuntimeFixture::TearDown();
  }
  // The start-up of the window, its first field focused by the last step.
  bool Start(const std::function<void(qint16&)>& step = {}) {
    StartupPlan plan;
    if (step) plan.steps.push_back({QStringLiteral("step"), step});
    plan.finish = [this] {
      w->TxtA->setEnabled(true);
      w->TxtA->setFocus();
    };
    return RunStartup(plan);
  }
  void Activate(QWidget* window) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, kHangBoundMs));
  }
  // An "&OK" button (CmdKlar) on the window, `topTwips` from its top, shown.
  QPushButton* AddOk(int topTwips) {
    auto* ok = new QPushButton(QStringLiteral("&OK"), w.get());
    ok->setObjectName(QStringLiteral("CmdKlar"));
    ok->setGeometry(TwipsToPixels(3000), TwipsToPixels(topTwips), TwipsToPixels(1185), TwipsToPixels(375));
    ok->show();
    return ok;
  }
  // Started, active, the focus in TxtA and the log empty.
  void StartActive() {
    ASSERT_TRUE(Start());
    Activate(w.get());
    ASSERT_TRUE(w->TxtA->hasFocus());
    w->log.clear();
  }

  std::unique_ptr<FieldWindow> w;
  std::unique_ptr<QWidget> other;
};

TEST_F(MasterTest, TheFirstFieldGetsItsGotFocusAtTheEndOfTheStart) {
  const struct {
    const char* what;
    bool otherWindowActive;  // another window is active when the start ends
    bool messageBox;         // a step shows a message and the start goes on
  } cases[] = {{"the window active during its start", false, false},
               {"another window active at the end", true, false},
               {"a message during the start", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    w = std::make_unique<FieldWindow>();
    Write(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT"),
          QByteArray(68, ' ') + "\r\n" + QByteArray(4, ' ') + "ABCD\r\n\r\nTESTPROG/0/0/0/0/0/0/ / /\r\n\r\n\r\n");
    QStringList logAtEnd;
    ASSERT_TRUE(Start([&](qint16&) {
      if (c.otherWindowActive) {
        other = std::make_unique<QWidget>();
        other->show();
        Activate(other.get());
      } else {
        Activate(w.get());
      }
      if (c.messageBox) {
        seams->boxes.Then(QStringLiteral("CmdExit"));
        ShowMessage(QStringLiteral("Notera!"), KindWarning);
      }
    }));
    logAtEnd = w->log;
    Activate(w.get());
    EXPECT_TRUE(w->TxtA->hasFocus());
    EXPECT_EQ(w->log, QStringList{"Got TxtA"});
    if (!c.otherWindowActive && !c.messageBox) {
      EXPECT_EQ(logAtEnd, QStringList{"Got TxtA"}) << "already when the start ends";
    }
    other.reset();
  }
}

// The user turns to another program; meanwhile the window moves the focus
// away and back to the exit button (its focus moves arrive with no active
// window to deliver them to) and shows another text. Back in the window the
// status line shows the exit button's hint; no GotFocus runs, and a field the
// user comes back to keeps what it holds.
TEST_F(MasterTest, TheHintFollowsTheFocusBackFromAnotherProgram) {
  StartActive();
  const QString hint = QStringLiteral("Tryck [MENYN] för ANROP av BRQ-menyn!");
  w->CmdExit->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(w->Mf->text(), hint);
  other = std::make_unique<QWidget>();
  other->show();
  Activate(other.get());
  w->log.clear();
  w->TxtA->setFocus(Qt::OtherFocusReason);
  w->CmdExit->setFocus(Qt::OtherFocusReason);
  SavedStatusText = QStringLiteral("Startar TESTPROG-programmet!");
  RestoreStatusLine();
  Activate(w.get());
  EXPECT_TRUE(w->CmdExit->hasFocus());
  EXPECT_EQ(w->Mf->text(), hint);
  EXPECT_EQ(w->log, QStringList{});

  w->TxtB->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(w->TxtB, QStringLiteral("abc"));
  w->log.clear();
  Activate(other.get());
  Activate(w.get());
  EXPECT_TRUE(w->TxtB->hasFocus());
  EXPECT_EQ(w->TxtB->text(), QStringLiteral("abc"));
  EXPECT_EQ(w->log, QStringList{});
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(MasterTest, AFieldGetsItsFocusHandlersFromTheUserNotFromABoxOverIt) {
  StartActive();
  QTest::keyClick(w->TxtA, Qt::Key_Tab);
  EXPECT_TRUE(w->TxtB->hasFocus());
  EXPECT_EQ(w->log, (QStringList{"Lost TxtA", "Got TxtB"}));

  const struct {
    const char* what;
    std::function<void()> show;
    const char* button;
  } boxes[] = {
      {"message box", [] { ShowMessage(QStringLiteral("Meddelande"), KindInformation); }, "CmdExit"},
      {"question box", [] { ShowQuestion(QStringLiteral("Fråga?"), 0, 2); }, "CmdNej"},
      {"standard box", [] { (void)Show(StandardBoxNotice(QStringLiteral("Fel"))); }, "OK"},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.what);
    w->log.clear();
    bool mainActiveUnderBox = true;
    seams->boxes.Then(QLatin1String(b.button), [&](QWidget* box) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(box, kHangBoundMs));
      mainActiveUnderBox = w->isActiveWindow();
    });
    b.show();
    EXPECT_FALSE(mainActiveUnderBox) << "the box was the active window";
    // The closed box gives the activation back, and the field its focus.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get(), kHangBoundMs));
    EXPECT_TRUE(w->TxtB->hasFocus()) << "the field keeps the focus under the box";
    EXPECT_EQ(w->log, QStringList{});
  }
  w->log.clear();
  QTest::keyClick(w->TxtB, Qt::Key_Tab);
  EXPECT_EQ(w->log, (QStringList{"Lost TxtB", "Got TxtC"}));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// A box's button is pressed by a fresh key only: the repeats of an Enter or
// Escape held down (the one that pressed the window's button that opened the
// box, or that answered the box before) answer no box the user has not read.
TEST_F(MasterTest, RepeatsOfAHeldKeyAnswerNoBox) {
  StartActive();
  int answer = -1;
  const struct {
    const char* what;
    std::function<void()> show;
    const char* button;  // pressed afterwards
    std::function<int()> answer;
  } boxes[] = {
      {"message box", [] { ShowMessage(QStringLiteral("Meddelande"), KindInformation); }, "CmdExit",
       [] { return int(DialogAnswer); }},
      {"question box, default Ja", [] { ShowQuestion(QStringLiteral("Fråga?"), 0, 1); }, "CmdNej",
       [] { return int(DialogAnswer); }},
      {"question box with ST&ÄNG", [] { ShowQuestion(QStringLiteral("Fråga?"), 1, 3); }, "CmdNej",
       [] { return int(DialogAnswer); }},
      {"standard box, default Ja",
       [&] { answer = StandardBox("Fråga?", "Titel", StdButtons::YesNo, StdIcon::Question, 1); }, "Nej",
       [&] { return answer; }},
  };
  const int expected[] = {0, 7, 7, AnswerNo};
  int i = 0;
  for (const auto& b : boxes) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      SCOPED_TRACE(testing::Message() << b.what << " key " << key);
      DialogAnswer = 99;
      seams->boxes
          .Then(QString(),
                [&](QWidget* box) {
                  QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
                  for (int n = 0; n < 3; ++n) {
                    QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
                    QApplication::sendEvent(focus, &repeat);
                  }
                })
          .Then(QLatin1String(b.button));
      b.show();
      EXPECT_TRUE(seams->boxes.script.empty()) << "a repeat answered the box";
      seams->boxes.script.clear();
      EXPECT_EQ(b.answer(), expected[i]);
    }
    ++i;
  }
  EXPECT_EQ(seams->boxes.unexpected, 0);
  EXPECT_TRUE(w->TxtA->hasFocus());
}

// Input that arrives right behind the click that closes a box (a double click
// on its button, a key typed at once) reaches the window only after the box's
// caller has gone on: its wait lets events through until it ends, and the
// window stays refused until then.
TEST_F(MasterTest, InputBehindABoxsClosingClickWaitsForTheBoxsCaller) {
  StartActive();
  const struct {
    const char* what;
    std::function<void()> show;
    std::function<QAbstractButton*(QWidget*)> button;
  } boxes[] = {
      {"message box", [] { ShowMessage(QStringLiteral("Meddelande"), KindInformation); },
       [](QWidget* b) { return static_cast<MsForm*>(b)->CmdExit; }},
      {"question box", [] { ShowQuestion(QStringLiteral("Fråga?"), 0, 2); },
       [](QWidget* b) { return static_cast<QtForm*>(b)->CmdNej; }},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.what);
    w->TxtA->clear();
    w->log.clear();
    seams->boxes.Then(QString(), [&](QWidget* box) {
      QMetaObject::invokeMethod(b.button(box), "click", Qt::QueuedConnection);
      QCoreApplication::postEvent(w->TxtA, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
    });
    b.show();
    EXPECT_EQ(w->TxtA->text(), QString()) << "typed while the box's caller waited";
    EXPECT_EQ(w->log, QStringList{});
    EXPECT_TRUE(w->IsFormEnabled());
    EXPECT_EQ(SuppressEvents, 0);
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(w->TxtA->hasFocus());
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(MasterTest, AClosedBoxGivesTheActivationBackToTheWindowUnderIt) {
  StartActive();
  bool messageActiveAgain = false;
  seams->boxes
      .Then(QStringLiteral("CmdExit"),
            [&](QWidget* message) {
              ASSERT_TRUE(QTest::qWaitForWindowActive(message, kHangBoundMs));
              (void)Show(StandardBoxNotice(QStringLiteral("Fel")));  // a box over the box
              messageActiveAgain = message->isActiveWindow();
            })
      .Then(QStringLiteral("OK"));
  ShowMessage(QStringLiteral("Meddelande"), KindInformation);
  EXPECT_TRUE(messageActiveAgain) << "the standard box gave the activation back to the message box";
  EXPECT_TRUE(w->isActiveWindow()) << "the message box gave it back to the main window";
  EXPECT_TRUE(w->TxtA->hasFocus());
  EXPECT_EQ(w->log, QStringList{});
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(MasterTest, HandlersReturnAtOnceWhileEventsAreSuppressed) {
  StartActive();
  int exempt = 0;
  w->OnGotFocus(w->TxtB, [&] { ++exempt; }, MasterWindow::Suppression::Exempt);
  SuppressEvents = 1;
  QTest::keyClick(w->TxtA, Qt::Key_Tab);
  w->TxtB->setText(QStringLiteral("programmets"));
  EXPECT_TRUE(w->TxtB->hasFocus());
  EXPECT_EQ(w->log, QStringList{});
  EXPECT_EQ(exempt, 1);
  SuppressEvents = 0;
  QTest::keyClicks(w->TxtB, QStringLiteral("x"));
  w->TxtB->setText(QStringLiteral("y"));
  EXPECT_EQ(w->log, (QStringList{"Change TxtB", "Change TxtB"}));
}

TEST_F(MasterTest, EnterMovesToTheNextFieldAlsoUnderSuppression) {
  w->EnterToNext(w->TxtA, w->TxtB);
  StartActive();
  const struct {
    qint16 suppress;
  } cases[] = {{0}, {1}};
  for (const auto& c : cases) {
    w->TxtA->setFocus();
    w->TxtA->clear();
    w->TxtB->setEnabled(false);
    SetBackColour(w->TxtB, colour::LightGrey);
    SuppressEvents = c.suppress;
    QTest::keyClicks(w->TxtA, QStringLiteral("ab"));
    EXPECT_EQ(w->TxtA->text(), QStringLiteral("ab")) << "other keys pass unchanged";
    QTest::keyClick(w->TxtA, Qt::Key_Return);
    EXPECT_TRUE(w->TxtB->isEnabled());
    EXPECT_EQ(BackColourOf(w->TxtB), colour::White);
    EXPECT_TRUE(w->TxtB->hasFocus()) << c.suppress;
    SuppressEvents = 0;
  }
}

TEST_F(MasterTest, KeyPressHandlersSeeTheKeyAndMayReplaceOrDropIt) {
  w->OnKeyPress(w->TxtA, [](qint16& k) {
    if (k == 'x') k = 0;                                  // dropped
    else if (k >= 'a' && k <= 'z') k = qint16(k - 32);   // typed upper case
    else if (k == 0xE5) k = 0xC5;                        // å as Å
  });
  StartActive();
  QTest::keyClicks(w->TxtA, QStringLiteral("axb"));
  TypeText(w->TxtA, QStringLiteral("å"));
  QTest::keyClicks(w->TxtA, QStringLiteral("1"));
  TypeText(w->TxtA, QStringLiteral("\u20AC\u0141"));  // € is Windows-1252, Ł is not
  EXPECT_EQ(w->TxtA->text(), QStringLiteral("ABÅ1\u20AC"));
}

TEST_F(MasterTest, ACloseFromOutsideAsksAndNoKeepsTheProgramRunning) {
  const QString question = QStringLiteral("Vald STÄNGNING är EJ normal!\r\n\r\nSkall 'TESTPROG' stängas?");
  const struct {
    const char* answer;
    bool exitEnabled;
    int exitClicks;
    const char* focus;
  } cases[] = {
      {"Nej", true, 0, "CmdExit"},
      {"Nej", false, 0, "TxtA"},  // a disabled exit button cannot take the focus
      {"Ja", true, 1, "TxtA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.answer << " exit enabled " << c.exitEnabled);
    w = std::make_unique<FieldWindow>();
    Write(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT"),
          QByteArray(68, ' ') + "\r\n" + QByteArray(4, ' ') + "ABCD\r\n\r\nTESTPROG/0/0/0/0/0/0/ / /\r\n\r\n\r\n");
    StartActive();
    w->CmdExit->setEnabled(c.exitEnabled);
    w->Mf->setText(QStringLiteral("Ledtext"));
    seams->boxes.seen.clear();
    QString mfUnderBox;
    seams->boxes.Then(QLatin1String(c.answer), [&](QWidget*) { mfUnderBox = w->Mf->text(); });
    EXPECT_FALSE(w->close());
    ASSERT_EQ(seams->boxes.seen.size(), 1u);
    EXPECT_EQ(seams->boxes.seen[0].title, QStringLiteral("Avslutas"));
    EXPECT_EQ(seams->boxes.seen[0].text, question);
    EXPECT_EQ(seams->boxes.seen[0].buttons, (QStringList{"Ja", "Nej"}));
    EXPECT_EQ(mfUnderBox, QStringLiteral("Program TESTPROG utför STOPP för FORTSATT bearbetning!"));
    EXPECT_EQ(w->exitClicks, c.exitClicks);
    EXPECT_TRUE(w->isVisible());
    Activate(w.get());
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
              QLatin1String(c.focus));
    if (c.exitClicks == 0) {
      EXPECT_EQ(DialogAnswer, 7);
      EXPECT_TRUE(w->IsFormEnabled());
      if (c.exitEnabled) {
        EXPECT_EQ(SuppressEvents, 0);
        EXPECT_EQ(w->log, (QStringList{"Lost TxtA", "Got CmdExit"}));
        EXPECT_EQ(w->Mf->text(), QStringLiteral("Tryck [MENYN] för ANROP av BRQ-menyn!"));
      } else {
        EXPECT_EQ(w->Mf->text(), QStringLiteral("Ledtext"));
      }
    } else {
      EXPECT_EQ(DialogAnswer, 6);
      EXPECT_EQ(AbortFlag, 1);
    }
  }
  // The program's own end closes the window without asking.
  seams->boxes.seen.clear();
  UnloadAllowed = 1;
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(seams->boxes.seen.empty());
}

TEST_F(MasterTest, TheWindowKeepsItsSize) {
  StartActive();
  const QSize size = w->size();
  w->resize(size.width() + 50, size.height() + 30);
  QApplication::processEvents();
  EXPECT_EQ(w->size(), size);
  w->showMinimized();
  w->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(w->size(), size);
  EXPECT_EQ(w->HeightTwips(), SavedFormHeight);
}

TEST_F(MasterTest, TheHelpButtonWritesTheRequestStartsTheViewerAndTheWindowStaysUsable) {
  const QString viewer = QStringLiteral("C:\\WINVENK\\STARTAS\\WORKS\\STODVISA.EXE");
  const QString request = QStringLiteral("C:\\WINVENK\\SYSTEM\\HELPTEXT.DAT");
  const struct {
    const char* what;
    bool viewerThere, requestWritable;
    bool started;
    QStringList boxes;
  } cases[] = {
      {"help shown", true, true, true, {}},
      {"no viewer", false, true, false, {QStringLiteral("Program '") + viewer + QStringLiteral("' finns EJ på DISK-enheten!")}},
      {"request cannot be written", true, false, false, {}},
  };
  w->PlaceHelpButton(6000, 200);
  StartActive();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(Real(viewer));
    QFile::remove(Real(request));
    if (c.viewerThere) Write(viewer, "x");
    seams->files.unwritable.clear();
    if (!c.requestWritable) seams->files.unwritable.insert(Real(request));
    seams->launcher.starts.clear();
    seams->boxes.seen.clear();
    w->TxtA->setFocus();
    QTest::mouseClick(w->CmdHelp, Qt::LeftButton);
    if (c.started) {
      ASSERT_EQ(seams->launcher.starts.size(), 1u);
      EXPECT_EQ(seams->launcher.starts[0].program, Real(viewer));
      EXPECT_TRUE(seams->launcher.starts[0].arguments.isEmpty());
      EXPECT_TRUE(BoxTexts().isEmpty());
    } else {
      EXPECT_TRUE(seams->launcher.starts.empty());
    }
    if (c.requestWritable) {
      EXPECT_EQ(Read(request), QByteArray("TESTPROG\r\n"));
      struct stat st {};
      ASSERT_EQ(stat(QFile::encodeName(Real(request)).constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      if (!c.boxes.isEmpty()) {
        EXPECT_EQ(BoxTexts(), c.boxes);
      }
    } else {
      EXPECT_FALSE(Exists(request));
      ASSERT_EQ(BoxTexts().size(), 1);
      EXPECT_TRUE(BoxTexts()[0].startsWith(QStringLiteral("Filen '") + request + QStringLiteral("' kan EJ skapas!")));
    }
    EXPECT_EQ(HelpRequestProgram, QStringLiteral("TESTPROG"));
    // Usable afterwards: enabled, events on, and the user types on.
    EXPECT_TRUE(w->IsFormEnabled());
    EXPECT_EQ(SuppressEvents, 0);
    Activate(w.get());
    w->TxtC->setFocus();
    w->TxtC->clear();
    QTest::keyClicks(w->TxtC, QStringLiteral("ok"));
    EXPECT_EQ(w->TxtC->text(), QStringLiteral("ok"));
  }
}

TEST_F(MasterTest, HelpButtonHints) {
  w->PlaceHelpButton(6000, 200);
  StartActive();
  w->Mf->setText(QStringLiteral("Ledtext"));
  SavedStatusText = QStringLiteral("Ledtext");
  w->CmdHelp->setFocus();
  EXPECT_EQ(w->Mf->text(), QStringLiteral("Tryck [ ! ] för VISA avsedda HJÄLP-text!"));
  ShowReturnHint();
  EXPECT_EQ(w->Mf->text(), QStringLiteral("Markera TIDIGARE aktiva <FUNKTION> eller <FÄLT> efter PROGRAM-anropet!"));
  EXPECT_EQ(ForeColourOf(w->Mf), colour::Black);
  EXPECT_EQ(BackColourOf(w->Mb), colour::White);
  w->TxtA->setFocus();  // LostFocus of the help button restores the status line
  EXPECT_EQ(w->Mf->text(), QStringLiteral("Tryck [ ! ] för VISA avsedda HJÄLP-text!"));
  // Under a wait notice the return hint leaves the notice alone.
  BeginWait();
  ShowReturnHint();
  EXPECT_EQ(w->Mf->text(), WaitNotice());
  // Under suppression the focus leaves the status line alone.
  EndWait();
  SuppressEvents = 1;
  w->Mf->setText(QStringLiteral("Orörd"));
  w->CmdHelp->setFocus();
  EXPECT_EQ(w->Mf->text(), QStringLiteral("Orörd"));
}

TEST_F(MasterTest, TrapsPromptsAndListsLeftWhite) {
  auto* trap = new QPushButton(QStringLiteral("."), w.get());
  trap->setObjectName(QStringLiteral("CmdHide"));
  auto* prompt = new QPushButton(QStringLiteral("&Ändra"), w.get());
  prompt->setObjectName(QStringLiteral("CmdEdit"));
  trap->show();
  prompt->show();
  w->FocusTrap(trap, w->TxtC);
  w->FixedPrompt(prompt, QStringLiteral("Tryck [ÄNDRA] för ÄNDRA valfria BLANKETT-rader!"));
  w->WhiteWhenLeft(w->TxtB);
  StartActive();
  trap->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(w->TxtC->hasFocus());
  prompt->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(w->Mf->text(), QStringLiteral("Tryck [ÄNDRA] för ÄNDRA valfria BLANKETT-rader!"));
  SetBackColour(w->TxtB, colour::LightYellow);
  w->TxtB->setFocus();
  w->TxtA->setFocus();
  EXPECT_EQ(BackColourOf(w->TxtB), colour::White);
}

TEST_F(MasterTest, ARefusedCharacterEmptiesTheFieldAndKeepsItsFocus) {
  w->OnChange(w->TxtB, [this] { CheckFieldCharacters(w->TxtB, TestDigits); });
  StartActive();
  QTest::keyClick(w->TxtA, Qt::Key_Tab);
  w->log.clear();
  seams->boxes.Then(QStringLiteral("OK"));
  QTest::keyClicks(w->TxtB, QStringLiteral("1a"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].title, QStringLiteral("Felmeddelande"));
  EXPECT_EQ(seams->boxes.seen[0].text,
            QStringLiteral("Angivet TECKEN-värde [ a ] är EJ tillåtet!\r\n\r\nEndast NUMERISK tillåts!"));
  EXPECT_EQ(w->TxtB->text(), QString());
  Activate(w.get());
  EXPECT_TRUE(w->TxtB->hasFocus());
  // The emptying is the program's own: no Change for it, no focus handlers for the box.
  EXPECT_EQ(w->log, (QStringList{"Change TxtB", "Change TxtB"}));
  EXPECT_EQ(SuppressEvents, 0);
}

// A field that refuses what it holds when it is left shows its message and
// takes the focus back: the control the focus was leaving for never had
// it, neither GotFocus nor LostFocus. Also when the window's activation
// comes back from the box only after the field has taken the focus back,
// as a window manager on a busy machine may give it (here another window
// holds it until the test gives it back).
TEST_F(MasterTest, AFieldThatTakesTheFocusBackWhenLeftGivesTheNextControlNoFocus) {
  bool refuse = false;
  w->OnLostFocus(w->TxtA, [this, &refuse] {
    if (!std::exchange(refuse, false)) return;
    (void)Show(StandardBoxNotice(QStringLiteral("Fel")));
    w->TxtA->setFocus(Qt::OtherFocusReason);
  });
  StartActive();
  const struct {
    const char* what;
    bool late;
  } cases[] = {{"the activation back as the box closes", false}, {"the activation back late", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    w->log.clear();
    refuse = true;
    seams->boxes.Then(QStringLiteral("OK"), [&](QWidget*) {
      if (!c.late) return;
      other = std::make_unique<QWidget>();
      other->show();
      Activate(other.get());
    });
    QTest::keyClick(w->TxtA, Qt::Key_Tab);
    EXPECT_EQ(w->isActiveWindow(), !c.late);
    Activate(w.get());
    EXPECT_TRUE(w->TxtA->hasFocus());
    EXPECT_EQ(w->log, (QStringList{"Lost TxtA", "Got TxtA"})) << w->log.join(QLatin1Char(' ')).toStdString();
    other.reset();
  }
  EXPECT_EQ(seams->boxes.seen.size(), 2u);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(MasterTest, FlagAndNumberFieldsTakeTheTextTheirRoutinesLeave) {
  StartActive();
  const struct {
    const char* typed;
    const char* text;
    std::uint32_t fore, back;
    qint16 result;
  } flags[] = {{"+", "J", colour::White, colour::Green, 0}, {"n", "N", colour::White, colour::Red, 0},
               {"x", "X", colour::Navy, colour::White, 1}};
  for (const auto& f : flags) {
    w->TxtA->setText(QLatin1String(f.typed));
    if (f.result == 1) seams->boxes.Then(QStringLiteral("OK"));
    w->log.clear();
    EXPECT_EQ(CheckYesNoField(w->TxtA), f.result) << f.typed;
    EXPECT_EQ(w->TxtA->text(), QLatin1String(f.text));
    EXPECT_EQ(ForeColourOf(w->TxtA), f.fore);
    EXPECT_EQ(BackColourOf(w->TxtA), f.back);
    EXPECT_EQ(w->log, QStringList{}) << "written by the program's own hand";
  }
  const struct {
    const char* typed;
    qint16 result;
    const char* shown;
  } numbers[] = {{"12,5", 0, " 12.50"}, {"5", 0, "  5.00"}, {"1234", 1, "1234"}};
  for (const auto& n : numbers) {
    w->TxtC->setText(QLatin1String(n.typed));
    if (n.result == 1) seams->boxes.Then(QStringLiteral("OK"));
    qint16 intDigits = 3;
    SignMode mode = 0;
    const qint16 result = CheckNumberField(w->TxtC, intDigits, 2, mode);
    EXPECT_EQ(result, n.result) << n.typed;
    if (result == 0) FormatNumberInField(w->TxtC, intDigits, 2, mode);
    EXPECT_EQ(w->TxtC->text(), QLatin1String(n.shown));
  }
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(MasterTest, AnIntervalRefusalIsShownUnderSuppression) {
  StartActive();
  qint16 suppressUnderBox = 0;
  seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget*) { suppressUnderBox = SuppressEvents; });
  EXPECT_EQ(CheckIntervalOrder(QStringLiteral("B"), QString()), 1);
  EXPECT_EQ(suppressUnderBox, 1);
  EXPECT_EQ(SuppressEvents, 0);
  EXPECT_EQ(CheckIntervalOrder(QString(), QStringLiteral("B")), 0);
  EXPECT_EQ(seams->boxes.seen.size(), 1u);
}

TEST_F(MasterTest, AListPopupIsNoFocusMove) {
  auto* list = new QComboBox(w.get());
  list->setObjectName(QStringLiteral("CboData"));
  list->addItems({QStringLiteral("ett"), QStringLiteral("två")});
  list->setGeometry(TwipsToPixels(3000), TwipsToPixels(200), TwipsToPixels(1500), TwipsToPixels(300));
  list->show();
  QStringList log;
  w->OnGotFocus(list, [&] { log << QStringLiteral("Got"); });
  w->OnLostFocus(list, [&] { log << QStringLiteral("Lost"); });
  StartActive();
  list->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(log, QStringList{"Got"});
  list->showPopup();
  QApplication::processEvents();
  list->hidePopup();
  QApplication::processEvents();
  EXPECT_TRUE(list->hasFocus());
  EXPECT_EQ(log, QStringList{"Got"});
  w->TxtA->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(log, (QStringList{"Got", "Lost"}));
}

TEST_F(MasterTest, EscapePressesTheCancelButtonWhileItCanBePressed) {
  w->SetCancelButton(w->CmdExit);
  StartActive();
  QTest::keyClick(w->TxtA, Qt::Key_Escape);
  EXPECT_EQ(w->exitClicks, 1);
  w->CmdExit->setEnabled(false);
  QTest::keyClick(w->TxtA, Qt::Key_Escape);
  EXPECT_EQ(w->exitClicks, 1);
  w->CmdExit->setEnabled(true);
  w->SetFormEnabled(false);  // a box is open
  QTest::keyClick(w->TxtA, Qt::Key_Escape);
  EXPECT_EQ(w->exitClicks, 1);
  w->SetFormEnabled(true);
}

TEST_F(MasterTest, AComboChangesWhenTheUserTypesInIt) {
  auto* combo = new QComboBox(w.get());
  combo->setObjectName(QStringLiteral("CboData"));
  combo->setEditable(true);
  combo->setGeometry(TwipsToPixels(3000), TwipsToPixels(200), TwipsToPixels(1500), TwipsToPixels(300));
  combo->show();
  int changes = 0;
  w->OnChange(combo, [&] { ++changes; });
  StartActive();
  combo->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(combo, QStringLiteral("ab"));
  TypeText(combo, QStringLiteral("\u0141"));  // not Windows-1252: refused
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(combo->currentText(), QStringLiteral("ab"));
  combo->setEditText(QStringLiteral("programmets"));
  QTest::keyClick(combo, Qt::Key_Return);  // no new list entry
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(combo->count(), 0);
}


// Sends a close request from outside (the window manager's close button).
bool CloseFromOutside(QWidget* window) {
  QCloseEvent close;
  QApplication::sendEvent(window, &close);
  return close.isAccepted();
}

TEST_F(MasterTest, ACloseFromOutsideWhileABoxIsOpenIsRefusedAndLeavesTheSuppressionAlone) {
  const struct {
    const char* what;
    qint16 suppressBefore;  // 1: a routine holds the suppression when it shows the box
    std::function<void()> show;
    const char* button;
  } cases[] = {
      {"message box", 0, [] { ShowMessage(QStringLiteral("Meddelande"), KindInformation); }, "CmdExit"},
      {"message box of a routine", 1, [] { ShowMessage(QStringLiteral("Meddelande"), KindWarning); }, "CmdExit"},
      {"lock box", 1, [] { ShowMessage(QStringLiteral("Låst"), KindLocked); }, "CmdExit"},
      {"question box", 0, [] { ShowQuestion(QStringLiteral("Fråga?"), 0, 2); }, "CmdNej"},
      {"question box of a routine", 1, [] { ShowQuestion(QStringLiteral("Fråga?"), 1, 3); }, "CmdExit"},
      {"standard box", 0, [] { (void)Show(StandardBoxNotice(QStringLiteral("Fel"))); }, "OK"},
  };
  StartActive();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seams->boxes.seen.clear();
    SuppressEvents = c.suppressBefore;
    bool accepted = true;
    qint16 suppressUnderBox = -1, suppressAfterClose = -1;
    seams->boxes.Then(QLatin1String(c.button), [&](QWidget*) {
      suppressUnderBox = SuppressEvents;
      accepted = CloseFromOutside(w.get());
      accepted = CloseFromOutside(w.get()) || accepted;  // and once more
      suppressAfterClose = SuppressEvents;
    });
    c.show();
    EXPECT_FALSE(accepted);
    ASSERT_EQ(seams->boxes.seen.size(), 1u) << "no close question over the box";
    EXPECT_EQ(suppressAfterClose, suppressUnderBox);
    EXPECT_EQ(SuppressEvents, c.suppressBefore);
    EXPECT_EQ(w->exitClicks, 0);
    EXPECT_EQ(AbortFlag, 0);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->IsFormEnabled());
  }
  // With the boxes closed the close asks again.
  SuppressEvents = 0;
  seams->boxes.seen.clear();
  seams->boxes.Then(QStringLiteral("Nej"));
  EXPECT_FALSE(CloseFromOutside(w.get()));
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].title, QStringLiteral("Avslutas"));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(MasterTest, ACloseFromOutsideDuringTheStartIsRefused) {
  bool accepted = true;
  qint16 suppressAfterClose = -1;
  ASSERT_TRUE(Start([&](qint16&) {
    Activate(w.get());
    accepted = CloseFromOutside(w.get());
    suppressAfterClose = SuppressEvents;
  }));
  EXPECT_FALSE(accepted);
  EXPECT_EQ(suppressAfterClose, 1);
  EXPECT_TRUE(seams->boxes.seen.empty());
  EXPECT_EQ(w->exitClicks, 0);
}

// The field `w` types into: a text field, or the text part of an editable combo.
QLineEdit* TextPart(QWidget* w) {
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->lineEdit();
  return qobject_cast<QLineEdit*>(w);
}

// Pastes through the field's own context menu.
void PasteFromContextMenu(QWidget* w) {
  QLineEdit* edit = TextPart(w);
  const QPoint at = edit->rect().center();
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
  QApplication::sendEvent(edit, &menuEvent);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  const QString pasteKey = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
  QAction* paste = nullptr;
  for (QAction* a : menu->actions())
    if (a->objectName() == QLatin1String("edit-paste") || a->text().endsWith(QLatin1Char('\t') + pasteKey)) paste = a;
  ASSERT_NE(paste, nullptr);
  ASSERT_TRUE(paste->isEnabled());
  paste->trigger();
  menu->close();
}

TEST_F(MasterTest, CharactersARecordCannotHoldAreRefusedHoweverTheyArrive) {
  auto* combo = new QComboBox(w.get());
  combo->setObjectName(QStringLiteral("CboData"));
  combo->setEditable(true);
  combo->setGeometry(TwipsToPixels(3000), TwipsToPixels(200), TwipsToPixels(1500), TwipsToPixels(300));
  combo->show();
  int comboChanges = 0;
  w->OnChange(combo, [&] { ++comboChanges; });
  StartActive();

  const struct {
    const char* how;
    std::function<void(QWidget*, const QString&)> enter;
    bool oneKey = false;  // a key brings one character: the refused one alone
  } routes[] = {
      {"typed", [](QWidget* f, const QString& t) { TypeText(f, t); }, true},
      {"Ctrl+V",
       [](QWidget* f, const QString& t) {
         QApplication::clipboard()->setText(t);
         QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
       }},
      {"Shift+Insert",
       [](QWidget* f, const QString& t) {
         QApplication::clipboard()->setText(t);
         QTest::keyClick(f, Qt::Key_Insert, Qt::ShiftModifier);
       }},
      {"context menu",
       [](QWidget* f, const QString& t) {
         QApplication::clipboard()->setText(t);
         PasteFromContextMenu(f);
       }},
      {"input method",
       [](QWidget* f, const QString& t) {
         QInputMethodEvent commit;
         commit.setCommitString(t);
         QApplication::sendEvent(f, &commit);
       }},
      {"drop",
       [](QWidget* f, const QString& t) {
         QLineEdit* edit = TextPart(f);
         QMimeData data;
         data.setText(t);
         const QPoint at = edit->rect().center();
         QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(edit, &enter);
         QDropEvent drop(QPointF(edit->rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(edit, &drop);
       }},
  };
  for (QWidget* field : {static_cast<QWidget*>(w->TxtA), static_cast<QWidget*>(combo)}) {
    for (const auto& r : routes) {
      SCOPED_TRACE(testing::Message() << field->objectName().toStdString() << " " << r.how);
      QLineEdit* edit = TextPart(field);
      field->setFocus();
      edit->setText(QStringLiteral("ab"));
      edit->end(false);
      w->log.clear();
      comboChanges = 0;
      seams->boxes.seen.clear();
      // A character the record cannot hold: the whole entry is refused, with the message.
      seams->boxes.Then(QStringLiteral("OK"));
      r.enter(field, r.oneKey ? QStringLiteral("\u03A9") : QStringLiteral("\u03A9mega \u0142\u00F3d\u017A"));
      QApplication::processEvents();
      EXPECT_EQ(edit->text(), QStringLiteral("ab"));
      ASSERT_EQ(seams->boxes.seen.size(), 1u);
      EXPECT_EQ(seams->boxes.seen[0].title, QStringLiteral("Felmeddelande"));
      EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Angivet TECKEN-värde [ \u03A9 ] är EJ tillåtet!"));
      EXPECT_EQ(w->log, QStringList{}) << "no Change for a refused entry";
      EXPECT_EQ(comboChanges, 0);
      // What Windows-1252 holds comes in the same way.
      r.enter(field, QStringLiteral("\u00F3d\u20AC"));
      QApplication::processEvents();
      EXPECT_EQ(edit->text(), QStringLiteral("ab\u00F3d\u20AC"));
      EXPECT_EQ(seams->boxes.seen.size(), 1u);
    }
  }
  // A character outside the basic plane is named whole.
  w->TxtA->setFocus();
  seams->boxes.seen.clear();
  seams->boxes.Then(QStringLiteral("OK"));
  QApplication::clipboard()->setText(QStringLiteral("a\U0001F332"));
  QTest::keyClick(w->TxtA, Qt::Key_V, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Angivet TECKEN-värde [ \U0001F332 ] är EJ tillåtet!"));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(MasterTest, EscapeOnAnOpenDropDownOnlyClosesIt) {
  auto* list = new QComboBox(w.get());
  list->setObjectName(QStringLiteral("CboData"));
  list->setEditable(true);
  list->addItems({QStringLiteral("ett"), QStringLiteral("två")});
  list->setGeometry(TwipsToPixels(3000), TwipsToPixels(200), TwipsToPixels(1500), TwipsToPixels(300));
  list->show();
  w->SetCancelButton(w->CmdExit);
  StartActive();
  const struct {
    const char* how;
    std::function<void()> open;
  } opens[] = {
      {"Alt+Down", [&] { QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier); }},
      {"mouse", [&] { list->showPopup(); }},
  };
  for (const auto& o : opens) {
    SCOPED_TRACE(o.how);
    list->setFocus(Qt::TabFocusReason);
    o.open();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, kHangBoundMs));
    // The key as the window system brings it: to the window that has the focus.
    QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(w->exitClicks, 0);
  }
  // Without a drop-down Escape presses the cancel button.
  QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(w->exitClicks, 1);
}

TEST_F(MasterTest, ATapOnAButtonWithoutTheFocusIsOneClickAfterItsGotFocus) {
  auto* ok = new QPushButton(QStringLiteral("&OK"), w.get());
  ok->setObjectName(QStringLiteral("CmdKlar"));
  ok->setGeometry(TwipsToPixels(3000), TwipsToPixels(1000), TwipsToPixels(1185), TwipsToPixels(375));
  ok->show();
  // "&OK" refuses while TxtA is blank: on its focus, and again on its click.
  const auto refuses = [this] {
    if (!w->TxtA->text().isEmpty()) return false;
    w->TxtA->setFocus(Qt::OtherFocusReason);
    return true;
  };
  w->OnGotFocus(ok, [this, refuses] {
    w->log << QStringLiteral("Got CmdKlar");
    if (!refuses()) HintConfirmRecord(QStringLiteral("NYSKAPA"), QStringLiteral("BRQ"));
  });
  QObject::connect(ok, &QPushButton::clicked, w.get(), [this, ok, refuses] {
    if (!ok->hasFocus()) ok->setFocus(Qt::OtherFocusReason);
    if (refuses()) return;
    w->log << QStringLiteral("Click CmdKlar");
  });
  QObject::connect(w->CmdExit, &QPushButton::clicked, w.get(), [this] { w->log << QStringLiteral("Click CmdExit"); });
  StartActive();

  TapAt(w->CmdExit);
  EXPECT_EQ(w->exitClicks, 1);
  EXPECT_EQ(w->log, (QStringList{"Lost TxtA", "Got CmdExit", "Click CmdExit"}));
  EXPECT_TRUE(w->CmdExit->hasFocus());

  // The guard refuses on the focus, and again on the click that follows.
  w->TxtA->setFocus();
  w->log.clear();
  TapAt(ok);
  EXPECT_EQ(w->log, (QStringList{"Lost TxtA", "Got CmdKlar", "Got TxtA", "Lost TxtA", "Got CmdKlar", "Got TxtA"}));
  EXPECT_TRUE(w->TxtA->hasFocus());
  w->TxtA->setText(QStringLiteral("kod"));
  w->log.clear();
  TapAt(ok);
  EXPECT_EQ(w->log, (QStringList{"Lost TxtA", "Got CmdKlar", "Click CmdKlar"}));
  EXPECT_EQ(w->Mf->text(), QStringLiteral("Tryck [OK] för NYSKAPA aktuell BRQ-post!"));

  // A tap on the button that has the focus is one click too.
  w->log.clear();
  TapAt(ok);
  EXPECT_EQ(w->log, QStringList{"Click CmdKlar"});
  EXPECT_EQ(w->exitClicks, 1);
}

TEST_F(MasterTest, AnAltCombinationNeverTypesIntoAField) {
  QPushButton* ok = AddOk(1000);
  int okClicks = 0;
  QObject::connect(ok, &QPushButton::clicked, w.get(), [&] { ++okClicks; });
  auto* plain = new QLineEdit(w.get());  // a field without handlers
  plain->setObjectName(QStringLiteral("TxtPlain"));
  plain->setGeometry(TwipsToPixels(3000), TwipsToPixels(1500), TwipsToPixels(1500), TwipsToPixels(300));
  plain->show();
  StartActive();
  const struct {
    const char* what;
    bool okEnabled;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {
      {"Alt+O, &OK disabled", false, Qt::Key_O, Qt::AltModifier},
      {"Alt+Q, no such button", true, Qt::Key_Q, Qt::AltModifier},
      {"Alt+Shift+O, &OK disabled", false, Qt::Key_O, Qt::AltModifier | Qt::ShiftModifier},
  };
  for (QLineEdit* field : {w->TxtA, plain}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << field->objectName().toStdString() << " " << c.what);
      ok->setEnabled(c.okEnabled);
      field->setFocus();
      field->setText(QStringLiteral("ab"));
      w->log.clear();
      QTest::keyClick(field, c.key, c.modifiers);
      QApplication::processEvents();
      EXPECT_EQ(field->text(), QStringLiteral("ab"));
      EXPECT_FALSE(ok->isDown());
      EXPECT_TRUE(seams->boxes.seen.empty());
      EXPECT_FALSE(w->log.contains(QStringLiteral("Change TxtA")));
    }
  }
  // Typing goes on as before, and an enabled button takes its mnemonic.
  w->TxtA->setFocus();
  QTest::keyClicks(w->TxtA, QStringLiteral("c"));
  EXPECT_EQ(w->TxtA->text(), QStringLiteral("abc"));
  ok->setEnabled(true);
  EXPECT_EQ(PressMnemonic(w->TxtA, Qt::Key_O, ok, [&] { EXPECT_EQ(w->TxtA->text(), QStringLiteral("abc")); }),
            Mnemonic::Clicked);
  EXPECT_EQ(w->TxtA->text(), QStringLiteral("abc"));
  EXPECT_EQ(okClicks, 1);
}

// A button's mnemonic moves the focus to it before it is pressed, as a click
// does: the field is left with its LostFocus; a LostFocus that keeps the focus
// stops the press. A button hidden in a hidden frame takes no mnemonic, and two
// buttons with one letter only take the focus in turn.
TEST_F(MasterTest, AMnemonicLeavesTheFieldFirstAndPressesOnlyAVisibleButtonOfItsOwn) {
  QPushButton* ok = AddOk(200);
  auto* frame = new QWidget(w.get());
  frame->setGeometry(TwipsToPixels(3000), TwipsToPixels(700), TwipsToPixels(1500), TwipsToPixels(500));
  auto* hidden = new QPushButton(QStringLiteral("&Dold"), frame);
  hidden->setObjectName(QStringLiteral("CmdDold"));
  auto* twinA = new QPushButton(QStringLiteral("&Tvilling"), w.get());
  auto* twinB = new QPushButton(QStringLiteral("&Trilling"), w.get());
  twinA->setObjectName(QStringLiteral("CmdTva"));
  twinB->setObjectName(QStringLiteral("CmdTre"));
  twinA->setGeometry(TwipsToPixels(3000), TwipsToPixels(1300), TwipsToPixels(1185), TwipsToPixels(375));
  twinB->setGeometry(TwipsToPixels(3000), TwipsToPixels(1800), TwipsToPixels(1185), TwipsToPixels(375));
  for (QWidget* b : {static_cast<QWidget*>(ok), static_cast<QWidget*>(hidden), static_cast<QWidget*>(twinA),
                     static_cast<QWidget*>(twinB)})
    b->show();
  frame->hide();
  QStringList clicks;
  for (QPushButton* b : {ok, hidden, twinA, twinB})
    QObject::connect(b, &QPushButton::clicked, w.get(), [&clicks, b] { clicks << b->objectName(); });
  bool keepFocus = true;
  w->OnLostFocus(w->TxtB, [this, &keepFocus] {
    if (keepFocus) w->TxtB->setFocus();
  });
  StartActive();

  // Alt+O from TxtA: TxtA is left, "&OK" has the focus and is pressed, and
  // its click follows.
  EXPECT_EQ(PressMnemonic(w->TxtA, Qt::Key_O, ok,
                          [&] {
                            EXPECT_TRUE(ok->hasFocus());
                            EXPECT_EQ(w->log, QStringList{"Lost TxtA"});
                            EXPECT_TRUE(clicks.isEmpty());
                          }),
            Mnemonic::Clicked);
  EXPECT_EQ(clicks, QStringList{"CmdKlar"});

  // From a field whose LostFocus keeps the focus: nothing is pressed.
  clicks.clear();
  w->TxtB->setFocus();
  w->log.clear();
  EXPECT_EQ(PressMnemonic(w->TxtB, Qt::Key_O, ok), Mnemonic::PressedNothing);
  EXPECT_TRUE(w->TxtB->hasFocus());
  keepFocus = false;

  // The button in the hidden frame, and the two of one letter.
  w->TxtA->setFocus();
  w->TxtA->setText(QStringLiteral("ab"));
  EXPECT_EQ(PressMnemonic(w->TxtA, Qt::Key_D, hidden), Mnemonic::PressedNothing);
  EXPECT_TRUE(w->TxtA->hasFocus());
  EXPECT_EQ(w->TxtA->text(), QStringLiteral("ab"));
  EXPECT_EQ(PressMnemonic(w->TxtA, Qt::Key_T, twinA), Mnemonic::PressedNothing);
  EXPECT_TRUE(twinA->hasFocus() || twinB->hasFocus());
  EXPECT_FALSE(twinB->isDown());
  QApplication::processEvents();
  EXPECT_TRUE(clicks.isEmpty()) << clicks.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(w->TxtA->text(), QStringLiteral("ab"));
}

// A mnemonic's click follows its press a moment later, on a timer. When the
// button can no longer be pressed by then (disabled or hidden meanwhile, as
// the edit's time-out leaves an edit, or the window refusing input while a
// box is up), the click does nothing and none comes later; the button comes
// up. Keys typed before it fell due then reach the control that has the
// focus, once each, as keys typed then do: none where the window refuses
// input.
TEST_F(MasterTest, AMnemonicsClickThatFallsDueWhenItsButtonCanNoLongerBePressedDoesNothing) {
  QPushButton* ok = AddOk(200);
  int clicks = 0;
  QObject::connect(ok, &QPushButton::clicked, w.get(), [&clicks] { ++clicks; });
  QStringList seen;
  const KeyLog keys(seen, {w->TxtA, w->TxtB, w->TxtC, ok, w->CmdExit});
  StartActive();
  const struct {
    const char* what;
    std::function<void()> meanwhile;
    std::function<void()> after;
    const char* focus;  // the control the keys reach, none where the window refuses them
    const char* typed;  // TxtC afterwards
  } cases[] = {
      {"disabled, the focus sent on (as by the time-out)",
       [this, ok] {
         w->TxtC->setFocus();
         ok->setEnabled(false);
       },
       [ok] { ok->setEnabled(true); }, "TxtC", "xy"},
      {"hidden", [ok] { ok->hide(); }, [ok] { ok->show(); }, "CmdExit", ""},
      {"the window refusing input", [this] { w->SetFormEnabled(false); }, [this] { w->SetFormEnabled(true); }, "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clicks = 0;
    w->TxtC->clear();
    w->TxtA->setFocus();
    EXPECT_EQ(PressMnemonic(w->TxtA, Qt::Key_O, ok,
                            [&] {
                              seen.clear();
                              QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
                              c.meanwhile();
                            }),
              Mnemonic::ClickDropped);
    EXPECT_FALSE(ok->isDown());
    const QString focus = QLatin1String(c.focus);
    EXPECT_EQ(Joined(seen), focus.isEmpty() ? std::string()
                                            : Joined({focus + " press X", focus + " release X", focus + " press Y",
                                                      focus + " release Y"}));
    EXPECT_EQ(w->TxtC->text(), QLatin1String(c.typed));
    c.after();
    QApplication::processEvents();
    EXPECT_EQ(clicks, 0);
  }
  // And pressable again, its mnemonic clicks it once.
  w->TxtA->setFocus();
  EXPECT_EQ(PressMnemonic(w->TxtA, Qt::Key_O, ok), Mnemonic::Clicked);
  EXPECT_EQ(clicks, 1);
}

// Keys typed while a mnemonic's click is pending (Qt clicks its button a
// moment after Alt+letter) wait for the click and its handler, then reach
// the control that has the focus, once each and in order, as after a mouse
// click: here "&OK" moves the focus to TxtB, as a save moves it to the list.
// They meet what a typed key meets there: Enter to the next field, the
// refusal of a character a record cannot hold, the Alt combination that
// types nothing, a second mnemonic (it presses its button, and the keys
// behind it wait for that click), Escape for the cancel button.
TEST_F(MasterTest, KeysTypedWhileAMnemonicsClickIsPendingReachTheFocusAfterItOnceAndInOrder) {
  QPushButton* ok = AddOk(200);
  auto* two = new QPushButton(QStringLiteral("&Två"), w.get());
  two->setObjectName(QStringLiteral("CmdTva"));
  two->setGeometry(TwipsToPixels(3000), TwipsToPixels(700), TwipsToPixels(1185), TwipsToPixels(375));
  two->show();
  QStringList seen;
  QObject::connect(ok, &QPushButton::clicked, w.get(), [&] {
    seen << QStringLiteral("click CmdKlar");
    w->TxtB->setFocus();
  });
  QObject::connect(two, &QPushButton::clicked, w.get(), [&] {
    seen << QStringLiteral("click CmdTva");
    w->TxtC->setFocus();
  });
  w->EnterToNext(w->TxtB, w->TxtC);
  w->SetCancelButton(w->CmdExit);
  const KeyLog keys(seen, {w->TxtA, w->TxtB, w->TxtC, ok, two, w->CmdExit});
  StartActive();

  const auto typeKey = [](Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, m);
  };
  const struct {
    const char* what;
    std::function<void()> type;  // while the click is pending, into the focus (the button)
    QStringList seen;            // what reached the controls, with the clicks
    QString b, c;                // TxtB and TxtC afterwards
    int exitClicks = 0;
    int boxes = 0;
  } cases[] = {
      {"digits",
       [] { QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("23")); },
       {"click CmdKlar", "TxtB press 2", "TxtB release 2", "TxtB press 3", "TxtB release 3"},
       "23",
       ""},
      {"Enter to the next field",
       [&] {
         typeKey(Qt::Key_Return);
         typeKey(Qt::Key_X);
       },
       {"click CmdKlar", "TxtB press Return", "TxtC release Return", "TxtC press X", "TxtC release X"},
       "",
       "x"},
      {"a character a record cannot hold",
       [] { TypeText(QApplication::focusWidget(), QStringLiteral("ł5")); },
       {"click CmdKlar", "TxtB press ł", "TxtB release ł", "TxtB press 5", "TxtB release 5"},
       "5",
       "",
       0,
       1},
      {"an Alt combination without a button",
       [&] {
         typeKey(Qt::Key_Q, Qt::AltModifier);
         typeKey(Qt::Key_5);
       },
       {"click CmdKlar", "TxtB release Q", "TxtB press 5", "TxtB release 5"},
       "5",
       ""},
      {"a second mnemonic",
       [&] {
         typeKey(Qt::Key_T, Qt::AltModifier);
         typeKey(Qt::Key_Z);
       },
       {"click CmdKlar", "CmdTva release T", "click CmdTva", "TxtC press Z", "TxtC release Z"},
       "",
       "z"},
      {"Escape",
       [&] {
         typeKey(Qt::Key_Escape);
         typeKey(Qt::Key_5);
       },
       {"click CmdKlar", "TxtB release Esc", "TxtB press 5", "TxtB release 5"},
       "5",
       "",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (QLineEdit* f : {w->TxtA, w->TxtB, w->TxtC}) f->clear();
    w->TxtA->setFocus();
    w->exitClicks = 0;
    seams->boxes.seen.clear();
    if (c.boxes) seams->boxes.Then(QStringLiteral("OK"));
    seen.clear();
    EXPECT_EQ(PressMnemonic(w->TxtA, Qt::Key_O, ok,
                            [&] {
                              c.type();
                              // Only the release of Alt+O, whose press was no key
                              // but the mnemonic: it goes where it is sent.
                              EXPECT_EQ(Joined(seen), "TxtA release O");
                              seen.clear();
                            }),
              Mnemonic::Clicked);
    // A second mnemonic's click comes on its own timer.
    if (c.seen.contains(QStringLiteral("click CmdTva"))) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return seen.contains(QStringLiteral("click CmdTva")); }, kHangBoundMs));
    }
    QApplication::processEvents();  // the character message, shown once the key has been refused
    EXPECT_EQ(Joined(seen), Joined(c.seen));
    EXPECT_EQ(w->TxtB->text(), c.b);
    EXPECT_EQ(w->TxtC->text(), c.c);
    EXPECT_EQ(w->exitClicks, c.exitClicks);
    EXPECT_EQ(seams->boxes.seen.size(), size_t(c.boxes));
    if (c.boxes) {
      EXPECT_EQ(seams->boxes.seen.at(0).text, RefusedCharacterText(QChar(0x0142)));
    }
  }
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// Keys that arrive while a mnemonic's button takes the focus (the handlers
// of that move let events through: the button's hint, a field's check as it
// is left) are held as well: after the click where the button is pressed;
// at once, to the field that kept the focus, where the press is refused.
TEST_F(MasterTest, KeysThatArriveWhileAMnemonicsButtonTakesTheFocusWaitForItsPress) {
  QPushButton* ok = AddOk(200);
  w->OnHint(ok, [] { HintConfirmRecord(QStringLiteral("NYSKAPA"), QStringLiteral("BRQ")); });
  int clicks = 0;
  QObject::connect(ok, &QPushButton::clicked, w.get(), [&] {
    ++clicks;
    w->TxtB->setFocus();
  });
  bool keepFocus = false;
  w->OnLostFocus(w->TxtC, [this, &keepFocus] {
    YieldToUi();  // a check that reads a file
    if (keepFocus) w->TxtC->setFocus();
  });
  StartActive();
  const struct {
    const char* what;
    QLineEdit* from;  // where Alt+O is typed
    bool keepFocus;
    Mnemonic mnemonic;
    QLineEdit* typed;  // the field the keys reach
  } cases[] = {
      {"pressed", w->TxtA, false, Mnemonic::Clicked, w->TxtB},
      {"refused by the field left", w->TxtC, true, Mnemonic::PressedNothing, w->TxtC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (QLineEdit* f : {w->TxtA, w->TxtB, w->TxtC}) f->clear();
    c.from->setFocus();
    keepFocus = c.keepFocus;
    clicks = 0;
    // Typed right behind Alt+O: in the queue when the mnemonic is handled.
    for (const char* k : {"2", "3"}) {
      const auto key = Qt::Key(Qt::Key_0 + (k[0] - '0'));
      QCoreApplication::postEvent(w->windowHandle(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, k));
      QCoreApplication::postEvent(w->windowHandle(), new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, k));
    }
    EXPECT_EQ(PressMnemonic(c.from, Qt::Key_O, ok, [&] { EXPECT_EQ(c.typed->text(), QString()); }), c.mnemonic);
    QApplication::processEvents();
    EXPECT_EQ(c.typed->text(), QStringLiteral("23"));
    EXPECT_EQ(clicks, c.mnemonic == Mnemonic::Clicked ? 1 : 0);
  }
  keepFocus = false;
}

// A click whose handler shows a box: the keys typed while the box is up are
// the box's; those typed before the click wait until the handler has
// returned. A click that ends the program takes the keys held with it.
TEST_F(MasterTest, KeysHeldForAMnemonicsClickWaitForItsHandlerAndGoWithTheProgram) {
  QPushButton* ok = AddOk(200);
  bool ends = false;
  QObject::connect(ok, &QPushButton::clicked, w.get(), [&] {
    if (ends) TerminateProgram();
    ShowMessage(QStringLiteral("Sparad"), KindInformation);
    w->TxtB->setFocus();
  });
  QStringList seen;
  const KeyLog keys(seen, {w->TxtA, w->TxtB, w->TxtC, ok});
  StartActive();

  seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget* box) {
    EXPECT_EQ(Joined(seen), "TxtA release O") << "a held key before the handler returned";
    QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_4);
    EXPECT_EQ(Joined(seen), "TxtA release O") << "the box's key reached the window";
  });
  EXPECT_EQ(PressMnemonic(w->TxtA, Qt::Key_O, ok,
                          [] { QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("23")); }),
            Mnemonic::Clicked);
  EXPECT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(Joined(seen), "TxtA release O, TxtB press 2, TxtB release 2, TxtB press 3, TxtB release 3");
  EXPECT_EQ(w->TxtB->text(), QStringLiteral("23"));

  // The program ends in the click.
  ends = true;
  w->TxtB->clear();
  w->TxtA->setFocus();
  seen.clear();
  EXPECT_THROW(PressMnemonic(w->TxtA, Qt::Key_O, ok,
                             [] { QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("23")); }),
               ProgramEnded);
  QApplication::processEvents();
  EXPECT_EQ(Joined(seen), "TxtA release O");
  EXPECT_EQ(w->TxtB->text(), QString());
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

}  // namespace
}  // namespace brq::test
