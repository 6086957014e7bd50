// The application's signals and the model. A signal handler of the
// application may touch a board, so it must never run while its own thread
// is inside the model (holding the model lock). The model lock calls
// enter() before it takes the lock and leave() once it has released it; a
// handler whose signal arrives in between is held back and run by leave(),
// under its own signal mask, as the thread leaves the model, never by
// another entry into the model. That costs nothing on the way in and out
// unless a signal came.
#ifndef ZELT_SIM_SIGNALS_H
#define ZELT_SIM_SIGNALS_H

#include <signal.h>

#include <cstdint>

namespace zelt::sim::signals {

// How many signals one stay inside the model holds back; a real-time signal
// beyond them is dropped, as the kernel drops one beyond its queue.
constexpr int kHeldSignals = 32;

void enter();
void leave();

// The application's handlers begun in this process, counted as each
// begins: a read that takes a FIFO record out without any lock
// (host/access/lean_read.h) gives up when one began on its thread after
// it claimed its trace record, as that handler's accesses are recorded
// after it.
extern std::uint64_t handlers_begun;

// What the kernel runs for every handler the application installs: the
// application's handler (host/actions.h), now or, inside the model, at
// leave(). Faults the thread itself causes are never held back.
void dispatch(int sig, siginfo_t *si, void *ctx);

// Whether the thread's own instruction raised sig (a fault, a trap), rather
// than another thread or process sending it.
bool caused_by_thread(int sig, const siginfo_t *si);

}  // namespace zelt::sim::signals

#endif
