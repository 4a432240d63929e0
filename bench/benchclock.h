#pragma once
// The clock the benchmarks run the programs on.
#include <chrono>

#include "platform/testdoubles.h"

namespace brq {

// The test clock (a fixed date for the stamps, sleeps that do not wait) with
// a real steady count, so that events are let through at their interval as in
// production; `everyCall` makes every reading find the interval gone by, so
// that every record call makes its pass, as before the pacing.
class BenchClock : public FakeClock {
 public:
  qint64 SteadyMs() override {
    if (everyCall) return FakeClock::SteadyMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  bool everyCall = false;
};

}  // namespace brq
