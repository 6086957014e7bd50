#include "host/signals/signals.h"

#include <pthread.h>
#include <ucontext.h>

#include <atomic>
#include <cerrno>

#include "host/signals/actions.h"
#include "host/signals/signals_blocked.h"

namespace zelt::sim::signals {

namespace {

// A signal that arrived inside the model, with the action it found. sig is
// written last: 0 until the slot is filled, and again once it has run.
struct Held {
  volatile sig_atomic_t sig;
  siginfo_t info;
  struct sigaction action;
};

// Per thread, changed only by the thread and its own signal handlers, so
// atomic operations order it against a handler that interrupts them, and
// signal fences are all the ordering it needs.
//
// A thread is outside, inside the model, or leaving it (running the
// handlers held while it was inside). The invariant: slots [base, top)
// belong to the stay inside that is open or being left; the slots below
// base belong to stays further out, each leaving and inside a held
// handler's body, which waits for the inner stay to finish. Inside or
// leaving, every signal is held at top (top counted before the slot is
// filled), in the order it came; a handler's body is outside, with its
// own signal and those held behind it blocked, and a stay it makes starts
// at top and gives its slots back before it returns. The last held handler
// gives the slots back before its mask is restored, so what comes then runs
// at once. So a handler runs only outside every stay, once, with its own
// number and siginfo, after those of its number that came before it, and
// only the stay that held it runs it.
struct Thread {
  std::atomic<unsigned> state{0};  // (top << 2) | mode
  int base = 0;
  Held held[kHeldSignals];
};

thread_local Thread self;

constexpr unsigned kOutside = 0, kInside = 1, kLeaving = 2, kMode = 3;

int top_of(unsigned s) { return static_cast<int>(s >> 2); }
unsigned state_of(int top, unsigned mode) { return (static_cast<unsigned>(top) << 2) | mode; }

void fence() { std::atomic_signal_fence(std::memory_order_seq_cst); }

// A compare-and-swap of the thread's own state, which only the thread and
// its signal handlers touch: one instruction, which no signal splits, is
// enough, without the bus lock.
bool swap_own(std::atomic<unsigned> &state, unsigned expected, unsigned desired) {
  unsigned seen = expected;
  asm volatile("cmpxchgl %2, %1" : "+a"(seen), "+m"(state) : "r"(desired) : "memory", "cc");
  return seen == expected;
}

// The slot in [from, top) of a signal of this number still waiting.
Held *waiting(Thread &t, int sig, int from) {
  const int top = top_of(t.state.load(std::memory_order_relaxed));
  for (int i = from; i < top; ++i)
    if (t.held[i].sig == sig) return &t.held[i];
  return nullptr;
}

// As the kernel keeps signals pending: a standard signal once, a timer's
// signal once with its overruns counted, any other real-time signal each
// time (as many as there is room for).
void hold(Thread &t, int sig, const siginfo_t *si, const struct sigaction &a) {
  if (Held *w = waiting(t, sig, t.base)) {
    if (sig < SIGRTMIN) return;
    if (si->si_code == SI_TIMER && w->info.si_code == SI_TIMER &&
        w->info.si_timerid == si->si_timerid) {
      w->info.si_overrun += 1 + si->si_overrun;
      return;
    }
  }
  unsigned s = t.state.load(std::memory_order_relaxed);
  do {
    if (top_of(s) == kHeldSignals) return;
  } while (!t.state.compare_exchange_weak(s, s + state_of(1, 0), std::memory_order_relaxed));
  Held &h = t.held[top_of(s)];
  h.info = *si;
  h.action = a;
  fence();
  h.sig = sig;
}

// Adds to set the signals held in [from, top) that still wait.
void add_waiting(const Thread &t, int from, sigset_t &set) {
  for (int i = from; i < top_of(t.state.load(std::memory_order_relaxed)); ++i)
    if (t.held[i].sig) sigaddset(&set, t.held[i].sig);
}

// A handler's body while its thread leaves the model: outside, and with
// the signals still held blocked (besides what the caller blocked), as
// pending ones, so that one of their number that comes now waits its turn
// behind them. The mask is left for the caller to restore.
void run_leaving(Thread &t, sigset_t mask, int from, const struct sigaction &a, int sig,
                 siginfo_t *si, void *ctx, sigset_t &before) {
  add_waiting(t, from, mask);
  pthread_sigmask(SIG_BLOCK, &mask, &before);
  const int base = t.base;
  t.state.fetch_sub(kLeaving, std::memory_order_relaxed);
  fence();
  actions::run(a, sig, si, ctx);
  fence();
  t.state.fetch_add(kLeaving, std::memory_order_relaxed);
  t.base = base;
  fence();
}

// A held handler runs as the kernel would have run it: its mask (and its
// own signal, unless SA_NODEFER) blocked, with a context of where it runs.
void run_held(Thread &t, int i, sigset_t &before) {
  Held &h = t.held[i];
  sigset_t mask = h.action.sa_mask;
  if (!(h.action.sa_flags & SA_NODEFER)) sigaddset(&mask, h.sig);
  ucontext_t uc;
  if (h.action.sa_flags & SA_SIGINFO) getcontext(&uc);
  run_leaving(t, mask, i + 1, h.action, h.sig, &h.info, &uc, before);
  h.sig = 0;
  fence();
}

// Signals that keep coming while others of their number wait (a stream of
// queued ones) would hold the list for good: what still waits from next on
// moves down to base, every signal blocked meanwhile. Returns where it
// begins now.
int compact(Thread &t, int base, int next) {
  if (next == base) return next;
  SignalsBlocked blocked;
  const int top = top_of(t.state.load(std::memory_order_relaxed));
  for (int i = next; i < top; ++i) {
    Held &from = t.held[i], &to = t.held[base + i - next];
    to.info = from.info;
    to.action = from.action;
    to.sig = from.sig;
    from.sig = 0;
  }
  t.state.store(state_of(base + top - next, kLeaving), std::memory_order_relaxed);
  return base;
}

// Once the last held handler has run: outside again, the slots given back.
bool done(Thread &t, int next, int base) {
  unsigned s = t.state.load(std::memory_order_relaxed);
  return next == top_of(s) && t.state.compare_exchange_strong(s, state_of(base, kOutside));
}

}  // namespace

bool caused_by_thread(int sig, const siginfo_t *si) {
  return si->si_code > 0 && (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE ||
                             sig == SIGTRAP || sig == SIGSYS);
}

void enter() {
  Thread &t = self;
  const unsigned s = t.state.load(std::memory_order_relaxed);
  t.base = top_of(s);
  fence();
  t.state.store(s | kInside, std::memory_order_relaxed);
  fence();
}

void leave() {
  Thread &t = self;
  const int base = t.base;
  fence();
  if (swap_own(t.state, state_of(base, kInside), state_of(base, kOutside))) return;  // none held
  t.state.fetch_add(kLeaving - kInside, std::memory_order_relaxed);
  if (done(t, base, base)) return;
  const int saved_errno = errno;  // the caller's, from inside the model
  for (int i = base; !done(t, i, base); ++i) {
    if (top_of(t.state.load(std::memory_order_relaxed)) > kHeldSignals / 2) i = compact(t, base, i);
    sigset_t before;
    run_held(t, i, before);
    // The last one given back before its signal (or another) comes again
    // and runs at once; otherwise what comes waits behind the rest.
    const bool last = done(t, i + 1, base);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (last) break;
  }
  errno = saved_errno;
}

std::uint64_t handlers_begun = 0;

void dispatch(int sig, siginfo_t *si, void *ctx) {
  __atomic_fetch_add(&handlers_begun, 1, __ATOMIC_SEQ_CST);
  Thread &t = self;
  const struct sigaction a = actions::get(sig);
  if (a.sa_flags & SA_RESETHAND) actions::reset(sig);
  if (!actions::has_handler(a)) return;  // changed as the signal came
  const unsigned mode = t.state.load(std::memory_order_relaxed) & kMode;
  if (mode == kOutside || caused_by_thread(sig, si)) {
    actions::run(a, sig, si, ctx);
  } else if (mode == kInside || waiting(t, sig, t.base)) {
    hold(t, sig, si, a);
  } else {
    sigset_t none, before;
    sigemptyset(&none);
    run_leaving(t, none, t.base, a, sig, si, ctx, before);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
}

}  // namespace zelt::sim::signals
