#include "host/lock.h"

#include <atomic>
#include <cerrno>

#include "boards/evr/evr_model.h"
#include "boards/part_lock.h"
#include "host/hosted_system.h"
#include "host/local_count.h"
#include "host/signals/signals.h"
#include "host/signals/signals_blocked.h"
#include "host/wallclock.h"

namespace zelt::sim {

namespace {

// The lock of private systems (and of a process that has none yet).
pthread_mutex_t private_mutex = PTHREAD_MUTEX_INITIALIZER;

pthread_mutex_t *mutex_of(HostedSystem *s) {
  return s && s->shared() ? &s->header().lock : &private_mutex;
}

// A fork while another thread is inside the model would leave the child
// with a half-done change: fork waits for the lock, signals blocked. The
// child releases its copy of the private lock (its thread is the one that
// took it); a shared system's lock is released by the parent, for every
// process at once.
thread_local sigset_t fork_saved;

// Each receiver's FIFO lock (boards/part_lock.h), all of them.
void each_fifo_lock(HostedSystem *s, void (*f)(pthread_mutex_t &)) {
  if (s)
    for (int n = 0; n < s->receivers(); ++n) f(s->evr(n).fifo.lock());
}

void before_fork() {
  block_all_signals(fork_saved);
  pthread_mutex_lock(&private_mutex);
  if (HostedSystem *s = current_system(); s && s->shared()) pthread_mutex_lock(&s->header().lock);
}

void in_parent() {
  if (HostedSystem *s = current_system(); s && s->shared()) pthread_mutex_unlock(&s->header().lock);
  pthread_mutex_unlock(&private_mutex);
  pthread_sigmask(SIG_SETMASK, &fork_saved, nullptr);
}

// A private system's FIFO locks in the child may be held by threads it does
// not have: they are made anew. What such a reader left is whole (it gives
// a record back last), so the child finds every record its own FIFO holds.
// A shared system's are released by their holders, for every process.
// Their visits (and takes without a lock) under way end with them: the
// child's reads that take no lock would otherwise always find one.
void in_child() {
  pthread_mutex_unlock(&private_mutex);  // the forking thread's, and it goes on here
  if (HostedSystem *s = current_system(); s && !s->shared())
    each_fifo_lock(s, [](pthread_mutex_t &m) { make_part_lock(m, false); });
  part_visits.fetch_and(~VISITS_UNDER_WAY);
  pthread_sigmask(SIG_SETMASK, &fork_saved, nullptr);
}

[[maybe_unused]] const int fork_handlers = pthread_atfork(before_fork, in_parent, in_child);

// A visit holds the lock a few hundred nanoseconds: a thread that finds it
// taken watches it for a while before it sleeps, as sleeping and waking
// cost more than the wait. Robust locks report a dead owner from either.
int lock_spinning(pthread_mutex_t *m) {
  constexpr int kSpins = 200;
  for (int i = 0; i < kSpins; ++i) {
    if (__atomic_load_n(&m->__data.__lock, __ATOMIC_RELAXED) == 0)
      if (const int r = pthread_mutex_trylock(m); r != EBUSY) return r;
    __builtin_ia32_pause();
  }
  return pthread_mutex_lock(m);
}

}  // namespace

std::atomic<std::uint64_t> model_visits{0}, part_visits{0};

namespace {
// n added to a count that only the model lock's holder changes (whose
// thread's handlers wait meanwhile): one add, without the bus lock.
void count_held(std::uint64_t n) {
  asm volatile("addq %1, %0" : "+m"(model_visits) : "r"(n) : "memory", "cc");
}
}  // namespace

void wait_for_part_readers(HostedSystem &sys) {
  for (int n = 0; n < sys.receivers(); ++n) sys.evr(n).fifo.wait_for_readers();
}

void let_others_in(HostedSystem *sys) {
  constexpr std::uint64_t kWaitNs = 200000;
  pthread_mutex_t *m = mutex_of(sys);
  const std::uint64_t until = wallclock::monotonic_ns() + kWaitNs;
  while (__atomic_load_n(&m->__data.__lock, __ATOMIC_RELAXED) == 0 &&
         wallclock::monotonic_ns() < until)
    __builtin_ia32_pause();
}

PartVisit::PartVisit() {
  signals::enter();
  count_up(part_visits, VISIT_BEGUN + 1);
}

PartVisit::~PartVisit() {
  count_up(part_visits, ~std::uint64_t{0});  // one less
  signals::leave();
}

ModelLock::ModelLock(HostedSystem *sys) : mutex_(mutex_of(sys)), owner_died_(false) {
  signals::enter();
  if (lock_spinning(mutex_) == EOWNERDEAD) {
    pthread_mutex_consistent(mutex_);
    owner_died_ = true;
  }
  count_held(VISIT_BEGUN + 1);
}

ModelLock::~ModelLock() {
  count_held(~std::uint64_t{0});  // one less
  pthread_mutex_unlock(mutex_);
  signals::leave();
}

}  // namespace zelt::sim
