#pragma once
// The wait of every modal box of the system (MSFORM, QTFORM, the standard
// box): 75 ms pauses through the clock seam, letting events run, while the
// box is open. With a box answerer installed (tests), it is asked before each
// pause which button to press; the button is then clicked.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/seams.h"

class QAbstractButton;

namespace brq {

constexpr int BoxWaitMs = 75;

// True while a box waits (timer ticks do nothing meanwhile).
bool BoxIsOpen();

// `open` tells whether the box still waits; `find` returns the button of an
// answer (object name or text), nullptr when there is none.
void BoxWait(QWidget* box, const BoxSeen& seen, const std::function<bool()>& open,
             const std::function<QAbstractButton*(const QString&)>& find);

// The activation a box takes from the window under it, given back when the
// box closes, as a window manager does: made before the box is shown, it
// notes the active window (the program's main window, or the box under this
// one); HideBox hides the box and activates that window again. The focus that
// comes back with the activation is no focus move of the window's controls.
class BoxActivation {
 public:
  BoxActivation();
  void HideBox(QWidget* box);

 private:
  QPointer<QWidget> under_;
};

// Finds a visible, enabled button of `box` by object name, else by its text
// with the "&" marks removed or not.
QAbstractButton* FindBoxButton(QWidget* box, const QString& nameOrText);

}  // namespace brq
