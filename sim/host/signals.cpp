#include "host/signals.h"

#include <pthread.h>

namespace zelt::sim::signals {

// Every signal is held back while the thread is inside the model.
void enter(Entry &e, bool in_trap) {
  e.restore = !in_trap;
  if (!e.restore) return;
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &e.mask);
}

void leave(const Entry &e) {
  if (e.restore) pthread_sigmask(SIG_SETMASK, &e.mask, nullptr);
}

}  // namespace zelt::sim::signals
