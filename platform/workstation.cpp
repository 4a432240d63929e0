#include "platform/workstation.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace brq {

void ApplyWorkstationName() {
  const QString name = qEnvironmentVariable("BRQ_WORKSTATION");
  if (!name.isEmpty()) QGuiApplication::setApplicationDisplayName(name);
}

void PlaceOnWorkstationSide(QWidget* window) {
  const QString side = qEnvironmentVariable("BRQ_WORKSTATION_SIDE");
  const QScreen* screen = QGuiApplication::primaryScreen();
  if ((side != QLatin1String("left") && side != QLatin1String("right")) || !screen) return;
  // A margin for the frame the window manager draws around the window.
  constexpr int kMargin = 16;
  const QRect area = screen->availableGeometry();
  const int x = side == QLatin1String("left") ? area.left() + kMargin : area.right() + 1 - kMargin - window->width();
  const int y = area.top() + std::max(kMargin, (area.height() - window->height()) / 2);
  window->move(std::max(area.left(), x), y);
}

}  // namespace brq
