#pragma once
// The program timers (the register windows' edit time-out, the menu's clock,
// the print window's idle close) behind one seam. In production a timer
// started with start() calls its tick every interval from the event loop.
// With manual timers (every test installs them through TestSeams), start()
// only marks the timer active: nothing fires by itself, and a test delivers
// each tick by calling Tick(), exactly as the event loop would.
#include <QObject>
#include <QTimer>
#include <functional>

namespace brq {

class ProgramTimer : public QObject {
  Q_OBJECT
 public:
  ProgramTimer(QObject* parent, std::function<void()> tick, int intervalMs = 1000);

  // The calls of a QTimer, under its names.
  void start();
  void stop();
  bool isActive() const { return active_; }
  void setInterval(int ms);
  int interval() const { return timer_.interval(); }
  // One tick, as the running timer delivers it. A stopped timer's tick still
  // runs: the handler decides what a tick of a stopped timer means.
  void Tick();

 private:
  QTimer timer_;
  bool active_ = false;
  std::function<void()> tick_;
};

// Manual timers: no ProgramTimer fires by itself (tests drive the ticks).
void SetManualTimers(bool manual);
bool ManualTimers();

}  // namespace brq
