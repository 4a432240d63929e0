#pragma once
// How a call waits for the record server (engine.h, SetServerWaitHook). Every
// wait goes in slices; once a call has waited a whole slice, the program's
// hook hears of it at every slice, and once when the call returns. For
// engine/ and admin/ only (the admin tool's waits on the server go in the
// same slices).
#include <chrono>
#include <cstdint>
#include <optional>

namespace brq::serverwait {

enum class Outcome {
  Ready,     // the socket is ready
  TimedOut,  // the deadline went by first
  GivenUp,   // the hook gave the wait up (the program is leaving)
  Failed,    // the socket cannot be waited on
};

// Waits until `fd` is ready for `events` (poll(2)), at most until
// `deadlineMs` on the wait clock when there is one. Once the hook gave up a
// wait of the call, every later wait of it answers GivenUp at once.
Outcome Until(int fd, short events, std::optional<std::int64_t> deadlineMs = std::nullopt);
// Waits `time`, in the same slices (false: given up).
bool Sleep(std::chrono::milliseconds time);
// The wait clock's milliseconds (steady; the program's clock seam when it
// gave one).
std::int64_t NowMs();

// Marks the calls of the engine on this thread: a call made while one is
// under way (from the hook, which runs while the call waits) is refused.
class Call {
 public:
  Call();
  ~Call();  // tells the hook that the call's wait is over, when it waited
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  // Whether another call of this thread is under way (this one is refused).
  bool Refused() const { return nested_; }

 private:
  bool nested_;
};

}  // namespace brq::serverwait
