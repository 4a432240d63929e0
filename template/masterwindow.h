#pragma once
// MasterWindow: the base of every program's main window MASTER. It holds the
// members the runtime reaches by name (CmdExit, the status line Mf on its
// frame Mb, the caption, the language panel, the help button) and the enable
// model: the window's "enabled" state is a flag of its own and input is
// blocked by an event filter; the top-level window itself is never disabled
// (Qt would drop the focus for good).
//
// Handlers of the window's controls are connected through On... below. The
// GotFocus and LostFocus handlers run from Qt's focus changes, but never for
// a window switch (a box opening or closing over the window, a popup): the
// focus that leaves with the window and comes back with it is no focus move.
// Every GotFocus, LostFocus and Change handler connected here returns at once
// while SuppressEvents is 1, unless it is connected as exempt.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "sub/mainwindow.h"

class QComboBox;
class QKeyEvent;
class QLineEdit;

namespace brq {

class MasterWindow : public QWidget, public MainWindow {
  Q_OBJECT
 public:
  // `designCaption` is the window's design caption (the program name);
  // sizes in twips. Registers itself as the program's Master().
  MasterWindow(const QString& designCaption, int widthTwips, int heightTwips, QWidget* parent = nullptr);
  ~MasterWindow() override;

  QWidget* Window() override { return this; }
  QString DesignCaption() const override { return designCaption_; }

  // The Enabled property of the form.
  bool IsFormEnabled() const override { return formEnabled_; }
  void SetFormEnabled(bool enabled) override;

  // Window size in twips (Height, Width of the form).
  int HeightTwips() const override;
  int WidthTwips() const override;

  // The exit button's click handler. Closes the program's record channels
  // and leaves the program; each program family overrides it. The default
  // here ends the program (TerminateProgram).
  void CmdExit_Click() override;

  // A close from outside while UnloadAllowed is 0: the close confirmation
  // (ConfirmAbnormalClose); the close itself is refused.
  virtual void OnAbnormalClose();
  // May a close from outside ask now? Not while the window counts as
  // disabled (a box is open over it), a box or a record call is under way,
  // the start-up still runs or the program is leaving: the close is then
  // refused without a word, as the title bar of a disabled window is.
  bool CloseMayAsk() const override;

  // The old GotFocus/LostFocus of the window's controls, from Qt's focus
  // changes. A focus that only comes back to the control that had it before
  // a box or popup took the activation is no event; the first control
  // focused while the window was not yet active gets its GotFocus when the
  // window becomes active. The defaults run the handlers connected with
  // OnGotFocus/OnLostFocus; a window that overrides them calls them too.
  virtual void GotFocus(QWidget* control);
  virtual void LostFocus(QWidget* control);

  // The help button "!": the return hint, then the help viewer.
  virtual void CmdHelp_Click();

  // CmdExit, the status line Mf on Mb, CmdHelp and the language panel
  // LblSkod/LblLand are the members of MainWindow.

  // Places the language panel's ten rows (object names LblSkod0..9, LblLand0..9) from
  // the given top-left corner, a row every 225 twips.
  void PlaceLanguagePanel(int leftTwips, int topTwips, int nameWidthTwips = 1800);

  // --- Handlers of the window's controls ---
  using Handler = std::function<void()>;
  // keyAscii as the old run-time library gave it: 13 Enter, 8 backspace,
  // 27 Escape, else the typed character's Windows-1252 code. A handler may
  // set it to 0 (the key is dropped) or to another character (typed instead).
  using KeyHandler = std::function<void(qint16& keyAscii)>;
  // The character a keyAscii of a typed character stands for.
  static QString KeyAsciiText(qint16 keyAscii);
  enum class Suppression { Obeys, Exempt };

  void OnGotFocus(QWidget* control, Handler handler, Suppression s = Suppression::Obeys);
  // A GotFocus handler that only writes the control's status-line hint: it
  // runs with the control's other GotFocus handlers, and again when the user
  // comes back from another window to the control that had the focus (the
  // window may have moved the focus or written other texts meanwhile), where
  // the other handlers do not run. It obeys SuppressEvents.
  void OnHint(QWidget* control, Handler hint);
  void OnLostFocus(QWidget* control, Handler handler, Suppression s = Suppression::Obeys);
  // Change of a text field: every change of its text, the program's own too
  // (which it makes under SuppressEvents).
  void OnChange(QLineEdit* field, Handler handler, Suppression s = Suppression::Obeys);
  // Change of an editable combo: what the user types into it.
  void OnChange(QComboBox* combo, Handler handler, Suppression s = Suppression::Obeys);
  // KeyPress handlers always run (the disabled window gets no keys anyway).
  // Characters Windows-1252 cannot hold are refused in every control with a
  // handler connected, however they arrive (typed, pasted, dropped, from an
  // input method), with the character message; the field keeps its text.
  // A text field or editable combo keeps the guard as its QValidator: a
  // validator set on it afterwards replaces the guard.
  void OnKeyPress(QWidget* control, KeyHandler handler);
  // The character message for a character a record cannot hold, shown once
  // the event that brought it is done.
  void RefuseCharacterLater(const QString& character);

  // The common handlers every family uses.
  // Enter in `field`: `next` is enabled, painted white and gets the focus
  // (also while SuppressEvents is 1); other keys pass unchanged.
  void EnterToNext(QWidget* field, QWidget* next);
  // GotFocus of `trap` moves the focus on to `target`.
  void FocusTrap(QWidget* trap, QWidget* target);
  // GotFocus of `button` writes its fixed prompt into the status line.
  void FixedPrompt(QWidget* button, const QString& prompt);
  // LostFocus of a list: painted white when it is enabled.
  void WhiteWhenLeft(QWidget* list);
  // GotFocus of the exit button MEN&YN: the menu-button hint of `system`.
  void UseMenuExitPrompt(const QString& system = QStringLiteral("BRQ"));
  // Escape anywhere in the window presses `button` while it is visible and
  // enabled (the window's cancel button, CmdExit in most windows). Escape
  // while a list's drop-down is open only closes the drop-down.
  void SetCancelButton(QPushButton* button);
  // Creates the help button "!" (CmdHelp) at the given place with its
  // handlers: GotFocus hint, LostFocus restores the status line, Click.
  QPushButton* PlaceHelpButton(int leftTwips, int topTwips);
  // The same handlers for a help button the window made itself.
  void ConnectHelpButton(QPushButton* button);

  // Called once at the end of a successful start-up, when SuppressEvents has
  // become 0: the first field focused during the start gets its GotFocus now
  // when its focus event came while the start still held the suppression.
  void StartupFinished() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class ControlEventFilter;
  friend class WindowInputFilter;
  struct Connected {
    Handler run;
    Suppression suppression;
    bool hint = false;  // only writes the status-line hint (OnHint)
  };
  struct ControlHandlers {
    std::vector<Connected> gotFocus, lostFocus;
    std::vector<KeyHandler> keyPress;
  };
  ControlHandlers& Watch(QWidget* control);
  void OnFocusChanged(QWidget* old, QWidget* now);
  // Runs the connected handlers; false when one was left out for SuppressEvents.
  bool RunFocusHandlers(QWidget* control, bool gotFocus, bool onlySuppressible = false);
  // The hints of `control` (OnHint), unless SuppressEvents is 1.
  void RunHints(QWidget* control);
  bool KeyPress(QWidget* control, QKeyEvent* event);

  QString designCaption_;
  QPointer<QWidget> lastFocus_;  // the control of this window that had the focus last
  QPointer<QWidget> arriving_;   // where the focus is going while a LostFocus handler runs
  quint64 focusMoves_ = 0;       // focus moves seen, to notice one made inside a handler
  bool leftForOtherWindow_ = false;  // the focus left the program's windows (not for a box or popup)
  bool formEnabled_ = true;
  bool filterInstalled_ = false;
  // Focus policies taken away while disabled, so a click moves no focus.
  std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> savedPolicies_;

  QObject* controlFilter_ = nullptr;
  std::map<QWidget*, ControlHandlers> handlers_;
  QPointer<QWidget> suppressedFocusIn_;  // got the focus while SuppressEvents was 1
  bool replayingKey_ = false;
  bool startupFinished_ = false;
  bool refusalPending_ = false;  // a character message waits to be shown
  // Input of the whole window: presses and releases kept in order, Alt
  // combinations that would type, Escape on an open drop-down, keys typed
  // while a mnemonic's click is pending held until after it
  // (WindowInputFilter in masterwindow.cpp).
  QObject* inputFilter_ = nullptr;
};

}  // namespace brq
