#include "host/signals/actions.h"

#include <atomic>

#include "host/real.h"
#include "host/signals/signals.h"
#include "host/signals/signals_blocked.h"

namespace zelt::sim::actions {

namespace {

// Read from signal handlers, so without a lock: a writer makes seq odd
// while it changes the entry, and a reader tries again until it read an
// unchanged, even seq.
struct Entry {
  std::atomic<unsigned> seq{0};
  struct sigaction act;
  bool known = false;  // act holds the application's action
  bool owned = false;  // the kernel runs the simulator's handler
};

Entry table[NSIG];
std::atomic_flag writer = ATOMIC_FLAG_INIT;

// One writer at a time, with every signal blocked so that no handler of
// this thread can wait for the lock it holds.
class Writing {
 public:
  Writing() {
    while (writer.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Writing() { writer.clear(std::memory_order_release); }
  Writing(const Writing &) = delete;
  Writing &operator=(const Writing &) = delete;

 private:
  SignalsBlocked blocked_;
};

void store(Entry &e, const struct sigaction &act) {
  e.seq.fetch_add(1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  e.act = act;
  e.known = true;
  e.seq.fetch_add(1, std::memory_order_release);
}

// Called by a writer: the entry starts from what the kernel has.
void learn(Entry &e, int sig) {
  if (e.known) return;
  struct sigaction k;
  real::sigaction(sig, nullptr, &k);
  store(e, k);
}

bool valid(int sig) { return sig > 0 && sig < NSIG; }

}  // namespace

bool has_handler(const struct sigaction &a) {
  return a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN;
}

void run(const struct sigaction &a, int sig, siginfo_t *si, void *ctx) {
  if (a.sa_flags & SA_SIGINFO)
    a.sa_sigaction(sig, si, ctx);
  else
    a.sa_handler(sig);
}

struct sigaction get(int sig) {
  struct sigaction out = {};
  if (!valid(sig)) return out;
  Entry &e = table[sig];
  for (;;) {
    const unsigned before = e.seq.load(std::memory_order_acquire);
    if (before & 1) continue;
    const bool known = e.known;
    out = e.act;
    std::atomic_thread_fence(std::memory_order_acquire);
    if (e.seq.load(std::memory_order_relaxed) != before) continue;
    if (!known) real::sigaction(sig, nullptr, &out);
    return out;
  }
}

int set(int sig, const struct sigaction *act, struct sigaction *old) {
  if (!valid(sig)) return real::sigaction(sig, act, old);  // EINVAL
  Writing w;
  Entry &e = table[sig];
  learn(e, sig);
  if (act && !e.owned) {
    struct sigaction k = *act;
    if (has_handler(*act)) {
      k.sa_sigaction = signals::dispatch;
      k.sa_flags |= SA_SIGINFO;
    }
    if (real::sigaction(sig, &k, nullptr) != 0) return -1;  // SIGKILL, SIGSTOP
  }
  if (old) *old = e.act;
  if (act) store(e, *act);
  return 0;
}

void own(int sig, void (*handler)(int, siginfo_t *, void *)) {
  Writing w;
  Entry &e = table[sig];
  learn(e, sig);
  struct sigaction k = {};
  k.sa_sigaction = handler;
  k.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigfillset(&k.sa_mask);
  real::sigaction(sig, &k, nullptr);
  e.owned = true;
}

void pass_on(int sig, siginfo_t *si, void *ctx) {
  const struct sigaction a = get(sig);
  const bool fault = signals::caused_by_thread(sig, si);
  if (has_handler(a)) {
    if (!fault) {
      signals::dispatch(sig, si, ctx);  // sent: held while the thread is inside the model
      return;
    }
    if (a.sa_flags & SA_RESETHAND) reset(sig);
    run(a, sig, si, ctx);
    return;
  }
  if (!fault && a.sa_handler == SIG_IGN) return;
  // The default action: a faulting access faults again on return; a trap
  // instruction does not run again, nor does a sent signal come again, so
  // their signal is raised once more.
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  real::sigaction(sig, &dfl, nullptr);
  if (sig == SIGTRAP || !fault) raise(sig);
}

void reset(int sig) {
  Writing w;
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  store(table[sig], dfl);
}

}  // namespace zelt::sim::actions
