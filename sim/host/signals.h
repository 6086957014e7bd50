// The application's signals and the model. A signal handler of the
// application may touch a board, so it must never run while its own thread
// is inside the model (holding the model lock): the model lock calls enter()
// before it takes the lock and leave() once it has released it, and the
// handlers that arrive in between wait until leave().
#ifndef ZELT_SIM_SIGNALS_H
#define ZELT_SIM_SIGNALS_H

#include <signal.h>

namespace zelt::sim::signals {

// What enter() changed, for leave() to undo.
struct Entry {
  sigset_t mask;
  bool restore = false;
};

// in_trap: called from the trap handler, whose signal mask already holds
// every signal back.
void enter(Entry &e, bool in_trap);
void leave(const Entry &e);

}  // namespace zelt::sim::signals

#endif
