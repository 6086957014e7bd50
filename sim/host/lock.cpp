#include "host/lock.h"

#include <pthread.h>

#include <mutex>

#include "boards/system.h"
#include "host/driver.h"

namespace zelt::sim {

namespace {

std::mutex model_mutex;

constexpr int kQueued = 64;
pid_t queued[kQueued];
int n_queued = 0;

// A fork while another thread is inside the model would leave the child
// with a lock nobody releases: fork waits for the lock, signals blocked.
thread_local sigset_t fork_saved;

void before_fork() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &fork_saved);
  model_mutex.lock();
}

void after_fork() {
  model_mutex.unlock();
  pthread_sigmask(SIG_SETMASK, &fork_saved, nullptr);
}

[[maybe_unused]] const int fork_handlers = pthread_atfork(before_fork, after_fork, after_fork);

}  // namespace

void queue_sigio(pid_t owner) {
  for (int i = 0; i < n_queued; ++i)
    if (queued[i] == owner) return;  // one signal per owner is enough
  if (n_queued < kQueued) queued[n_queued++] = owner;
}

ModelLock::ModelLock() {
  signals::enter();
  model_mutex.lock();
  if (System *s = current_system(); s && s->wall_clock()) s->catch_up();
}

ModelLock::~ModelLock() {
  if (System *s = current_system()) {
    s->clock.run_until(s->now());  // what is due now happens before the access returns
    driver::deliver_interrupts(*s);
  }
  pid_t out[kQueued];
  const int n = n_queued;
  for (int i = 0; i < n; ++i) out[i] = queued[i];
  n_queued = 0;
  model_mutex.unlock();
  signals::leave();
  for (int i = 0; i < n; ++i) out[i] > 0 ? kill(out[i], SIGIO) : killpg(-out[i], SIGIO);
}

}  // namespace zelt::sim
