#pragma once
// A button's mnemonic pressed as a user presses it: Alt+letter where the keys
// go. Qt presses the button at once and clicks it on a timer about 100 ms
// later (its animated click). PressMnemonic waits for that click itself,
// within kHangBound, so that nothing of the press is left over to meet a
// later step, and the test clicks nothing after it: the mnemonic's click is
// the click. What the click throws (the program ended) is thrown again by
// PressMnemonic, as by a click by hand, not through Qt's event loop.
#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <exception>
#include <functional>
#include <ostream>

#include "tests/support/hangbound.h"

namespace brq::test {

// What became of a mnemonic pressed.
enum class Mnemonic {
  PressedNothing,  // the button was not pressed (its mnemonic refused)
  Clicked,         // pressed, and its click came
  ClickDropped,    // pressed, and its click fell due where the button could no longer be pressed
  NoClick,         // pressed, and no click within kHangBound
};

inline void PrintTo(Mnemonic m, std::ostream* os) {
  static const char* const names[] = {"PressedNothing", "Clicked", "ClickDropped", "NoClick"};
  *os << names[static_cast<int>(m)];
}

namespace mnemonic_detail {

// Sees the button's timer fall due and hands its event on through the
// application as Qt would (the programs' own filters see it first), keeping
// what the click throws.
class ClickWatch : public QObject {
 public:
  explicit ClickWatch(QAbstractButton* button) : button_(button) {
    connect(button, &QAbstractButton::clicked, this, [this] { clicked = true; });
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~ClickWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (handing_ || watched != button_ || event->type() != QEvent::Timer) return false;
    handing_ = true;
    try {
      QCoreApplication::sendEvent(watched, event);
    } catch (...) {
      thrown = std::current_exception();
    }
    handing_ = false;
    fallenDue = true;
    return true;
  }

  bool clicked = false;
  bool fallenDue = false;
  std::exception_ptr thrown;

 private:
  QPointer<QAbstractButton> button_;
  bool handing_ = false;
};

}  // namespace mnemonic_detail

// Presses Alt+`key` at `to` (the control the keys go to) and, when that
// pressed `button`, runs `whilePressed` (what the test looks at before the
// click) and waits for the button's click.
inline Mnemonic PressMnemonic(QWidget* to, Qt::Key key, QAbstractButton* button,
                              const std::function<void()>& whilePressed = {}) {
  QPointer<QAbstractButton> b(button);
  mnemonic_detail::ClickWatch watch(button);
  QTest::keyClick(to, key, Qt::AltModifier);
  if (!b || !b->isDown()) return Mnemonic::PressedNothing;
  if (whilePressed) whilePressed();
  const bool came = QTest::qWaitFor([&] { return watch.fallenDue || !b; }, kHangBoundMs);
  if (watch.thrown) std::rethrow_exception(watch.thrown);
  if (watch.clicked) return Mnemonic::Clicked;
  return came ? Mnemonic::ClickDropped : Mnemonic::NoClick;
}

}  // namespace brq::test
