#include "host/signals/signals.h"

#include <pthread.h>
#include <ucontext.h>

#include <atomic>
#include <cerrno>

#include "host/signals/actions.h"

namespace zelt::sim::signals {

namespace {

// A signal that arrived inside the model, with the action it found.
struct Held {
  int sig;
  siginfo_t info;
  struct sigaction action;
};

constexpr int kHeld = 8;

struct Thread {
  volatile sig_atomic_t inside = 0;
  volatile sig_atomic_t n = 0;
  Held held[kHeld];
};

thread_local Thread self;

void fence() { std::atomic_signal_fence(std::memory_order_seq_cst); }

bool caused_by_thread(int sig, const siginfo_t *si) {
  return si->si_code > 0 && (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE ||
                             sig == SIGTRAP || sig == SIGSYS);
}

// As the kernel keeps signals pending: a standard signal once, a real-time
// signal each time (as many as there is room for).
void hold(int sig, const siginfo_t *si, const struct sigaction &a) {
  Thread &t = self;
  if (sig < SIGRTMIN)
    for (int i = 0; i < t.n; ++i)
      if (t.held[i].sig == sig) return;
  if (t.n == kHeld) return;
  t.held[t.n] = {sig, *si, a};
  fence();
  t.n = t.n + 1;
}

// A held handler runs as the kernel would have run it: its mask (and its
// own signal, unless SA_NODEFER) blocked, with a context of where it runs.
void run_held(Held &h) {
  sigset_t mask = h.action.sa_mask, before;
  if (!(h.action.sa_flags & SA_NODEFER)) sigaddset(&mask, h.sig);
  pthread_sigmask(SIG_BLOCK, &mask, &before);
  ucontext_t uc;
  if (h.action.sa_flags & SA_SIGINFO) getcontext(&uc);
  actions::run(h.action, h.sig, &h.info, &uc);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void enter() {
  self.inside = 1;
  fence();
}

void leave() {
  Thread &t = self;
  fence();
  t.inside = 0;
  fence();
  if (t.n == 0) return;
  // Outside the model no handler is held, so the list stays as it is read.
  Held held[kHeld];
  const int n = t.n;
  for (int i = 0; i < n; ++i) held[i] = t.held[i];
  t.n = 0;
  const int saved_errno = errno;  // the caller's, from inside the model
  for (int i = 0; i < n; ++i) run_held(held[i]);
  errno = saved_errno;
}

void dispatch(int sig, siginfo_t *si, void *ctx) {
  const struct sigaction a = actions::get(sig);
  if (a.sa_flags & SA_RESETHAND) actions::reset(sig);
  if (!actions::has_handler(a)) return;  // changed as the signal came
  if (self.inside && !caused_by_thread(sig, si))
    hold(sig, si, a);
  else
    actions::run(a, sig, si, ctx);
}

}  // namespace zelt::sim::signals
