#pragma once
// Input that QTest cannot send as a user's hardware sends it.
#include <QWidget>

namespace brq::test {

// A press and its release that arrive together on `target`, as a tap on a
// touchpad sends them: both wait in the window's queue before the press is
// handled; returns when both have been.
void TapAt(QWidget* target);

// A user's quick click on `target` (press and release some 20-50 ms apart):
// the release already waits in the queue when the press is handled, so it
// arrives while the handlers the press starts are still busy (as soon as one
// lets events run). Sent straight to the window, not through the platform's
// event loop: an exception of a program that ends comes out of this call.
// Returns when both have been handled.
void QuickClickAt(QWidget* target);

}  // namespace brq::test
