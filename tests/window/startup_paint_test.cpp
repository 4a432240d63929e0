// The start-up's paint hold: the window is drawn once, when its start-up is
// done, and never stands undrawn under a box of the start-up.
#include <gtest/gtest.h>

#include <QWidget>

#include "runtime/runtime_fixture.h"
#include "template/standardstartup.h"

namespace brq::test {
namespace {

using StartupPaintHoldTest = RuntimeFixture;

TEST_F(StartupPaintHoldTest, HoldsUntilItEndsOrAnotherWindowIsShown) {
  TestWindow window;
  window.show();
  {
    StartupPaintHold hold(&window);
    EXPECT_FALSE(window.updatesEnabled());
    QWidget child(&window);
    child.show();  // a control of the window is no box
    EXPECT_FALSE(window.updatesEnabled());
  }
  EXPECT_TRUE(window.updatesEnabled());

  StartupPaintHold hold(&window);
  QWidget box;  // a box of the start-up, shown over the window
  box.show();
  EXPECT_TRUE(window.updatesEnabled());
  window.setUpdatesEnabled(false);  // the window's own business from here on
  hold.Release();
  EXPECT_FALSE(window.updatesEnabled());
}

TEST_F(StartupPaintHoldTest, LeavesAWindowAloneThatHeldItsOwnPainting) {
  TestWindow window;
  window.setUpdatesEnabled(false);
  { StartupPaintHold hold(&window); }
  EXPECT_FALSE(window.updatesEnabled());
}

}  // namespace
}  // namespace brq::test
