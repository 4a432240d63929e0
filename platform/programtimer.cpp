/*
 * Wraps a QTimer whose timeout runs the stored tick; a file-wide flag set by SetManualTimers
 * decides whether start() really starts it.
 */
#include "platform/programtimer.h"

namespace brq {

namespace {
bool manualTimers = false;
}  // namespace

void SetManualTimers(bool manual) { manualTimers = manual; }
bool ManualTimers() { return manualTimers; }

ProgramTimer::ProgramTimer(QObject* parent, std::function<void()> tick, int intervalMs)
    : QObject(parent), tick_(std::move(tick)) {
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void ProgramTimer::start() {
  active_ = true;
  // Under manual timers active_ still turns true, so isActive() reports a started timer that never
  // fires.
  if (!manualTimers) timer_.start();
}

void ProgramTimer::stop() {
  active_ = false;
  timer_.stop();
}

void ProgramTimer::setInterval(int ms) { timer_.setInterval(ms); }

void ProgramTimer::Tick() {
  if (tick_) tick_();
}

}  // namespace brq
