// SIGINT and SIGTERM noted for the admin tool's long work (interruptions.h):
// a flag the handler sets and the work reads, and the dispositions given
// back when the work ends.
#include "admin/interruptions.h"

#include <csignal>

namespace brq {

namespace {

volatile std::sig_atomic_t interrupted = 0;
void NoteInterruption(int) { interrupted = 1; }

}  // namespace

Interruptions::Interruptions() {
  interrupted = 0;
  struct sigaction noted {};
  noted.sa_handler = NoteInterruption;
  sigemptyset(&noted.sa_mask);
  ::sigaction(SIGINT, &noted, &savedInt_);
  ::sigaction(SIGTERM, &noted, &savedTerm_);
}

Interruptions::~Interruptions() {
  ::sigaction(SIGINT, &savedInt_, nullptr);
  ::sigaction(SIGTERM, &savedTerm_, nullptr);
  interrupted = 0;
}

bool Interruptions::Seen() { return interrupted != 0; }

}  // namespace brq
