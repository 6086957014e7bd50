#include "host/lock.h"

#include <cerrno>

#include "host/driver.h"
#include "host/hosted_system.h"
#include "host/signals/signals_blocked.h"
#include "host/systems.h"

namespace zelt::sim {

namespace {

// The lock of private systems (and of a process that has none yet).
pthread_mutex_t private_mutex = PTHREAD_MUTEX_INITIALIZER;

constexpr int kQueued = 64;
pid_t queued[kQueued];
int n_queued = 0;

pthread_mutex_t *mutex_of(HostedSystem *s) {
  return s && s->shared() ? &s->header().lock : &private_mutex;
}

// A fork while another thread is inside the model would leave the child
// with a half-done change: fork waits for the lock, signals blocked. The
// child gets a fresh private lock; a shared system's lock is released by
// the parent, for every process at once.
thread_local sigset_t fork_saved;

void before_fork() {
  block_all_signals(fork_saved);
  pthread_mutex_lock(&private_mutex);
  if (HostedSystem *s = current_system(); s && s->shared()) pthread_mutex_lock(&s->header().lock);
}

void unlock_shared() {
  if (HostedSystem *s = current_system(); s && s->shared()) pthread_mutex_unlock(&s->header().lock);
}

void in_parent() {
  unlock_shared();
  pthread_mutex_unlock(&private_mutex);
  pthread_sigmask(SIG_SETMASK, &fork_saved, nullptr);
}

void in_child() {
  pthread_mutex_init(&private_mutex, nullptr);
  pthread_sigmask(SIG_SETMASK, &fork_saved, nullptr);
}

[[maybe_unused]] const int fork_handlers = pthread_atfork(before_fork, in_parent, in_child);

}  // namespace

void queue_sigio(pid_t owner) {
  for (int i = 0; i < n_queued; ++i)
    if (queued[i] == owner) return;  // one signal per owner is enough
  if (n_queued < kQueued) queued[n_queued++] = owner;
}

ModelLock::ModelLock() {
  signals::enter();
  system_ = current_system();
  mutex_ = mutex_of(system_);
  if (pthread_mutex_lock(mutex_) == EOWNERDEAD) {
    // A process died holding the lock, perhaps in the middle of a change.
    pthread_mutex_consistent(mutex_);
    system_->repair();
    driver::release_dead(*system_);
  }
  if (system_ && system_->wall_clock()) system_->catch_up();
}

// Signals go out while the lock is held: a thread that closes a board
// after this cannot miss one that was already decided for it, and the
// sending thread's own handlers wait until it has left the model.
ModelLock::~ModelLock() {
  if (system_) {
    system_->clock.run_until(system_->now());  // what is due now happens before the access returns
    driver::deliver_interrupts(*system_);
  }
  for (int i = 0; i < n_queued; ++i)
    queued[i] > 0 ? kill(queued[i], SIGIO) : killpg(-queued[i], SIGIO);
  n_queued = 0;
  pthread_mutex_unlock(mutex_);
  signals::leave();
}

}  // namespace zelt::sim
