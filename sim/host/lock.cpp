#include "host/lock.h"

#include <atomic>
#include <cerrno>

#include "host/hosted_system.h"
#include "host/signals/signals.h"
#include "host/signals/signals_blocked.h"

namespace zelt::sim {

namespace {

// The lock of private systems (and of a process that has none yet).
pthread_mutex_t private_mutex = PTHREAD_MUTEX_INITIALIZER;

pthread_mutex_t *mutex_of(HostedSystem *s) {
  return s && s->shared() ? &s->header().lock : &private_mutex;
}

constexpr std::uint64_t kVisitBegun = VISITS_UNDER_WAY + 1;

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

std::atomic<std::uint64_t> model_visits{0};

ModelLock::ModelLock(HostedSystem *sys) : mutex_(mutex_of(sys)), owner_died_(false) {
  signals::enter();
  if (pthread_mutex_lock(mutex_) == EOWNERDEAD) {
    pthread_mutex_consistent(mutex_);
    owner_died_ = true;
  }
  model_visits.fetch_add(kVisitBegun + 1, std::memory_order_acq_rel);
}

ModelLock::~ModelLock() {
  model_visits.fetch_sub(1, std::memory_order_release);
  pthread_mutex_unlock(mutex_);
  signals::leave();
}

}  // namespace zelt::sim
