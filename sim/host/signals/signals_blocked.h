// Every signal of the calling thread blocked for a scope: for the few
// places outside the signal handlers that hold a lock a handler of the same
// thread could want.
#ifndef ZELT_SIM_SIGNALS_BLOCKED_H
#define ZELT_SIM_SIGNALS_BLOCKED_H

#include <pthread.h>
#include <signal.h>

namespace zelt::sim {

// Blocks every signal of the calling thread; saved gets its mask before.
inline void block_all_signals(sigset_t &saved) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved);
}

class SignalsBlocked {
 public:
  SignalsBlocked() { block_all_signals(saved_); }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsBlocked(const SignalsBlocked &) = delete;
  SignalsBlocked &operator=(const SignalsBlocked &) = delete;

 private:
  sigset_t saved_;
};

}  // namespace zelt::sim

#endif
