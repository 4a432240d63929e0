#pragma once
// The one bound the tests put on waiting for something that comes unless
// the system hangs: a line from another program or its end, a window
// becoming active, a file another process writes, a tool's run. The test
// waits for the thing itself; the bound only turns a hang into a failure
// with the test's own message instead of a test that never ends, and is
// generous enough that no slow or loaded machine reaches it. What a test
// checks about time runs on the test's own clock (the clock, timer and
// server-wait seams), never on this.
//
// ctest ends a test at its limit (cmake/Brq.cmake) and prints nothing of
// why, so the bound is set with the limit: ctest tells the test a third of
// it (BRQ_TEST_HANG_BOUND, in seconds), which leaves the test the rest to
// say what it waited for and to end what it started. The programs a test
// starts inherit the same bound. Run by hand, with no limit around it, the
// bound is 10 minutes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace brq::test {

namespace hang_bound_detail {
inline std::chrono::milliseconds FromEnvironment() {
  const char* given = std::getenv("BRQ_TEST_HANG_BOUND");
  if (!given) return std::chrono::minutes(10);
  char* end = nullptr;
  const long seconds = std::strtol(given, &end, 10);
  if (end == given || *end || seconds <= 0) {
    std::fprintf(stderr, "BRQ_TEST_HANG_BOUND=%s: not a number of seconds\n", given);
    std::abort();
  }
  return std::chrono::seconds(seconds);
}
}  // namespace hang_bound_detail

inline const std::chrono::milliseconds kHangBound = hang_bound_detail::FromEnvironment();
inline const int kHangBoundMs = static_cast<int>(kHangBound.count());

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
