// The record server's waits in slices (serverwait.h): a socket waited for up
// to a deadline, a sleep, and the program's wait hook told once a call has
// waited a whole slice and again when it returns.
#include "engine/serverwait.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "engine/engine.h"

namespace brq {

namespace serverwait {
namespace {

std::atomic<ServerWaitHook> theHook{nullptr};
std::atomic<int> sliceMs{15};
std::atomic<std::int64_t (*)()> theClock{nullptr};

// The engine calls of this thread: how deep (a refused one does not count),
// whether the one under way has waited a slice (the hook then hears when it
// is over) and whether its hook gave the wait up.
struct ThreadCalls {
  int depth = 0;
  bool waited = false;
  bool givenUp = false;
};
thread_local ThreadCalls calls;

// Tells the hook that the call still waits; false when it gives up.
bool StillWaiting() {
  const ServerWaitHook hook = theHook.load();
  if (!hook) return true;
  calls.waited = true;
  if (hook(ServerWait::Waiting)) return true;
  calls.givenUp = true;
  return false;
}

}  // namespace

std::int64_t NowMs() {
  if (auto* clock = theClock.load()) return clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Outcome Until(int fd, short events, std::optional<std::int64_t> deadlineMs) {
  while (true) {
    if (calls.givenUp) return Outcome::GivenUp;
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, sliceMs.load());
    if (ready > 0) return Outcome::Ready;  // an error or hang-up too: libpq finds out which
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Outcome::Failed;
    }
    if (deadlineMs && NowMs() >= *deadlineMs) return Outcome::TimedOut;
    if (!StillWaiting()) return Outcome::GivenUp;
  }
}

bool Sleep(std::chrono::milliseconds time) {
  const std::int64_t until = NowMs() + time.count();
  const auto realUntil = std::chrono::steady_clock::now() + time;
  while (!calls.givenUp) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(realUntil - std::chrono::steady_clock::now());
    if (left.count() <= 0 || NowMs() >= until) return true;
    ::poll(nullptr, 0, static_cast<int>(std::min<std::int64_t>(left.count(), sliceMs.load())));
    if (!StillWaiting()) return false;
  }
  return false;
}

Call::Call() : nested_(calls.depth > 0) {
  if (!nested_) ++calls.depth;
}

Call::~Call() {
  if (nested_ || --calls.depth > 0) return;
  const bool waited = calls.waited;
  calls.waited = false;
  calls.givenUp = false;
  if (const ServerWaitHook hook = theHook.load(); hook && waited) hook(ServerWait::Ended);
}

}  // namespace serverwait

void SetServerWaitHook(ServerWaitHook hook, std::chrono::milliseconds slice, std::int64_t (*steadyMs)()) {
  serverwait::theHook.store(hook);
  serverwait::sliceMs.store(static_cast<int>(std::max<std::int64_t>(slice.count(), 1)));
  serverwait::theClock.store(steadyMs);
}

}  // namespace brq
