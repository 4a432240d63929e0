// Two workstations tried on one machine are told apart on the screen: the
// workstation's name after every caption, its main windows on its side of
// the screen; without the settings nothing changes.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/workstation.h"

namespace brq {
namespace {

TEST(Workstation, NameAndSideShowOnlyWhereTheTrialSetsThem) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QString before = QGuiApplication::applicationDisplayName();
  const struct {
    const char* name;  // BRQ_WORKSTATION; nullptr: unset
    const char* side;  // BRQ_WORKSTATION_SIDE
    int x;             // where the window goes; -1: not moved
  } cases[] = {
      {nullptr, nullptr, -1},
      {"", "middle", -1},
      {"Workstation 1", "left", area.left() + 16},
      {"Workstation 2", "right", area.right() + 1 - 16 - 200},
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
    EXPECT_EQ(window.testAttribute(Qt::WA_Moved), c.x >= 0);
    if (c.x >= 0) {
      EXPECT_EQ(window.x(), c.x);
      EXPECT_EQ(window.y(), area.top() + (area.height() - 100) / 2);
    }
    QGuiApplication::setApplicationDisplayName(before);
  }
  qunsetenv("BRQ_WORKSTATION");
  qunsetenv("BRQ_WORKSTATION_SIDE");
}

}  // namespace
}  // namespace brq
