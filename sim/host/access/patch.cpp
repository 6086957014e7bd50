#include "host/access/patch.h"

#include <signal.h>
#include <ucontext.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/access/code_write.h"
#include "host/access/decode_cache.h"
#include "host/access/held_across_fork.h"
#include "host/access/objects.h"
#include "host/access/padding.h"
#include "host/access/stubs.h"
#include "host/access/trampoline.h"
#include "host/signals/actions.h"
#include "host/signals/signals_blocked.h"

namespace zelt::sim::patch {

namespace {

// A site the trap handler has seen. Found without a lock (the SIGTRAP
// handler): key and stub are published last.
struct Site {
  std::atomic<std::uintptr_t> key{0};   // the site's address; kFree, kGone
  std::atomic<std::uintptr_t> stub{0};  // 0: no safe patch, the site keeps trapping
  trampoline::Target target;
  objects::Segment seg;
  std::uint8_t original[15], patched[15];
  bool applied;  // the code holds `patched`
};

constexpr std::uintptr_t kFree = 0, kGone = 1;
constexpr std::size_t kSites = 4096;
Site sites[kSites];

// Changes to the sites and to the code. The trap handler only tries it: a
// site whose patch must wait keeps trapping until its next access, and no
// thread inside the loader (a constructor that touches a board) can wait
// for a thread that waits for the loader. Held across a fork: a child
// finds it free and no code half rewritten.
std::mutex mutex;
[[maybe_unused]] const int fork_handlers = hold_across_fork<mutex>();
std::atomic<bool> enabled{false};
bool prepared = false;
std::uintptr_t body = 0;

std::size_t home(std::uintptr_t rip) { return (rip ^ (rip >> 12)) & (kSites - 1); }

Site *lookup(std::uintptr_t rip) {
  for (std::size_t i = home(rip), n = 0; n < kSites; i = (i + 1) % kSites, ++n) {
    const std::uintptr_t k = sites[i].key.load(std::memory_order_acquire);
    if (k == rip) return &sites[i];
    if (k == kFree) return nullptr;
  }
  return nullptr;
}

Site *add(std::uintptr_t rip, const Op &op) {
  for (std::size_t i = home(rip), n = 0; n < kSites; i = (i + 1) % kSites, ++n) {
    Site &s = sites[i];
    const std::uintptr_t k = s.key.load(std::memory_order_relaxed);
    if (k != kFree && k != kGone) continue;
    s.target = {rip, op};
    s.seg = {};
    s.applied = false;
    s.stub.store(0, std::memory_order_relaxed);
    std::memcpy(s.original, reinterpret_cast<const void *>(rip), op.length);
    s.key.store(rip, std::memory_order_release);
    return &s;
  }
  return nullptr;
}

void forget(Site &s) {
  if (const std::uintptr_t stub = s.stub.load(std::memory_order_relaxed)) stubs::release(stub);
  s.key.store(kGone, std::memory_order_release);
}

bool holds(const Site &s, const std::uint8_t *bytes) {
  return std::memcmp(reinterpret_cast<const void *>(s.target.rip), bytes, s.target.op.length) == 0;
}

// Whether the code at the site is still the site's: every byte its own or,
// once the patch is planned, the patch's, the first byte also the int3 of a
// rewrite under way. Read while the patcher may be writing it.
bool still_there(const Site &s) {
  const bool planned = s.stub.load(std::memory_order_acquire) != 0;
  const auto *code = reinterpret_cast<const volatile std::uint8_t *>(s.target.rip);
  for (std::size_t i = 0; i < s.target.op.length; ++i) {
    const std::uint8_t b = code[i];
    if (b != s.original[i] &&
        !(planned && (b == s.patched[i] || (i == 0 && b == code_write::kInt3))))
      return false;
  }
  return true;
}

// Decides the site's patch: its stub, its hop, its new bytes. False when
// there is no safe one.
bool plan(Site &s) {
  const std::uintptr_t rip = s.target.rip;
  const std::size_t len = s.target.op.length;
  if (!s.target.op.patchable || len < 2) return false;
  if (!objects::segment_of(rip, s.seg) || rip + len > s.seg.end) return false;
  padding::Slot hop = {0, 0};
  if (len < padding::kSlot && !(hop = padding::find(rip, s.seg.end)).at) return false;
  const std::uintptr_t stub = stubs::create(rip, len, &s.target, body);
  if (!stub) return false;
  const std::uintptr_t entry = stub + stubs::kEntry;
  std::memset(s.patched, code_write::kInt3, len);
  if (hop.at) {
    // The jump to the stub, the rest of the run int3; off the stack (under
    // the mutex), which may be a signal handler's small alternate stack.
    static std::uint8_t run[padding::kMaxRun];
    const std::size_t n = hop.run_end - hop.at;
    std::memset(run, code_write::kInt3, n);
    code_write::encode_jump(run, hop.at, entry, false);
    if (!code_write::write_unreached(hop.at, run, n, s.seg.prot)) {
      stubs::release(stub);
      return false;
    }
    code_write::encode_jump(s.patched, rip, hop.at, true);
  } else {
    code_write::encode_jump(s.patched, rip, entry, false);
  }
  s.stub.store(stub, std::memory_order_release);
  return true;
}

bool write(Site &s, bool patched) {
  if (!code_write::rewrite(s.target.rip, patched ? s.patched : s.original, s.target.op.length,
                           s.seg.prot))
    return false;
  s.applied = patched;
  return true;
}

// A thread that met the int3 of a site being rewritten: on to its stub, as
// the finished jump will send it.
void on_int3(int sig, siginfo_t *si, void *ctx) {
  greg_t *g = static_cast<ucontext_t *>(ctx)->uc_mcontext.gregs;
  const Site *s = lookup(static_cast<std::uintptr_t>(g[REG_RIP]) - 1);
  const std::uintptr_t stub = s ? s->stub.load(std::memory_order_acquire) : 0;
  if (!stub) {
    actions::pass_on(sig, si, ctx);
    return;
  }
  g[REG_RIP] = static_cast<greg_t>(stub + stubs::kEntry);
}

// Under the mutex: once, what every patch needs; without a trampoline
// there is nothing to patch to, and patching stays off.
bool prepare() {
  if (!prepared && code_write::prepare() && (body = trampoline::body()) != 0) {
    actions::own(SIGTRAP, on_int3);
    prepared = true;
  }
  return prepared;
}

}  // namespace

void install() {
  const char *v = std::getenv("ZELT_SIM_PATCH");
  if (!(v && std::strcmp(v, "0") == 0)) set_enabled(true);
}

bool saved(std::uintptr_t rip, Op &op, std::uint8_t *bytes) {
  const Site *s = lookup(rip);
  if (!s || !still_there(*s)) return false;
  op = s->target.op;
  if (bytes) std::memcpy(bytes, s->original, s->target.op.length);
  // The slot was not given to another site meanwhile (only a forgotten
  // site's slot is).
  std::atomic_thread_fence(std::memory_order_acquire);
  return s->key.load(std::memory_order_relaxed) == rip;
}

void site(std::uintptr_t rip, const Op &op) {
  if (!enabled.load(std::memory_order_relaxed)) return;
  std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
  if (!lock.owns_lock() || !enabled.load(std::memory_order_relaxed)) return;
  Site *s = lookup(rip);
  if (s && !holds(*s, s->applied ? s->patched : s->original)) {
    forget(*s);  // other code there now
    s = nullptr;
  }
  if (!s && (!(s = add(rip, op)) || !plan(*s))) {
    if (code_write::refused()) enabled = false;
    return;
  }
  if (s->stub.load(std::memory_order_relaxed) && !s->applied && !write(*s, true)) enabled = false;
}

void forget_unloaded() {
  {
    SignalsBlocked blocked;
    std::lock_guard<std::mutex> lock(mutex);
    for (Site &s : sites) {
      const std::uintptr_t k = s.key.load(std::memory_order_relaxed);
      if (k == kFree || k == kGone) continue;
      objects::Segment now;
      if (!objects::segment_of(k, now) || now.base != s.seg.base || now.start != s.seg.start ||
          now.end != s.seg.end)
        forget(s);
    }
  }
  decode_cache::clear();
}

bool set_enabled(bool on) {
  SignalsBlocked blocked;
  std::lock_guard<std::mutex> lock(mutex);
  const bool was = enabled.load();
  if (on && !was) enabled = !code_write::refused() && prepare();
  if (!on && was) {
    enabled = false;
    for (Site &s : sites) {
      const std::uintptr_t k = s.key.load(std::memory_order_relaxed);
      if (k != kFree && k != kGone && s.applied) write(s, false);
    }
  }
  return was;
}

Status status(const void *rip) {
  const Site *s = lookup(reinterpret_cast<std::uintptr_t>(rip));
  if (!s) return Status::Unknown;
  if (!s->stub.load(std::memory_order_acquire)) return Status::Trapping;
  return s->applied ? Status::Patched : Status::Unpatched;
}

}  // namespace zelt::sim::patch
