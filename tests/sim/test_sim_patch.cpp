// Patched sites: after the first trap at an instruction the site jumps to
// the board model directly. Every form of access the library's code uses
// must then act as it did trapped, on the board and on ordinary memory
// alike, and leave everything else of the thread as it was; a site without
// a safe patch keeps trapping; switching patching off gives the code its
// own bytes back and the trace stays the same.
#include <cpuid.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/access/patch.h"
#include "printed.h"
#include "sim_fixture.h"

// The instruction forms, each alone in a function with padding after it:
// rdi the memory, rsi the register's value (rax, and r9 for the forms
// that name it), rdx the flags to start with and, afterwards, the flags
// the instruction left (the direction flag cleared again, as the caller's
// code expects). Returns rax (or r9). The instruction's own address is
// <form>_site.
asm(R"(
	.macro ZELT_FORM name, result, insn:vararg
	.text
	.p2align 6
	.globl \name
	.type \name, @function
\name:
	mov %rsi, %rax
	mov %rsi, %r9
	mov $2, %r8
	push (%rdx)
	popfq
	.globl \name\()_site
\name\()_site:
	\insn
	pushfq
	pop (%rdx)
	cld
	mov \result, %rax
	ret
	.size \name, .-\name
	.endm

	ZELT_FORM zf_movl, %rax, movl (%rdi), %eax
	ZELT_FORM zf_movw, %rax, movw 2(%rdi), %ax
	ZELT_FORM zf_movb, %rax, movb 3(%rdi), %al
	ZELT_FORM zf_movb_high, %rax, movb 1(%rdi), %ah
	ZELT_FORM zf_movzbl, %rax, movzbl (%rdi), %eax
	ZELT_FORM zf_movzwl, %rax, movzwl 2(%rdi), %eax
	ZELT_FORM zf_movsbq, %rax, movsbq (%rdi), %rax
	ZELT_FORM zf_movswl, %rax, movswl (%rdi), %eax
	ZELT_FORM zf_movslq, %rax, movslq (%rdi), %rax
	ZELT_FORM zf_movl_index, %r9, movl -8(%rdi,%r8,4), %r9d
	ZELT_FORM zf_movbe, %rax, movbe (%rdi), %eax
	ZELT_FORM zf_store_l, %rax, movl %eax, (%rdi)
	ZELT_FORM zf_store_w, %rax, movw %ax, 2(%rdi)
	ZELT_FORM zf_store_b_high, %rax, movb %ah, 3(%rdi)
	ZELT_FORM zf_store_index, %rax, movl %r9d, -2(%rdi,%r8,1)
	ZELT_FORM zf_store_imm_l, %rax, movl $0x78563412, (%rdi)
	ZELT_FORM zf_store_imm_b, %rax, movb $0xEE, 2(%rdi)
	ZELT_FORM zf_add_to_mem, %rax, addl %eax, (%rdi)
	ZELT_FORM zf_sub_from_reg, %rax, subl (%rdi), %eax
	ZELT_FORM zf_and_imm8, %rax, andl $-2, (%rdi)
	ZELT_FORM zf_or_imm32, %rax, orl $0x8000000, (%rdi)
	ZELT_FORM zf_cmp_zero, %rax, cmpl $0, (%rdi)
	ZELT_FORM zf_test_imm, %rax, testl $0x8000000, (%rdi)
	ZELT_FORM zf_xor_w, %rax, xorw $0x8001, 2(%rdi)
	ZELT_FORM zf_sub_b, %rax, subb $1, 3(%rdi)
	ZELT_FORM zf_cmp_b, %rax, cmpb (%rdi), %al
	ZELT_FORM zf_and_w_reg, %rax, andw (%rdi), %ax

	# A 2-byte load with code and no padding for more than a jmp rel8
	# reaches on either side.
	.text
	.p2align 6
zf_far_before:
	.rept 34
	add $1, %rcx
	.endr
	ret
	.globl zf_far
	.type zf_far, @function
zf_far:
	.globl zf_far_site
zf_far_site:
	movl (%rdi), %eax
	.rept 34
	add $1, %rcx
	.endr
	ret
	.size zf_far, .-zf_far
	ret
)");

extern "C" {
using Form = std::uint64_t (*)(volatile void *mem, std::uint64_t reg, std::uint64_t *flags);
#define ZELT_FORM_DECL(name)                                           \
  std::uint64_t name(volatile void *, std::uint64_t, std::uint64_t *); \
  extern const char name##_site[];
ZELT_FORM_DECL(zf_movl)
ZELT_FORM_DECL(zf_movw)
ZELT_FORM_DECL(zf_movb)
ZELT_FORM_DECL(zf_movb_high)
ZELT_FORM_DECL(zf_movzbl)
ZELT_FORM_DECL(zf_movzwl)
ZELT_FORM_DECL(zf_movsbq)
ZELT_FORM_DECL(zf_movswl)
ZELT_FORM_DECL(zf_movslq)
ZELT_FORM_DECL(zf_movl_index)
ZELT_FORM_DECL(zf_movbe)
ZELT_FORM_DECL(zf_store_l)
ZELT_FORM_DECL(zf_store_w)
ZELT_FORM_DECL(zf_store_b_high)
ZELT_FORM_DECL(zf_store_index)
ZELT_FORM_DECL(zf_store_imm_l)
ZELT_FORM_DECL(zf_store_imm_b)
ZELT_FORM_DECL(zf_add_to_mem)
ZELT_FORM_DECL(zf_sub_from_reg)
ZELT_FORM_DECL(zf_and_imm8)
ZELT_FORM_DECL(zf_or_imm32)
ZELT_FORM_DECL(zf_cmp_zero)
ZELT_FORM_DECL(zf_test_imm)
ZELT_FORM_DECL(zf_xor_w)
ZELT_FORM_DECL(zf_sub_b)
ZELT_FORM_DECL(zf_cmp_b)
ZELT_FORM_DECL(zf_and_w_reg)
ZELT_FORM_DECL(zf_far)
}

namespace {

namespace sim = zelt::sim;
namespace patch = zelt::sim::patch;

constexpr std::uint32_t kReg = 0x100;        // Prescaler[0], no behaviour of its own
constexpr std::uint32_t kHeld = 0x8091A2B3;  // bytes 80 91 a2 b3
constexpr std::uint64_t kArith = 0x8D5, kNoAF = kArith & ~std::uint64_t{0x10};
constexpr std::uint64_t kDirection = 0x400;  // the direction flag: the model runs with it clear

struct FormCase {
  const char *name;
  Form run;
  const char *site;
  bool logic;  // AF is undefined after a logic operation
  bool movbe;
};

#define ZELT_CASE(name, logic) \
  { #name, name, name##_site, logic, false }
const FormCase form_cases[] = {
    ZELT_CASE(zf_movl, false),
    ZELT_CASE(zf_movw, false),
    ZELT_CASE(zf_movb, false),
    ZELT_CASE(zf_movb_high, false),
    ZELT_CASE(zf_movzbl, false),
    ZELT_CASE(zf_movzwl, false),
    ZELT_CASE(zf_movsbq, false),
    ZELT_CASE(zf_movswl, false),
    ZELT_CASE(zf_movslq, false),
    ZELT_CASE(zf_movl_index, false),
    {"zf_movbe", zf_movbe, zf_movbe_site, false, true},
    ZELT_CASE(zf_store_l, false),
    ZELT_CASE(zf_store_w, false),
    ZELT_CASE(zf_store_b_high, false),
    ZELT_CASE(zf_store_index, false),
    ZELT_CASE(zf_store_imm_l, false),
    ZELT_CASE(zf_store_imm_b, false),
    ZELT_CASE(zf_add_to_mem, false),
    ZELT_CASE(zf_sub_from_reg, false),
    ZELT_CASE(zf_and_imm8, true),
    ZELT_CASE(zf_or_imm32, true),
    ZELT_CASE(zf_cmp_zero, false),
    ZELT_CASE(zf_test_imm, true),
    ZELT_CASE(zf_xor_w, true),
    ZELT_CASE(zf_sub_b, false),
    ZELT_CASE(zf_cmp_b, false),
    ZELT_CASE(zf_and_w_reg, true),
};

bool has_movbe() {
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_MOVBE);
}

// What one run of a form left: the register, the flags, the memory word.
struct Outcome {
  std::uint64_t reg, flags;
  std::uint32_t mem;
};

class Patch : public simt::Boards {
 protected:
  void SetUp() override {
    if (const char *v = std::getenv("ZELT_SIM_PATCH"); v && std::string(v) == "0")
      GTEST_SKIP() << "patching is off in this run (ZELT_SIM_PATCH=0)";
    Boards::SetUp();
    p = reinterpret_cast<volatile std::uint8_t *>(er) + kReg;
    sim::poke32("evr0", kReg, kHeld);
  }
  Outcome on_board(Form f, std::uint64_t reg, std::uint64_t flags) {
    sim::poke32("evr0", kReg, kHeld);
    const std::uint64_t r = f(p, reg, &flags);
    return {r, flags, __builtin_bswap32(sim::peek32("evr0", kReg))};
  }
  static Outcome in_memory(Form f, std::uint64_t reg, std::uint64_t flags) {
    alignas(4) volatile std::uint32_t word = __builtin_bswap32(kHeld);  // the same bytes
    const std::uint64_t r = f(&word, reg, &flags);
    return {r, flags, word};
  }
  // Operations over many of the library's sites, from power-on: what they
  // return and print, and the trace.
  std::vector<std::string> operations() {
    fresh_boards();
    std::vector<std::string> out;
    char buf[64] = "a data buffer of some length";
    FIFOEvent fe;
    link_up();
    EvrSetFIFOEvent(er, 0, 0x7D, 1);
    EvrEnableFIFO(er, 1);
    for (int i = 0; i < 3; ++i) EvgSendSWEvent(eg, 0x7D);
    while (EvrGetFIFOEvent(er, &fe) == 0) out.push_back(std::to_string(fe.EventCode));
    EvrSetPulseParams(er, 1, 2, 100, 10);
    EvrSetPulseMap(er, 0, 0x22, 1, -1, -1);
    EvgSetSeqRamEvent(eg, 0, 3, 1000, 0x22);
    EvgSetDBufMode(eg, 1);
    EvrSetDBufMode(er, 1);
    EvgSendDBuf(eg, buf, sizeof buf);
    sim::advance(100000);
    out.push_back(std::to_string(EvrGetDBuf(er, buf, sizeof buf)));
    out.push_back(printed([&] {
      EvrDumpStatus(er);
      EvrDumpMapRam(er, 0);
    }));
    for (const char *board : {"evg0", "evr0"})
      for (const std::string &l : lines(board)) out.push_back(l);
    return out;
  }
  void fresh_boards() {
    close_all();
    open_all(1);
  }
  volatile std::uint8_t *p = nullptr;
};

void expect_same(const Outcome &got, const Outcome &want, std::uint64_t flag_mask) {
  EXPECT_EQ(got.reg, want.reg);
  EXPECT_EQ(got.flags & flag_mask, want.flags & flag_mask);
  EXPECT_EQ(got.mem, want.mem);
}

}  // namespace

TEST_F(Patch, EveryFormActsAsTheCpuWouldTrappedAndPatchedOnTheBoardAndInMemory) {
  ASSERT_TRUE(patch::set_enabled(true));
  const std::uint64_t regs[] = {0x11111111C0DE7FFF, 0x0000000080000001};
  const std::uint64_t flags[] = {0x2, 0x2 | kArith, 0x2 | kDirection, 0x2 | kArith | kDirection};
  for (const FormCase &c : form_cases) {
    if (c.movbe && !has_movbe()) continue;
    SCOPED_TRACE(c.name);
    const std::uint64_t mask = (c.logic ? kNoAF : kArith) | kDirection;
    for (std::uint64_t reg : regs)
      for (std::uint64_t f : flags) {
        SCOPED_TRACE(testing::Message() << std::hex << "reg " << reg << " flags " << f);
        const Outcome cpu = in_memory(c.run, reg, f);
        patch::set_enabled(false);
        sim::trace::clear();
        const Outcome trapped = on_board(c.run, reg, f);
        const std::vector<std::string> trapped_trace = lines("evr0");
        patch::set_enabled(true);
        on_board(c.run, reg, f);  // traps once more and is patched
        EXPECT_EQ(patch::status(c.site), patch::Status::Patched);
        sim::trace::clear();
        const Outcome patched = on_board(c.run, reg, f);
        EXPECT_EQ(lines("evr0"), trapped_trace);
        expect_same(trapped, cpu, mask);
        expect_same(patched, cpu, mask);
        sim::trace::clear();
        expect_same(in_memory(c.run, reg, f), cpu, ~std::uint64_t{0});  // the stub's copy
        EXPECT_EQ(sim::trace::count(), 0u);
      }
  }
}

TEST_F(Patch, ShortSitesHopThroughPaddingLongOnesJumpAndOffGivesBackEveryByte) {
  const struct {
    Form run;
    const char *site;
    std::size_t length;
    std::uint8_t jump;  // jmp rel8 to the padding, or jmp rel32 to the stub
  } cases[] = {{zf_movl, zf_movl_site, 2, 0xEB}, {zf_store_imm_l, zf_store_imm_l_site, 6, 0xE9}};
  for (const auto &c : cases) {
    patch::set_enabled(false);
    std::uint8_t own[8];
    std::memcpy(own, c.site, c.length);
    patch::set_enabled(true);
    std::uint64_t flags = 0x2;
    c.run(p, 0, &flags);
    EXPECT_EQ(patch::status(c.site), patch::Status::Patched);
    EXPECT_EQ(static_cast<std::uint8_t>(c.site[0]), c.jump);
    EXPECT_FALSE(patch::set_enabled(false) && std::memcmp(c.site, own, c.length) != 0);
    EXPECT_EQ(patch::status(c.site), patch::Status::Unpatched);
    patch::set_enabled(true);
  }
}

TEST_F(Patch, ASiteWithoutRoomForAJumpKeepsTrapping) {
  std::uint8_t own[2];
  std::memcpy(own, zf_far_site, sizeof own);
  sim::trace::clear();
  for (int i = 0; i < 3; ++i) {
    std::uint64_t flags = 0x2;
    EXPECT_EQ(zf_far(p, ~std::uint64_t{0}, &flags), 0xB3A29180u);
  }
  EXPECT_EQ(sim::trace::count(), 3u);
  EXPECT_EQ(patch::status(zf_far_site), patch::Status::Trapping);
  EXPECT_EQ(std::memcmp(zf_far_site, own, sizeof own), 0);
}

TEST_F(Patch, OperationsTraceTheSameTrappedAndPatched) {
  std::vector<std::string> runs[3];
  for (int run = 0; run < 3; ++run) {
    patch::set_enabled(run > 0);  // off; on, trapping once per site; on, patched
    runs[run] = operations();
  }
  EXPECT_GT(runs[0].size(), 100u);
  EXPECT_EQ(runs[1], runs[0]);
  EXPECT_EQ(runs[2], runs[0]);
}

namespace {

// The loadable object of tests/sim/patch_module.cpp, loaded for a scope.
class Module {
 public:
  Module() : object_(dlopen(PATCH_MODULE, RTLD_NOW | RTLD_LOCAL)) {
    if (!object_) return;
    load = reinterpret_cast<Form>(dlsym(object_, "zm_load"));
    site = static_cast<const char *>(dlsym(object_, "zm_load_site"));
  }
  ~Module() {
    if (object_) dlclose(object_);
  }
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;
  bool loaded() const { return load && site; }

  Form load = nullptr;
  const char *site = nullptr;

 private:
  void *object_;
};

}  // namespace

TEST_F(Patch, SitesOfAnUnloadedObjectAreForgotten) {
  for (int round = 0; round < 2; ++round) {
    const char *site;
    {
      const Module m;
      ASSERT_TRUE(m.loaded()) << dlerror();
      site = m.site;
      EXPECT_EQ(patch::status(site), patch::Status::Unknown);
      sim::trace::clear();
      for (int i = 0; i < 2; ++i) {
        std::uint64_t flags = 0x2;
        EXPECT_EQ(m.load(p, 0, &flags), 0xB3A29180u);
      }
      EXPECT_EQ(sim::trace::count(), 2u);
      EXPECT_EQ(patch::status(site), patch::Status::Patched);
    }
    EXPECT_EQ(patch::status(site), patch::Status::Unknown);
  }
}

// Loaded and unloaded many more times than there are slots for sites: the
// slots (and stubs) of forgotten sites are given out again.
TEST_F(Patch, SlotsOfForgottenSitesAreUsedAgain) {
  for (int round = 0; round < 5000; ++round) {
    const Module m;
    ASSERT_TRUE(m.loaded()) << dlerror();
    std::uint64_t flags = 0x2;
    ASSERT_EQ(m.load(p, 0, &flags), 0xB3A29180u);
    ASSERT_EQ(patch::status(m.site), patch::Status::Patched) << "round " << round;
  }
}

namespace {

// The protection of the page that holds addr, as /proc/self/maps shows it
// ("r-xp"), empty when nothing is mapped there.
std::string protection(const void *addr) {
  const auto a = reinterpret_cast<std::uintptr_t>(addr);
  std::FILE *maps = std::fopen("/proc/self/maps", "r");
  char line[512];
  std::string out;
  while (maps && std::fgets(line, sizeof line, maps)) {
    unsigned long start, end;
    char perms[8];
    if (std::sscanf(line, "%lx-%lx %7s", &start, &end, perms) == 3 && a >= start && a < end)
      out = perms;
  }
  if (maps) std::fclose(maps);
  return out;
}

// Where the jump at `at` goes (rel8 or rel32).
const char *jump_target(const char *at) {
  if (static_cast<std::uint8_t>(at[0]) == 0xEB) return at + 2 + static_cast<std::int8_t>(at[1]);
  std::int32_t rel;
  std::memcpy(&rel, at + 1, 4);
  return at + 5 + rel;
}

}  // namespace

// After a rewrite the site's page, the padding's and the stub's are
// executable and no longer writable.
TEST_F(Patch, CodePagesGetTheirProtectionBack) {
  const std::string before = protection(zf_movzwl_site);
  ASSERT_EQ(before.substr(0, 3), "r-x");
  std::uint64_t flags = 0x2;
  zf_movzwl(p, 0, &flags);
  ASSERT_EQ(patch::status(zf_movzwl_site), patch::Status::Patched);
  const char *hop = jump_target(zf_movzwl_site);  // into padding
  ASSERT_EQ(static_cast<std::uint8_t>(hop[0]), 0xE9);
  const char *stub = jump_target(hop);
  EXPECT_EQ(protection(zf_movzwl_site), before);
  EXPECT_EQ(protection(hop), before);
  EXPECT_EQ(protection(stub).substr(0, 3), "r-x");
}

// A forked child patches the sites it meets first, in its own copy of the
// code: the parent's stays as it was.
TEST_F(Patch, AForkedChildPatchesItsOwnCopy) {
  const Module m;
  ASSERT_TRUE(m.loaded()) << dlerror();
  const Form load = m.load;
  const char *site = m.site;
  const auto own = static_cast<std::uint8_t>(site[0]);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::uint64_t flags = 0x2;
    const bool read = load(p, 0, &flags) == 0xB3A29180u;
    const bool patched =
        patch::status(site) == patch::Status::Patched && static_cast<std::uint8_t>(site[0]) == 0xEB;
    const bool again = load(p, 0, &flags) == 0xB3A29180u;
    _exit(read && patched && again ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(patch::status(site), patch::Status::Unknown);
  EXPECT_EQ(static_cast<std::uint8_t>(site[0]), own);
}
