// The paint hold: the window is drawn once, when its start-up (or its
// hand-over) is done, and never stands undrawn under a box.
#include <gtest/gtest.h>

#include <QWidget>

#include "runtime/runtime_fixture.h"
#include "platform/painthold.h"

namespace brq::test {
namespace {

using PaintHoldTest = RuntimeFixture;

TEST_F(PaintHoldTest, HoldsUntilItEndsOrAnotherWindowIsShown) {
  TestWindow window;
  window.show();
  {
    PaintHold hold(&window);
    EXPECT_FALSE(window.updatesEnabled());
    QWidget child(&window);
    child.show();  // a control of the window is no box
    EXPECT_FALSE(window.updatesEnabled());
  }
  EXPECT_TRUE(window.updatesEnabled());

  PaintHold hold(&window);
  QWidget box;  // a box of the start-up, shown over the window
  box.show();
  EXPECT_TRUE(window.updatesEnabled());
  window.setUpdatesEnabled(false);  // the window's own business from here on
  hold.Release();
  EXPECT_FALSE(window.updatesEnabled());
}

TEST_F(PaintHoldTest, LeavesAWindowAloneThatHeldItsOwnPainting) {
  TestWindow window;
  window.setUpdatesEnabled(false);
  { PaintHold hold(&window); }
  EXPECT_FALSE(window.updatesEnabled());
}

}  // namespace
}  // namespace brq::test
