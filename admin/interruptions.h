#pragma once
// For the admin tool: SIGINT (Ctrl+C) and SIGTERM noted
// instead of ending the process, so that long work (a restore, a copy, a
// removal) ends in order and says what it did.
#include <signal.h>

namespace brq {

// SIGINT and SIGTERM noted while the object lives, the dispositions before
// it given back when it goes. A system call the process waits in is
// interrupted by them (no SA_RESTART), so that they are seen at once; the
// work looks at Seen() where it can stop in order. One at a time.
class Interruptions {
 public:
  Interruptions();
  ~Interruptions();
  Interruptions(const Interruptions&) = delete;
  Interruptions& operator=(const Interruptions&) = delete;
  // Whether one came since the object was made (false while none lives).
  static bool Seen();

 private:
  struct sigaction savedInt_ {};
  struct sigaction savedTerm_ {};
};

}  // namespace brq
