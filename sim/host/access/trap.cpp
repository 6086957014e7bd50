#include "host/access/trap.h"

#include <signal.h>
#include <ucontext.h>

#include <atomic>

#include "host/access/decode_cache.h"
#include "host/access/emulate.h"
#include "host/access/patch.h"
#include "host/signals/actions.h"
#include "host/window.h"

namespace zelt::sim::trap {

namespace {

std::atomic<bool> installed{false};

// The instruction that faulted at rip. Another thread may have patched its
// site since (or be rewriting it): a known site's saved instruction, then,
// never what the patcher wrote. A site is known before its code changes, so
// code that does not decode as an access is looked up once more.
bool instruction_at(std::uintptr_t rip, Op &op, const char *&why) {
  return patch::saved(rip, op) || decode_cache::at(rip, op, why) || patch::saved(rip, op);
}

void on_fault(int sig, siginfo_t *si, void *ctx) {
  const auto addr = reinterpret_cast<std::uintptr_t>(si->si_addr);
  windows::Window w;
  // Only a fault the kernel raised (si_code > 0) names a faulting address; a
  // sent SIGSEGV's fields say nothing of an access.
  if (si->si_code <= 0 || !windows::find(addr, w)) {
    actions::pass_on(sig, si, ctx);
    return;
  }
  greg_t *g = static_cast<ucontext_t *>(ctx)->uc_mcontext.gregs;
  const auto rip = static_cast<std::uintptr_t>(g[REG_RIP]);
  Op op;
  const char *why;
  if (!instruction_at(rip, op, why)) stop(rip, why, w, addr);
  emulate(op, g, addr, w);
  patch::site(rip, op);
}

}  // namespace

void install() {
  if (installed.exchange(true)) return;
  decode::init();
  patch::install();
  actions::own(SIGSEGV, on_fault);
}

}  // namespace zelt::sim::trap
