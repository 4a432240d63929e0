#pragma once
// The one bound the tests put on waiting for something that comes unless
// the system hangs: a line from another program or its end, a window
// becoming active, a file another process writes, a tool's run. The test
// waits for the thing itself; the bound only turns a hang into a failure
// instead of a test that never ends, and is generous enough that no slow
// or loaded machine reaches it. What a test checks about time runs on the
// test's own clock (the clock, timer and server-wait seams), never on this.
#include <chrono>
#include <thread>

namespace brq::test {

inline constexpr std::chrono::milliseconds kHangBound = std::chrono::minutes(10);
inline constexpr int kHangBoundMs = static_cast<int>(kHangBound.count());

// Looks again and again until `seen` holds, for what another process
// leaves where nothing tells of it (a file it writes, a table of the
// kernel's); false only once kHangBound has gone by.
template <typename Seen>
bool PollUntil(Seen seen) {
  const auto hung = std::chrono::steady_clock::now() + kHangBound;
  while (!seen()) {
    if (std::chrono::steady_clock::now() >= hung) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace brq::test
