#include "template/masterwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QShortcutEvent>
#include <QSignalBlocker>
#include <QValidator>
#include <QWindow>
#include <deque>
#include <map>
#include <memory>

#include "platform/boxwait.h"
#include "platform/buttonstyle.h"
#include "platform/colours.h"
#include "platform/fonts.h"
#include "platform/qcp1252.h"
#include "platform/workstation.h"
#include "sub/autoload.h"
#include "sub/globals.h"
#include "sub/helpclose.h"
#include "sub/notice.h"
#include "sub/states.h"
#include "sub/validators.h"

// QtGui's entry for a key as the window system hands it over: the shortcuts
// first, then the focus control of the window. Declared by Qt's own test
// header (qtestkeyboard.h), whose inline functions call it, and exported by
// QtGui for them.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);
QT_END_NAMESPACE

namespace brq {
namespace {

// The first character of `text` that Windows-1252 cannot hold (a character
// outside the basic plane as its two halves), empty when there is none.
QString FirstCharacterNotCp1252(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (IsCp1252(c)) continue;
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) return text.mid(i, 2);
    return QString(c);
  }
  return {};
}

// The first line break in `text` from `from` up to `to`, -1 when there is none.
qsizetype FirstLineBreak(const QString& text, qsizetype from, qsizetype to) {
  for (qsizetype i = from; i < to; ++i)
    if (text.at(i) == QLatin1Char('\n') || text.at(i) == QLatin1Char('\r')) return i;
  return -1;
}

// The guard of a text field: an edit that would bring in a character a record
// cannot hold is refused whole (the field keeps its text) and the character
// message follows. Every way text enters a field passes here: typing,
// Ctrl+V and Shift+Insert, the context menu, a drop, an input method.
// A field is one line: of a text of several lines only the first comes in
// (what follows its first line break up to the caret, where the insertion
// ends, stays out), and the text after the caret is kept; a tab or another
// control character becomes the blank the field shows for it.
// A text the program writes into the field (a record's field as it is
// stored, a text it kept) is no edit: it stays as it is, byte for byte, so
// that "&OK" writes back what the record held; and an edit changes only what
// it brings in (a control byte the field held already stays as it was).
class Cp1252Guard : public QValidator {
 public:
  Cp1252Guard(MasterWindow* owner, const QValidator* inner, QLineEdit* field)
      : QValidator(field), owner_(owner), inner_(inner), field_(field), before_(field->text()) {
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
  }
  State validate(QString& input, int& pos) const override {
    // setText leaves the field unmodified while its text is validated; an
    // edit of the user's (typed, pasted, dropped, an input method) has
    // modified it by then.
    if (field_ && !field_->isModified()) return inner_ ? inner_->validate(input, pos) : Acceptable;
    // What the edit brought in: the text between what it left standing in
    // front and behind.
    const qsizetype shorter = qMin(before_.size(), input.size());
    qsizetype from = 0;
    while (from < shorter && before_.at(from) == input.at(from)) ++from;
    qsizetype behind = 0;
    while (behind < shorter - from && before_.at(before_.size() - 1 - behind) == input.at(input.size() - 1 - behind))
      ++behind;
    qsizetype to = input.size() - behind;
    for (qsizetype cut = FirstLineBreak(input, from, to); cut >= 0; cut = FirstLineBreak(input, from, to)) {
      const qsizetype end = qMax<qsizetype>(qMin<qsizetype>(pos, to), cut + 1);
      input.remove(cut, end - cut);
      to -= end - cut;
      if (pos >= end) pos -= int(end - cut);
    }
    // A tab or another control character left shows as a blank: the field
    // holds the blank it shows, never the control character.
    for (qsizetype i = from; i < to; ++i)
      if (input.at(i).unicode() < 0x20) input[i] = QLatin1Char(' ');
    const QString refused = FirstCharacterNotCp1252(input);
    if (!refused.isEmpty()) {
      if (owner_) owner_->RefuseCharacterLater(refused);
      return Invalid;
    }
    return inner_ ? inner_->validate(input, pos) : Acceptable;
  }
  void fixup(QString& input) const override {
    if (inner_) inner_->fixup(input);
  }

 private:
  QPointer<MasterWindow> owner_;
  QPointer<const QValidator> inner_;
  QPointer<QLineEdit> field_;
  QString before_;  // the field's text before the edit
};

void GuardCharacters(MasterWindow* owner, QLineEdit* field) {
  if (!field || dynamic_cast<const Cp1252Guard*>(field->validator())) return;
  field->setValidator(new Cp1252Guard(owner, field->validator(), field));
}

}  // namespace

// Input of the whole window that no single control sees whole:
// - A press whose release arrives before the press has been handled (a tap
//   on a touchpad, automation, a quick click while the focus handlers the
//   press starts are busy and let events run) would see its release go to a
//   button that is not yet down, or be refused while the window counts as
//   disabled, and the click would be lost. Mouse events that arrive while a
//   press of this window is being handled wait until it is done.
// - An Alt combination never types into a field: one that no enabled button
//   takes (its button disabled, or no button at all) does nothing.
// - Escape while a drop-down is open belongs to the drop-down: it is no
//   shortcut of the window (the list would close and the cancel button be
//   pressed by the same key).
// - Enter on a focused button presses it (a Windows button takes Enter as it
//   takes Space; Qt's buttons outside a dialog take only Space).
// - Text is dropped only onto the control that has the focus: one dropped
//   onto another field would change it without its focus handlers and its
//   checks on leaving, and a key field would open a record by itself.
// - A button pressed by its mnemonic (Alt+letter) takes the focus first, as
//   a click on it does: the field the user was in is left with its checks,
//   and a check that keeps the focus (or takes the button away) stops the
//   press.
// - Qt clicks the button of a mnemonic on a timer, a moment after the press.
//   Keys that arrive from the mnemonic on (while its button takes the focus,
//   while its click is pending, while the click's handler runs) are held:
//   they belong after the click, as after a mouse click. Once the handler
//   has returned (or the click was dropped, or the press refused) they are
//   handed on in order as the window system hands on a key: the shortcuts
//   first (a mnemonic among them presses its button then, and the keys after
//   it wait for its click), then the control that has the focus now, through
//   every filter and handler a typed key meets (a window that refuses input
//   then refuses them too). A release is held with its press; one whose
//   press was not held (the mnemonic's own) goes at once. Keys of a box the
//   handler shows are the box's; held keys end with a program that ends.
class WindowInputFilter : public QObject {
 public:
  explicit WindowInputFilter(MasterWindow* owner) : QObject(owner), owner_(owner) { qApp->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        if (event == passing_ || !watched->isWindowType() || watched != owner_->windowHandle()) return false;
        return KeepInOrder(static_cast<QWindow*>(watched), static_cast<QMouseEvent*>(event));
      case QEvent::KeyPress: {
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        return HoldKey(w, key) || AltWouldType(w, key) || EnterPressesButton(w, key);
      }
      case QEvent::KeyRelease:
        return watched->isWidgetType() && HoldKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != owner_) return false;
        if (HasFocus(static_cast<QWidget*>(watched))) return false;
        event->ignore();
        return true;
      case QEvent::Shortcut:
        return watched->isWidgetType() &&
               PressByMnemonic(static_cast<QWidget*>(watched), static_cast<QShortcutEvent*>(event));
      case QEvent::Timer:
        if (!watched->isWidgetType()) return false;
        if (watched == clickPending_ && !clickRunning_) return RunPendingClick(clickPending_, event);
        return LateClickDropped(static_cast<QWidget*>(watched), event);
      case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched->isWidgetType() && HoldKey(static_cast<QWidget*>(watched), key)) return true;
        if (!key->matches(QKeySequence::Cancel) || !QApplication::activePopupWidget()) return false;
        key->accept();  // delivered as a key to the drop-down, which closes on it
        return true;
      }
      default:
        return false;
    }
  }

 private:
  bool KeepInOrder(QWindow* window, QMouseEvent* event) {
    if (pressing_) {
      // While a box is open over the window its input goes the way it always
      // goes: to the window, which refuses it. The window's own short
      // disabling while it handles the press (a focus handler reading a file)
      // holds nothing back: the release of a quick click waits for its press.
      if (BoxIsOpen()) return false;
      held_.emplace_back(event->clone());
      return true;
    }
    if (event->type() != QEvent::MouseButtonPress) return false;
    QPointer<QWindow> target(window);
    pressing_ = true;
    Pass(target, event);
    pressing_ = false;
    while (!held_.empty()) {
      std::unique_ptr<QEvent> next(held_.front().release());
      held_.pop_front();
      if (target) QCoreApplication::sendEvent(target, next.get());  // a press among them waits the same way
    }
    return true;
  }

  void Pass(QWindow* target, QEvent* event) {
    QEvent* const outer = passing_;
    passing_ = event;
    QCoreApplication::sendEvent(target, event);
    passing_ = outer;
  }

  // The window's focus control (kept while a box or popup has the
  // activation); the text part of a list has it while its list has it.
  bool HasFocus(QWidget* w) const {
    QWidget* focus = owner_->focusWidget();
    if (!focus) return false;
    if (focus == w) return true;
    QWidget* parent = w->parentWidget();
    return parent && qobject_cast<QComboBox*>(parent) && parent == focus;
  }

  bool AltWouldType(QWidget* w, QKeyEvent* event) const {
    if (!(event->modifiers() & Qt::AltModifier) || w->window() != owner_) return false;
    const QString t = event->text();
    return !t.isEmpty() && t.at(0).isPrint();
  }

  // Enter on a button that has the focus presses it, as Space does; a key
  // held down presses it once.
  bool EnterPressesButton(QWidget* w, QKeyEvent* event) const {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    auto* button = qobject_cast<QPushButton*>(w);
    if (!button || button->window() != owner_ || !button->isEnabled() || !owner_->IsFormEnabled()) return false;
    if (!event->isAutoRepeat()) button->click();
    return true;
  }

  // The button of a mnemonic takes the focus before it is pressed; true when
  // the field left kept the focus or the button is no longer there to press.
  bool MnemonicRefused(QWidget* w, QShortcutEvent* event) const {
    auto* button = qobject_cast<QPushButton*>(w);
    if (!button || button->window() != owner_ || event->isAmbiguous()) return false;
    if (button->focusPolicy() == Qt::NoFocus || button->hasFocus()) return false;
    QPointer<QPushButton> b(button);
    button->setFocus(Qt::ShortcutFocusReason);
    return !b || !b->isEnabled() || !b->isVisible() || owner_->focusWidget() != b;
  }

  // Qt clicks the button of a mnemonic on a timer, a moment after the press.
  // A click that falls due when the button can no longer be pressed (disabled
  // or hidden meanwhile, by Escape or the edit's time-out, or the window
  // refusing input) does nothing, as a click on it then would: the timer is
  // ended and the button comes up without a click.
  bool LateClickDropped(QWidget* w, QEvent* event) const {
    auto* button = qobject_cast<QPushButton*>(w);
    if (!button || button->window() != owner_) return false;
    if (button->isEnabled() && button->isVisible() && owner_->IsFormEnabled() && !BoxIsOpen()) return false;
    const QSignalBlocker quiet(button);
    static_cast<QObject*>(button)->event(event);
    button->update();
    return true;
  }

  // A mnemonic of a button of this window: the button takes the focus
  // (MnemonicRefused) and Qt presses it as the Shortcut event reaches it; a
  // button that went down has its click pending from now on. Keys that
  // arrive while the focus moves (its handlers let events through) are held
  // already: they go on at once where the press is refused, else after the
  // click.
  bool PressByMnemonic(QWidget* w, QShortcutEvent* event) {
    auto* button = qobject_cast<QPushButton*>(w);
    if (!button || button->window() != owner_) return false;
    QPointer<WindowInputFilter> self(this);
    QPointer<QPushButton> b(button);
    const bool outer = mnemonicArriving_;
    mnemonicArriving_ = true;
    try {
      if (!MnemonicRefused(button, event) && b) static_cast<QObject*>(button)->event(event);
    } catch (...) {
      if (self) {
        mnemonicArriving_ = outer;
        keys_.clear();
      }
      throw;
    }
    if (!self) return true;
    mnemonicArriving_ = outer;
    if (b && b->isDown() && !clickPending_) clickPending_ = b;
    if (!Holding()) HandOnHeldKeys();
    return true;
  }

  // The pending click falls due: it runs (or is dropped), its handler
  // returns, and then the keys held meanwhile are handed on.
  bool RunPendingClick(QPushButton* button, QEvent* event) {
    QPointer<WindowInputFilter> self(this);
    clickRunning_ = true;
    try {
      if (!LateClickDropped(button, event)) static_cast<QObject*>(button)->event(event);
    } catch (...) {
      // The program ended in the click: the held keys go with it.
      if (self) {
        EndClick();
        keys_.clear();
      }
      throw;
    }
    if (!self) return true;  // the window went with the click, and its keys with it
    EndClick();
    HandOnHeldKeys();
    return true;
  }

  void EndClick() {
    clickRunning_ = false;
    clickPending_ = nullptr;
  }

  // A key as typed: what the window system hands over, and what Qt's
  // QKeyEvent says of it.
  struct HeldKey {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat;
    ushort count;
  };

  bool Holding() const { return clickPending_ || mnemonicArriving_ || handingOn_; }

  // Holds a key of this window typed while a mnemonic's click is pending or
  // the keys held are being handed on: a press waits as a key press (its
  // shortcut, if any, is looked for as it is handed on), a release with its
  // press.
  bool HoldKey(QWidget* w, QKeyEvent* event) {
    if (!Holding() || w->window() != owner_ || IsHandedOn(event)) return false;
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        event->accept();  // no shortcut now: the key comes as a key press, and is held then
        return true;
      case QEvent::KeyRelease:
        if (HeldPresses(event->key()) == 0) return false;  // its press was not held
        [[fallthrough]];
      case QEvent::KeyPress:
        keys_.push_back({event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                         ushort(event->count())});
        return true;
      default:
        return false;
    }
  }

  // The presses of `key` held whose release is not held with them.
  int HeldPresses(int key) const {
    int presses = 0;
    for (const HeldKey& k : keys_) {
      if (k.key != key) continue;
      if (k.type == QEvent::KeyPress)
        ++presses;
      else if (presses > 0)
        --presses;
    }
    return presses;
  }

  // The events of the key being handed on: its shortcut check, the press or
  // release, and their copies for the parents when the focus control
  // ignores it; and the character a KeyPress handler typed in its place.
  bool IsHandedOn(const QKeyEvent* event) const {
    if (owner_->replayingKey_) return true;
    if (!handing_ || event->key() != handing_->key) return false;
    return event->type() == handing_->type ||
           (event->type() == QEvent::ShortcutOverride && handing_->type == QEvent::KeyPress);
  }

  void HandOnHeldKeys() {
    if (handingOn_) return;  // the hand-on further out goes on
    QPointer<WindowInputFilter> self(this);
    handingOn_ = true;
    try {
      while (!keys_.empty() && !clickPending_) {
        const HeldKey next = keys_.front();
        keys_.pop_front();
        HandOn(next);
        if (!self) return;
      }
      if (clickPending_) {
        // A mnemonic among them pressed its button: what follows it waits
        // for that click, but for the releases of the keys handed on.
        std::deque<HeldKey> waiting;
        std::vector<HeldKey> released;
        std::map<int, int> presses;
        for (const HeldKey& k : keys_) {
          if (k.type == QEvent::KeyPress) {
            ++presses[k.key];
            waiting.push_back(k);
          } else if (presses[k.key] > 0) {
            --presses[k.key];
            waiting.push_back(k);
          } else {
            released.push_back(k);
          }
        }
        keys_ = std::move(waiting);
        for (const HeldKey& k : released) {
          HandOn(k);
          if (!self) return;
        }
      }
    } catch (...) {
      if (self) {
        handingOn_ = false;
        keys_.clear();
      }
      throw;
    }
    handingOn_ = false;
  }

  void HandOn(const HeldKey& k) {
    QWindow* window = owner_->windowHandle();
    if (!window) return;
    const HeldKey* outer = handing_;
    handing_ = &k;
    try {
      qt_handleKeyEvent(window, k.type, k.key, k.modifiers, k.text, k.autoRepeat, k.count);
    } catch (...) {
      handing_ = outer;
      throw;
    }
    handing_ = outer;
  }

  MasterWindow* owner_;
  bool pressing_ = false;
  QEvent* passing_ = nullptr;
  std::deque<std::unique_ptr<QEvent>> held_;
  QPointer<QPushButton> clickPending_;  // pressed by its mnemonic; its click not yet run to its end
  bool clickRunning_ = false;           // the pending click's handler runs
  bool mnemonicArriving_ = false;       // a mnemonic's button takes the focus and is pressed
  std::deque<HeldKey> keys_;            // typed while the click was pending, in order
  bool handingOn_ = false;              // the held keys are being handed on
  const HeldKey* handing_ = nullptr;    // the key being handed on now
};

// Routes the events of the controls that have handlers to their window.
class ControlEventFilter : public QObject {
 public:
  ControlEventFilter(MasterWindow* owner) : QObject(owner), owner_(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        return owner_->KeyPress(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
      default:
        return false;
    }
  }

 private:
  MasterWindow* owner_;
};

MasterWindow::MasterWindow(const QString& designCaption, int widthTwips, int heightTwips, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), designCaption_(designCaption) {
  setObjectName(QStringLiteral("MASTER"));
  setWindowTitle(designCaption);
  FitWorkstationSide(widthTwips, heightTwips);  // one of a trial's workstations: it may be drawn smaller
  setFixedSize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));

  const int barHeight = TwipsToPixels(330);
  Mb = new QLabel(this);
  Mb->setObjectName(QStringLiteral("Mb"));
  Mb->setFrameStyle(QFrame::Box | QFrame::Plain);
  Mb->setGeometry(TwipsToPixels(60), height() - barHeight - TwipsToPixels(60), width() - TwipsToPixels(120), barHeight);
  SetBackColour(Mb, colour::LightYellow);

  Mf = new QLabel(this);
  Mf->setObjectName(QStringLiteral("Mf"));
  Mf->setTextFormat(Qt::PlainText);
  Mf->setAttribute(Qt::WA_TranslucentBackground);
  Mf->setFont(LabelFont());
  Mf->setGeometry(Mb->geometry().adjusted(TwipsToPixels(60), 0, -TwipsToPixels(60), 0));
  SetForeColour(Mf, colour::Navy);

  CmdExit = new QPushButton(this);
  CmdExit->setObjectName(QStringLiteral("CmdExit"));
  CmdExit->setFont(ButtonFont());
  CmdExit->setGeometry(width() - TwipsToPixels(1300), Mb->y() - TwipsToPixels(480), TwipsToPixels(1185), TwipsToPixels(375));
  connect(CmdExit, &QPushButton::clicked, this, [this] { CmdExit_Click(); });

  controlFilter_ = new ControlEventFilter(this);
  inputFilter_ = new WindowInputFilter(this);
  connect(qApp, &QApplication::focusChanged, this, &MasterWindow::OnFocusChanged);
  SetMaster(this);
}

MasterWindow::~MasterWindow() {
  // The controls die after this part of the window: no handler may run then.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  delete inputFilter_;
  inputFilter_ = nullptr;
  for (auto& [control, h] : handlers_) disconnect(control, nullptr, this, nullptr);
  handlers_.clear();
  suppressedFocusIn_ = nullptr;
  if (filterInstalled_) qApp->removeEventFilter(this);
  if (Master() == this) SetMaster(nullptr);
}

void MasterWindow::SetFormEnabled(bool enabled) {
  formEnabled_ = enabled;
  if (!enabled && !filterInstalled_) {
    qApp->installEventFilter(this);
    filterInstalled_ = true;
    for (QWidget* w : findChildren<QWidget*>()) {
      if (w->focusPolicy() == Qt::NoFocus) continue;
      savedPolicies_.emplace_back(w, w->focusPolicy());
      w->setFocusPolicy(Qt::NoFocus);
    }
  } else if (enabled && filterInstalled_) {
    qApp->removeEventFilter(this);
    filterInstalled_ = false;
    for (auto& [w, policy] : savedPolicies_)
      if (w) w->setFocusPolicy(policy);
    savedPolicies_.clear();
  }
}

int MasterWindow::HeightTwips() const { return PixelsToTwips(height()); }
int MasterWindow::WidthTwips() const { return PixelsToTwips(width()); }

void MasterWindow::CmdExit_Click() { TerminateProgram(); }

void MasterWindow::OnAbnormalClose() { ConfirmAbnormalClose(); }

bool MasterWindow::CloseMayAsk() const {
  return startupFinished_ && formEnabled_ && !BoxIsOpen() && RecordCallInProgress == 0 && ProgramLeaving == 0;
}

void MasterWindow::CmdHelp_Click() {
  ShowReturnHint();
  StartHelpProgram();
}

void MasterWindow::PlaceLanguagePanel(int leftTwips, int topTwips, int nameWidthTwips) {
  // Rows 240 high every 225 twips (neighbours share their frame line); the
  // code cell 240 wide, the name 30 twips to its right.
  const int rowHeight = 240;
  const int rowPitch = 225;
  const int codeWidth = 240;
  const int nameLeft = leftTwips + 270;
  const QFont f = LabelFont();
  for (int row = 0; row < 10; ++row) {
    const int top = topTwips + row * rowPitch;
    auto* code = new QLabel(this);
    code->setObjectName(QStringLiteral("LblSkod%1").arg(row));
    code->setTextFormat(Qt::PlainText);
    code->setAlignment(Qt::AlignCenter);
    code->setFrameStyle(QFrame::Box | QFrame::Plain);
    code->setFont(f);
    code->setGeometry(TwipsToPixels(leftTwips), TwipsToPixels(top), TwipsToPixels(codeWidth),
                      TwipsToPixels(rowHeight));
    auto* name = new QLabel(this);
    name->setObjectName(QStringLiteral("LblLand%1").arg(row));
    name->setTextFormat(Qt::PlainText);
    name->setFrameStyle(QFrame::Box | QFrame::Plain);
    name->setFont(f);
    name->setGeometry(TwipsToPixels(nameLeft), TwipsToPixels(top), TwipsToPixels(nameWidthTwips),
                      TwipsToPixels(rowHeight));
    SetBackColour(code, colour::LightGrey);
    SetBackColour(name, colour::LightGrey);
    code->show();
    name->show();
    LblSkod[size_t(row)] = code;
    LblLand[size_t(row)] = name;
  }
}

MasterWindow::ControlHandlers& MasterWindow::Watch(QWidget* control) {
  auto it = handlers_.find(control);
  if (it != handlers_.end()) return it->second;
  control->installEventFilter(controlFilter_);
  if (auto* field = qobject_cast<QLineEdit*>(control)) {
    GuardCharacters(this, field);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    GuardCharacters(this, combo->lineEdit());
  }
  connect(control, &QObject::destroyed, this, [this, control] { handlers_.erase(control); });
  return handlers_[control];
}

void MasterWindow::OnGotFocus(QWidget* control, Handler handler, Suppression s) {
  Watch(control).gotFocus.push_back({std::move(handler), s});
}

void MasterWindow::OnHint(QWidget* control, Handler hint) {
  Watch(control).gotFocus.push_back({std::move(hint), Suppression::Obeys, true});
}

void MasterWindow::OnLostFocus(QWidget* control, Handler handler, Suppression s) {
  Watch(control).lostFocus.push_back({std::move(handler), s});
}

void MasterWindow::OnChange(QLineEdit* field, Handler handler, Suppression s) {
  Watch(field);  // its keys are checked too
  connect(field, &QLineEdit::textChanged, this, [handler = std::move(handler), s] {
    if (s == Suppression::Obeys && SuppressEvents == 1) return;
    handler();
  });
}

void MasterWindow::OnChange(QComboBox* combo, Handler handler, Suppression s) {
  combo->setInsertPolicy(QComboBox::NoInsert);
  QLineEdit* edit = combo->lineEdit();
  if (!edit) return;  // a list without a text part has no Change
  Watch(combo);
  GuardCharacters(this, edit);  // watched before it had its text part
  connect(edit, &QLineEdit::textEdited, this, [handler = std::move(handler), s] {
    if (s == Suppression::Obeys && SuppressEvents == 1) return;
    handler();
  });
}

void MasterWindow::OnKeyPress(QWidget* control, KeyHandler handler) {
  Watch(control).keyPress.push_back(std::move(handler));
}

void MasterWindow::EnterToNext(QWidget* field, QWidget* next) {
  QPointer<QWidget> target(next);
  OnKeyPress(field, [target](qint16& keyAscii) {
    if (keyAscii != 13 || !target) return;
    target->setEnabled(true);
    SetBackColour(target, colour::White);
    target->setFocus(Qt::OtherFocusReason);
    keyAscii = 0;
  });
}

void MasterWindow::FocusTrap(QWidget* trap, QWidget* target) {
  QPointer<QWidget> to(target);
  OnGotFocus(trap, [to] {
    if (to) to->setFocus(Qt::OtherFocusReason);
  });
}

void MasterWindow::FixedPrompt(QWidget* button, const QString& prompt) {
  OnHint(button, [this, prompt] {
    if (Mf) Mf->setText(prompt);
  });
}

void MasterWindow::WhiteWhenLeft(QWidget* list) {
  QPointer<QWidget> l(list);
  OnLostFocus(list, [l] {
    if (l && l->isEnabled()) SetBackColour(l, colour::White);
  });
}

void MasterWindow::UseMenuExitPrompt(const QString& system) {
  OnHint(CmdExit, [system] { HintMenuButton(system); });
}

void MasterWindow::SetCancelButton(QPushButton* button) {
  CancelButton = button;
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  QPointer<QPushButton> b(button);
  connect(escape, &QShortcut::activated, this, [this, b] {
    if (formEnabled_ && b && b->isVisible() && b->isEnabled()) b->click();
  });
}

QPushButton* MasterWindow::PlaceHelpButton(int leftTwips, int topTwips) {
  auto* b = new QPushButton(QStringLiteral("!"), this);
  b->setObjectName(QStringLiteral("CmdHelp"));
  b->setFont(ButtonFont());
  b->setGeometry(TwipsToPixels(leftTwips), TwipsToPixels(topTwips), TwipsToPixels(240), TwipsToPixels(330));
  b->show();
  ConnectHelpButton(b);
  return b;
}

void MasterWindow::ConnectHelpButton(QPushButton* button) {
  CmdHelp = button;
  OnHint(button, [] { HintHelpButton(); });
  OnLostFocus(button, [] { RestoreStatusLine(); });
  connect(button, &QPushButton::clicked, this, [this] { CmdHelp_Click(); });
}

void MasterWindow::StartupFinished() {
  startupFinished_ = true;
  // Every button flat, also one that was given no colour of its own (it
  // shows the window's).
  for (QPushButton* b : findChildren<QPushButton*>()) UseFlatButtonLook(b);
  if (!isActiveWindow()) {
    // The window's first activation gives the focused field its GotFocus,
    // also when it had the focus already before a box of the start.
    lastFocus_ = nullptr;
    return;
  }
  QWidget* f = focusWidget();
  if (!f || f != suppressedFocusIn_) return;
  suppressedFocusIn_ = nullptr;
  RunFocusHandlers(f, true, /*onlySuppressible=*/true);
}

void MasterWindow::GotFocus(QWidget* control) {
  suppressedFocusIn_ = RunFocusHandlers(control, true) ? nullptr : control;
}

void MasterWindow::LostFocus(QWidget* control) { RunFocusHandlers(control, false); }

void MasterWindow::OnFocusChanged(QWidget* old, QWidget* now) {
  const bool nowHere = now && now != this && now->window() == this;
  const bool oldHere = old && old->window() == this;
  if (!nowHere) {
    // Another window took the activation: the control keeps its focus. With
    // no window of the program's own taking it (a box, a popup), the user
    // turned to another program.
    if (oldHere) leftForOtherWindow_ = !now && !BoxIsOpen() && !QApplication::activePopupWidget();
    return;
  }
  const bool cameBack = std::exchange(leftForOtherWindow_, false);
  if (!oldHere && now == lastFocus_) {
    // Back from a box or popup, or from another program: no focus move, no
    // GotFocus (a value field does not empty itself again). After the user's
    // own window switch the status line shows the control's hint again: the
    // window may have written other texts, or moved the focus away and back,
    // while it was not the active one.
    if (cameBack) RunHints(now);
    return;
  }
  QWidget* previous = lastFocus_;
  lastFocus_ = now;
  const quint64 move = ++focusMoves_;
  // A control that a LostFocus handler turned the focus away from before it
  // arrived never had the focus: it has no LostFocus either.
  if (previous && previous != now && previous != arriving_) {
    QPointer<QWidget> outer = arriving_;
    arriving_ = now;
    LostFocus(previous);
    arriving_ = outer;
  }
  // A LostFocus handler that sent the focus elsewhere (a refused field taking
  // it back) has had that move handled already: the control it was leaving
  // for never had the focus.
  if (move != focusMoves_) return;
  if (focusWidget() != now) {
    // The same, with the window not the active one when the handler moved
    // the focus: a box it showed took the activation, and the window has
    // not had it back yet (a window manager gives it back in its own time).
    // The move only chose the control the activation will focus, and comes
    // with the activation: that control gets its GotFocus then, as the
    // window's first focus, and the control the focus was leaving for here
    // never had it, so it has no LostFocus then.
    lastFocus_ = nullptr;
    return;
  }
  GotFocus(now);
}

bool MasterWindow::RunFocusHandlers(QWidget* control, bool gotFocus, bool onlySuppressible) {
  auto it = handlers_.find(control);
  if (it == handlers_.end()) return true;
  // A copy: a handler may connect further handlers.
  const std::vector<Connected> list = gotFocus ? it->second.gotFocus : it->second.lostFocus;
  bool suppressed = false;
  for (const Connected& c : list) {
    if (c.suppression == Suppression::Exempt) {
      if (!onlySuppressible) c.run();
    } else if (SuppressEvents == 1) {
      suppressed = true;
    } else {
      c.run();
    }
  }
  return !suppressed;
}

void MasterWindow::RunHints(QWidget* control) {
  auto it = handlers_.find(control);
  if (it == handlers_.end() || SuppressEvents == 1) return;
  const std::vector<Connected> list = it->second.gotFocus;
  for (const Connected& c : list)
    if (c.hint) c.run();
}

QString MasterWindow::KeyAsciiText(qint16 keyAscii) {
  const char byte = char(quint8(keyAscii));
  return FromCp1252(QByteArrayView(&byte, 1));
}

bool MasterWindow::KeyPress(QWidget* control, QKeyEvent* event) {
  if (replayingKey_) return false;
  auto it = handlers_.find(control);
  if (it == handlers_.end()) return false;
  qint16 keyAscii = 0;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: keyAscii = 13; break;
    case Qt::Key_Backspace: keyAscii = 8; break;
    case Qt::Key_Escape: keyAscii = 27; break;
    default: {
      // Ctrl and Alt combinations are commands (paste, mnemonics), not typing.
      if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
      const QString t = event->text();
      const QString refused = FirstCharacterNotCp1252(t);
      if (!refused.isEmpty()) {  // refused: a record cannot hold it
        RefuseCharacterLater(refused);
        return true;
      }
      if (t.size() != 1 || !t.at(0).isPrint()) return false;  // not a typed character
      keyAscii = qint16(quint8(ToCp1252(t).at(0)));
      break;
    }
  }
  const qint16 typed = keyAscii;
  const std::vector<KeyHandler> list = it->second.keyPress;
  for (const KeyHandler& h : list) {
    h(keyAscii);
    if (keyAscii == 0) return true;
  }
  if (keyAscii == typed) return false;
  // Another character typed in place of the one pressed.
  QString text;
  int key = Qt::Key_unknown;
  if (keyAscii == 13) {
    key = Qt::Key_Return;
  } else if (keyAscii == 8) {
    key = Qt::Key_Backspace;
  } else if (keyAscii == 27) {
    key = Qt::Key_Escape;
  } else {
    text = KeyAsciiText(keyAscii);
  }
  QKeyEvent replacement(QEvent::KeyPress, key, event->modifiers(), text);
  replayingKey_ = true;
  QCoreApplication::sendEvent(control, &replacement);
  replayingKey_ = false;
  return true;
}

void MasterWindow::RefuseCharacterLater(const QString& character) {
  if (refusalPending_ || character.isEmpty()) return;  // one message for one refused entry
  refusalPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this, character] {
        refusalPending_ = false;
        QString text = RefusedCharacterText(character.at(0));
        if (character.size() > 1) text.replace(text.indexOf(character.at(0)), 1, character);
        (void)Show(StandardBoxNotice(text));
      },
      Qt::QueuedConnection);
}

bool MasterWindow::eventFilter(QObject* watched, QEvent* event) {
  if (formEnabled_ || !watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      auto* w = static_cast<QWidget*>(watched);
      return w->window() == this;
    }
    default:
      return false;
  }
}

void MasterWindow::closeEvent(QCloseEvent* event) {
  if (UnloadAllowed == 1) {
    event->accept();
    return;
  }
  event->ignore();
  if (!CloseMayAsk()) return;
  OnAbnormalClose();
}

}  // namespace brq
