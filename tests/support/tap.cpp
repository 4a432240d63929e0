#include "tap.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace brq::test {

void TapAt(QWidget* target) {
  QWindow* window = target->window()->windowHandle();
  const QPointF local = target->mapTo(target->window(), target->rect().center());
  const QPointF global = target->mapToGlobal(target->rect().center());
  QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, local, local, global,
                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  QApplication::processEvents();
}

}  // namespace brq::test
