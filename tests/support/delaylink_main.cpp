// delay-link FOLDER MICROSECONDS|silent [DATABASE]
// The link with delay (delaylink.h) as a program of its own, for trying a
// program or a benchmark "over a network" by hand: forwards a free port of
// 127.0.0.1 to the record server whose socket is in FOLDER (tools/record-server),
// MICROSECONDS added each way, and prints the setting (BRQ_RECORD_SERVER)
// that reaches DATABASE (default postgres) over it. "silent" instead: a
// server that accepts every connection and never answers. Runs until
// interrupted.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/delaylink.h"

int main(int argc, char** argv) {
  const bool silent = argc > 2 && std::string(argv[2]) == "silent";
  if (argc < 3 || argc > 4 || (!silent && std::atol(argv[2]) < 0)) {
    std::fprintf(stderr, "usage: delay-link FOLDER MICROSECONDS|silent [DATABASE]\n");
    return 2;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the forwarding thread inherits the mask
  brq::test::DelayLink link(argv[1], std::chrono::microseconds(silent ? 0 : std::atol(argv[2])));
  std::string error;
  if (!link.Start(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  link.SetSilent(silent);
  std::printf("%s\n", link.Setting(argc > 3 ? argv[3] : "postgres").c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  return 0;
}
