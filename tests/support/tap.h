#pragma once
// Input that QTest cannot send as a user's hardware sends it.
#include <QWidget>

namespace brq::test {

// A press and its release that arrive together on `target`, as a tap on a
// touchpad sends them: both wait in the window's queue before the press is
// handled; returns when both have been.
void TapAt(QWidget* target);

}  // namespace brq::test
