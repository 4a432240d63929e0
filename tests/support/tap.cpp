#include "tap.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>
#include <memory>

namespace brq::test {

namespace {

QMouseEvent* MouseEventAt(QWidget* target, QEvent::Type type) {
  const QPointF local = target->mapTo(target->window(), target->rect().center());
  const QPointF global = target->mapToGlobal(target->rect().center());
  const bool press = type == QEvent::MouseButtonPress;
  return new QMouseEvent(type, local, local, global, Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton,
                         Qt::NoModifier);
}

}  // namespace

void TapAt(QWidget* target) {
  QWindow* window = target->window()->windowHandle();
  QCoreApplication::postEvent(window, MouseEventAt(target, QEvent::MouseButtonPress));
  QCoreApplication::postEvent(window, MouseEventAt(target, QEvent::MouseButtonRelease));
  QApplication::processEvents();
}

void QuickClickAt(QWidget* target) {
  QWindow* window = target->window()->windowHandle();
  QCoreApplication::postEvent(window, MouseEventAt(target, QEvent::MouseButtonRelease));
  const std::unique_ptr<QMouseEvent> press(MouseEventAt(target, QEvent::MouseButtonPress));
  QCoreApplication::sendEvent(window, press.get());
  QCoreApplication::sendPostedEvents(window);  // the release, when nothing let it through before
}

}  // namespace brq::test
