// A page of a register block in memory that keeps only some bits of what is
// written to it, as a board whose registers do not hold every bit. The page
// is read-only; a store to it faults, runs alone with the page writable
// (single step), and the bits not kept are then put back as they were.
// x86-64 Linux only.
#ifndef ZELT_TEST_PARTIAL_PAGE_H
#define ZELT_TEST_PARTIAL_PAGE_H

#if defined(__x86_64__) && defined(__linux__)
#define ZELT_HAVE_PARTIAL_PAGE 1

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <cstdint>

class PartialPage {
 public:
  static constexpr std::size_t kPage = 4096;

  // keep: the bits of each 32-bit register (its own value) that hold.
  PartialPage(void *page, std::uint32_t keep) {
    state().page = static_cast<unsigned char *>(page);
    state().keep = __builtin_bswap32(keep);  // as the bytes lie in memory
    struct sigaction sa {};
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sa.sa_sigaction = on_fault;
    sigaction(SIGSEGV, &sa, &old_segv_);
    sa.sa_sigaction = on_step;
    sigaction(SIGTRAP, &sa, &old_trap_);
    mprotect(page, kPage, PROT_READ);
  }
  ~PartialPage() {
    mprotect(state().page, kPage, PROT_READ | PROT_WRITE);
    sigaction(SIGSEGV, &old_segv_, nullptr);
    sigaction(SIGTRAP, &old_trap_, nullptr);
  }
  PartialPage(const PartialPage &) = delete;
  PartialPage &operator=(const PartialPage &) = delete;

 private:
  struct State {
    unsigned char *page;
    std::uint32_t keep;
    volatile std::uint32_t *word;
    std::uint32_t before;
  };
  static State &state() {
    static State s;
    return s;
  }
  static constexpr greg_t kTrapFlag = 0x100;

  static void on_fault(int, siginfo_t *si, void *ctx) {
    State &s = state();
    auto *addr = static_cast<unsigned char *>(si->si_addr);
    if (addr < s.page || addr >= s.page + kPage) {
      signal(SIGSEGV, SIG_DFL);  // a real fault: let it happen again and crash
      return;
    }
    s.word =
        reinterpret_cast<volatile std::uint32_t *>(reinterpret_cast<std::uintptr_t>(addr) & ~3ul);
    s.before = *s.word;
    mprotect(s.page, kPage, PROT_READ | PROT_WRITE);
    static_cast<ucontext_t *>(ctx)->uc_mcontext.gregs[REG_EFL] |= kTrapFlag;
  }
  static void on_step(int, siginfo_t *, void *ctx) {
    State &s = state();
    *s.word = (*s.word & s.keep) | (s.before & ~s.keep);
    mprotect(s.page, kPage, PROT_READ);
    static_cast<ucontext_t *>(ctx)->uc_mcontext.gregs[REG_EFL] &= ~kTrapFlag;
  }

  struct sigaction old_segv_ {
  }, old_trap_{};
};

#endif
#endif
