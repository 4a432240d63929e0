// Two workstations tried on one machine are told apart on the screen: the
// workstation's name after every caption, its main windows side by side in
// its half of the screen, drawn smaller where they do not fit there; without
// the settings nothing changes.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/colours.h"
#include "platform/fonts.h"
#include "platform/workstation.h"

namespace brq {
namespace {

// What a window manager adds around a window: a border and a title bar.
constexpr int kBorder = 8;
constexpr int kTitleBar = 32;

// The window's frame where the window is put at `at` (the frame's top left).
QRect Framed(const QPoint& at, const QSize& window) {
  return {at, QSize(window.width() + 2 * kBorder, window.height() + kTitleBar + kBorder)};
}

// On screens of every common size, the two workstations' windows at the
// scale they get: each in its own half, frame and all, within the screen and
// clear of the other; at their design's size where that fits, else as large
// as fits.
TEST(Workstation, TwoWindowsFitSideBySideOnAnyScreen) {
  const QSize menu(706, 626);  // the module menu at 96 dpi, the largest main window
  const QSize small(200, 100);
  const struct {
    QRect area;  // the screen's free area
    QSize design;
    bool fullSize;
  } cases[] = {
      {QRect(0, 0, 1920, 1050), menu, true},  {QRect(0, 27, 1920, 1053), menu, true},
      {QRect(0, 0, 1280, 1024), menu, false}, {QRect(0, 0, 1280, 770), menu, false},
      {QRect(0, 0, 1366, 738), menu, false},  {QRect(0, 0, 1440, 870), menu, false},
      {QRect(0, 0, 1024, 740), menu, false},  {QRect(1920, 0, 1280, 1024), menu, false},
      {QRect(0, 0, 800, 600), menu, false},   {QRect(0, 0, 800, 600), small, true},
      {QRect(0, 0, 2560, 400), menu, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area.x() << "," << c.area.y() << " " << c.area.width() << "x"
                                    << c.area.height() << " window " << c.design.width() << "x" << c.design.height());
    const double scale = ScaleForHalf(c.area, c.design);
    EXPECT_LE(scale, 1.0);
    EXPECT_EQ(scale == 1.0, c.fullSize);
    // As the twips give it: each length rounded on its own, up as well.
    const QSize window(int(std::lround(c.design.width() * scale)), int(std::lround(c.design.height() * scale)));
    const QRect left = Framed(PlaceInHalf(false, c.area, window), window);
    const QRect right = Framed(PlaceInHalf(true, c.area, window), window);
    EXPECT_TRUE(c.area.contains(left)) << left.x() << "," << left.y();
    EXPECT_TRUE(c.area.contains(right)) << right.x() << "," << right.y();
    EXPECT_LE(left.right(), c.area.center().x());
    EXPECT_GT(right.left(), c.area.center().x());
    EXPECT_EQ(left.top(), right.top());
    if (!c.fullSize) {
      // Not needlessly small: its frame fills its half, or the height.
      EXPECT_TRUE(right.left() - left.right() < 64 + 2 * kBorder || left.height() > c.area.height() - 64)
          << left.right() << " " << right.left();
    }
  }
}

TEST(Workstation, NameAndSideShowOnlyWhereTheTrialSetsThem) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QString before = QGuiApplication::applicationDisplayName();
  const struct {
    const char* name;  // BRQ_WORKSTATION; nullptr: unset
    const char* side;  // BRQ_WORKSTATION_SIDE
    int half;          // the half of the screen the window goes to: -1 left, 1 right; 0 not moved
  } cases[] = {
      {nullptr, nullptr, 0},
      {"", "middle", 0},
      {"Workstation 1", "left", -1},
      {"Workstation 2", "right", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "unset");
    if (c.name) qputenv("BRQ_WORKSTATION", c.name); else qunsetenv("BRQ_WORKSTATION");
    if (c.side) qputenv("BRQ_WORKSTATION_SIDE", c.side); else qunsetenv("BRQ_WORKSTATION_SIDE");
    QWidget window;
    window.setWindowTitle(QStringLiteral("BRQMENYN"));
    window.setFixedSize(200, 100);
    ApplyWorkstationName();
    PlaceOnWorkstationSide(&window);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), c.name && *c.name ? QString::fromUtf8(c.name) : before);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("BRQMENYN")) << "the window's own title stays";
    EXPECT_EQ(window.testAttribute(Qt::WA_Moved), c.half != 0);
    if (c.half != 0) {
      const QRect framed = Framed(window.pos(), window.size());
      EXPECT_TRUE(area.contains(framed));
      EXPECT_EQ(framed.center().x() > area.center().x(), c.half > 0);
    }
    QGuiApplication::setApplicationDisplayName(before);
  }
  qunsetenv("BRQ_WORKSTATION");
  qunsetenv("BRQ_WORKSTATION_SIDE");
}

// A main window too large for its half of this screen is drawn smaller, its
// lengths and fonts alike, and then fits there; without a side, or once the
// next main window fits, everything is drawn at the design's size again.
TEST(Workstation, AMainWindowTooLargeForItsHalfIsDrawnSmaller) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const int twips = 2 * PixelsToTwips(area.width());  // twice the screen's width
  const int full = TwipsToPixels(twips);
  const double points = SystemFont(QStringLiteral("Courier New"), 12, true).pointSizeF();
  for (const char* side : {"left", "right"}) {
    SCOPED_TRACE(side);
    qputenv("BRQ_WORKSTATION_SIDE", side);
    FitWorkstationSide(twips, 1440);
    EXPECT_LT(WindowScale(), 0.25);
    QWidget window;
    window.setFixedSize(TwipsToPixels(twips), TwipsToPixels(1440));
    EXPECT_LE(window.width() + 2 * kBorder, area.width() / 2);
    EXPECT_NEAR(window.width(), full * WindowScale(), 1);
    EXPECT_NEAR(SystemFont(QStringLiteral("Courier New"), 12, true).pointSizeF(), points * WindowScale(), 0.01);
    PlaceOnWorkstationSide(&window);
    EXPECT_TRUE(area.contains(Framed(window.pos(), window.size())));
  }
  FitWorkstationSide(100, 100);  // a small window: its design's size
  EXPECT_EQ(WindowScale(), 1.0);
  FitWorkstationSide(twips, 1440);
  qunsetenv("BRQ_WORKSTATION_SIDE");
  FitWorkstationSide(twips, 1440);
  EXPECT_EQ(WindowScale(), 1.0);
  EXPECT_EQ(TwipsToPixels(twips), full);
  EXPECT_EQ(SystemFont(QStringLiteral("Courier New"), 12, true).pointSizeF(), points);
}

}  // namespace
}  // namespace brq
