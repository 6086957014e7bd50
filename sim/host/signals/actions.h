// The application's signal actions. The simulator interposes sigaction and
// signal and keeps what the application installs here; the kernel runs each
// of its handlers through signals::dispatch, which holds a handler back
// while its thread is inside the model. For the signals the simulator
// handles itself (SIGSEGV for the board windows, SIGTRAP for code being
// rewritten) the kernel keeps the simulator's handler, and the
// application's is the one the simulator passes the faults it does not own
// on to. Asked, sigaction returns what the application installed.
#ifndef ZELT_SIM_ACTIONS_H
#define ZELT_SIM_ACTIONS_H

#include <signal.h>

namespace zelt::sim::actions {

// The action the application last installed for sig (or the kernel's, when
// it has installed none).
struct sigaction get(int sig);
// The interposed sigaction: the same contract.
int set(int sig, const struct sigaction *act, struct sigaction *old);
// From now on the kernel runs handler for sig, every signal blocked.
void own(int sig, void (*handler)(int, siginfo_t *, void *));
// A signal of sig that is not the simulator's: to the application's action
// for it, held like any other while the thread is inside the model when
// another thread or process sent it.
void pass_on(int sig, siginfo_t *si, void *ctx);
// SA_RESETHAND: the application's action becomes the default as its signal
// is delivered (the kernel resets its own).
void reset(int sig);

// Whether the action runs a handler (not SIG_DFL or SIG_IGN), and running it.
bool has_handler(const struct sigaction &a);
void run(const struct sigaction &a, int sig, siginfo_t *si, void *ctx);

}  // namespace zelt::sim::actions

#endif
