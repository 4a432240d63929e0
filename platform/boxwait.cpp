#include "platform/boxwait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace brq {
namespace {
int openBoxes = 0;

// Counts a box as open for its lifetime.
struct OpenBox {
  OpenBox() { ++openBoxes; }
  ~OpenBox() { --openBoxes; }
  OpenBox(const OpenBox&) = delete;
  OpenBox& operator=(const OpenBox&) = delete;
};

// A box's buttons answer fresh keys only: the repeats of an Enter or Escape
// held down since before the box opened (the one that pressed the window's
// button, or that answered the box before) reach the box and would answer a
// question the user has not read.
class FreshKeysOnly : public QObject {
 public:
  explicit FreshKeysOnly(QWidget* box) : box_(box) { qApp->installEventFilter(this); }
  ~FreshKeysOnly() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != box_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->isAutoRepeat()) return false;
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
      case Qt::Key_Space:
        key->accept();
        return true;
      default:
        return false;
    }
  }

 private:
  QWidget* box_;
};
}  // namespace

bool BoxIsOpen() { return openBoxes > 0; }

void BoxWait(QWidget* box, const BoxSeen& seen, const std::function<bool()>& open,
             const std::function<QAbstractButton*(const QString&)>& find) {
  const OpenBox waiting;
  const FreshKeysOnly freshKeys(box);
  QCoreApplication::processEvents();  // the shown box takes the activation before it is answered
  while (open()) {
    if (BoxAnswerer* answerer = TheBoxAnswerer()) {
      const QString choice = answerer->Answer(box, seen);
      if (!open()) break;  // the answer's action closed the box
      if (!choice.isEmpty()) {
        if (QAbstractButton* b = find(choice)) {
          b->click();
          if (!open()) break;
        }
      }
    }
    QCoreApplication::processEvents();
    TheClock().Sleep(BoxWaitMs);
    QCoreApplication::processEvents();
  }
}

BoxActivation::BoxActivation() : under_(QApplication::activeWindow()) {}

void BoxActivation::HideBox(QWidget* box) {
  box->hide();
  // The box took the activation with it (a window the user chose meanwhile
  // keeps it). The activation arrives before the caller goes on, with no
  // user input and no timer tick let through meanwhile (the box still counts
  // as open).
  if (QApplication::activeWindow() || !under_ || under_ == box || !under_->isVisible()) return;
  const OpenBox closing;
  under_->activateWindow();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QAbstractButton* FindBoxButton(QWidget* box, const QString& nameOrText) {
  if (!box) return nullptr;
  const auto buttons = box->findChildren<QAbstractButton*>();
  for (QAbstractButton* b : buttons)
    if (b->objectName() == nameOrText && b->isVisible() && b->isEnabled()) return b;
  for (QAbstractButton* b : buttons) {
    if (!b->isVisible() || !b->isEnabled()) continue;
    QString t = b->text();
    if (t == nameOrText || t.remove(QLatin1Char('&')) == nameOrText) return b;
  }
  return nullptr;
}

}  // namespace brq
