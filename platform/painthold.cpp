/*
 * Pauses the painting of one window until the hold is released by its destructor, by ReleaseAll,
 * or when any other top-level window is shown; active holds sit in one process-wide list.
 */
#include "platform/painthold.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <vector>

namespace brq {

namespace {
std::vector<PaintHold*>& Held() {
  static std::vector<PaintHold*> held;
  return held;
}
}  // namespace

PaintHold::PaintHold(QWidget* window) : window_(window) {
  // A window that already holds its own painting keeps it as it is.
  if (!window_ || !window_->updatesEnabled()) return;
  window_->setUpdatesEnabled(false);
  QCoreApplication::instance()->installEventFilter(this);
  held_ = true;
  Held().push_back(this);
}

PaintHold::~PaintHold() { Release(); }

void PaintHold::Release() {
  if (!held_) return;
  held_ = false;
  std::erase(Held(), this);
  QCoreApplication::instance()->removeEventFilter(this);
  if (window_) window_->setUpdatesEnabled(true);
}

// Release removes the hold from the list, so the loop ends once every hold has run.
void PaintHold::ReleaseAll() {
  while (!Held().empty()) Held().back()->Release();
}

bool PaintHold::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched != window_ && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->isWindow())
    Release();
  // Always false: the Show still reaches its window.
  return false;
}

}  // namespace brq
