// A lock of the access machinery held across fork. The forking thread takes
// it (its signals blocked meanwhile, its mask kept apart from that of any
// other thread forking at the same time) and releases it on both sides, so
// that a child never starts with the lock taken by a thread it does not
// have, nor with what the lock guards half changed.
#ifndef ZELT_SIM_HELD_ACROSS_FORK_H
#define ZELT_SIM_HELD_ACROSS_FORK_H

#include <pthread.h>
#include <signal.h>

#include <mutex>

#include "host/signals/signals_blocked.h"

namespace zelt::sim {

// Registers the fork handlers for m; call once, at static initialisation.
template <std::mutex &m>
int hold_across_fork() {
  static thread_local sigset_t saved;
  const auto take = [] {
    block_all_signals(saved);
    m.lock();
  };
  const auto give = [] {
    m.unlock();
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  };
  return pthread_atfork(take, give, give);
}

}  // namespace zelt::sim

#endif
