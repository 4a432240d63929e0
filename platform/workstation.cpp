/*
 * Reads the trial's two environment settings and fits a main window into the chosen half of the
 * primary screen's free area. FitWorkstationSide must run before layout: it resets the shared
 * scale to 1 and, on a sided workstation, lowers it so that the design's twips, converted to
 * pixels, fit the half. WindowScale then reports that scale. PlaceOnWorkstationSide later moves
 * the window to the left or right half.
 */
#include "platform/workstation.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace brq {

namespace {

// Room for the frame the window manager draws: at either side and below the
// window, and above it with its title bar.
constexpr int kMargin = 16;
constexpr int kTitle = 40;

double& Scale() {
  static double scale = 1;
  return scale;
}

// The side the trial gives this program: 0 none, 1 left, 2 right.
int Side() {
  const QString side = qEnvironmentVariable("BRQ_WORKSTATION_SIDE");
  if (side == QLatin1String("left")) return 1;
  if (side == QLatin1String("right")) return 2;
  return 0;
}

}  // namespace

void ApplyWorkstationName() {
  const QString name = qEnvironmentVariable("BRQ_WORKSTATION");
  if (!name.isEmpty()) QGuiApplication::setApplicationDisplayName(name);
}

double ScaleForHalf(const QRect& area, const QSize& window) {
  if (window.width() <= 0 || window.height() <= 0) return 1;
  // Example: a 1920×1040 area and a 1200×800 window give min(1, (960−32)/1200 ≈ 0.773,
  // (1040−56)/800 = 1.23) ≈ 0.773.
  const double scale = std::min({1.0, double(area.width() / 2 - 2 * kMargin) / window.width(),
                                 double(area.height() - kTitle - kMargin) / window.height()});
  return std::max(scale, 0.1);
}

QPoint PlaceInHalf(bool right, const QRect& area, const QSize& window) {
  const int x = right ? area.left() + area.width() - kMargin - window.width() : area.left() + kMargin;
  const int y = area.top() + std::max(0, (area.height() - kTitle - kMargin - window.height()) / 2);
  return {x, y};
}

double WindowScale() { return Scale(); }

void FitWorkstationSide(int widthTwips, int heightTwips) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  Scale() = 1;
  if (!Side() || !screen) return;
  const double dpi = screen->logicalDotsPerInchX();
  // 1440 twips make an inch, so a width of 7665 twips at 96 dpi is 511 pixels.
  const QSize design(int(std::lround(widthTwips * dpi / 1440.0)), int(std::lround(heightTwips * dpi / 1440.0)));
  Scale() = ScaleForHalf(screen->availableGeometry(), design);
}

void PlaceOnWorkstationSide(QWidget* window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!Side() || !screen) return;
  window->move(PlaceInHalf(Side() == 2, screen->availableGeometry(), window->size()));
}

}  // namespace brq
