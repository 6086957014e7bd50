// Trap and emulate: every load and store form the library's code uses,
// performed once on the board, with the register and the trace showing it;
// and the program stopped, with a message, for anything else.
#include <cpuid.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "sim_fixture.h"

namespace {

using simt::sim::Access;
using simt::sim::Dir;
namespace sim = zelt::sim;

// A receiver register with no behaviour of its own: Prescaler[0].
constexpr std::uint32_t kReg = 0x100;
// Four different bytes, each with its top bit set: a wrong offset or width gives a wrong value,
// and a sign extension cannot be mistaken for a zero extension.
constexpr std::uint32_t kHeld = 0x8091A2B3;  // bytes 80 91 a2 b3 at 0x100..0x103
// Put in the destination before a load, to tell the bits an instruction keeps from those it
// clears: a 32-bit load zeroes the upper half, while 8- and 16-bit ones leave the other bits at
// 1s.
constexpr std::uint64_t kJunk = 0x1111111111111111;

// Each test starts with kHeld in the register. p is a byte pointer, so displacements and indexes
// in the asm count bytes from offset 0x100.
class Trap : public simt::Boards {
 protected:
  void SetUp() override {
    Boards::SetUp();
    p = reinterpret_cast<volatile std::uint8_t *>(er) + kReg;
    sim::poke32("evr0", kReg, kHeld);
  }
  volatile std::uint8_t *p = nullptr;
};

// One load and what it must leave. reg is in the CPU's little-endian view and traced in the
// board's big-endian one: movl finds bytes 80 91 a2 b3, so reg is 0xB3A29180 and traced
// 0x8091A2B3.
struct LoadCase {
  const char *form;
  std::function<std::uint64_t(volatile std::uint8_t *)> run;
  std::uint64_t reg;  // the whole 64-bit register afterwards
  std::uint32_t offset;
  unsigned width;
  // Just the bits that crossed, before any extension: movsbl at 0x103 traces 0xB3 though the
  // register ends as 0xFFFFFFB3.
  std::uint32_t traced;
};

std::uint64_t junk() { return kJunk; }

}  // namespace

TEST_F(Trap, LoadsSetTheDestinationAsTheCpuWould) {
  const LoadCase cases[] = {
      {"movl",
       [](auto p) {
         // The "+r" operand makes r an input too, so the compiler must have the junk in the
         // register before the load runs.
         auto r = junk();
         asm volatile("movl (%1), %k0" : "+r"(r) : "r"(p) : "memory");
         return r;
       },
       0x00000000B3A29180, 0x100, 32, 0x8091A2B3},
      {"movw",
       [](auto p) {
         auto r = junk();
         asm volatile("movw 2(%1), %w0" : "+r"(r) : "r"(p) : "memory");
         return r;
       },
       0x111111111111B3A2, 0x102, 16, 0xA2B3},
      {"movb low",
       [](auto p) {
         auto r = junk();
         asm volatile("movb 3(%1), %b0" : "+r"(r) : "r"(p) : "memory");
         return r;
       },
       0x11111111111111B3, 0x103, 8, 0xB3},
      {"movb high",
       [](auto p) {
         auto r = junk();
         // "Q" limits r to the registers that have a high-byte name (ah, bh, ch, dh). The byte
         // 0x91 lands in bits 8 to 15 and the low byte keeps its 0x11.
         asm volatile("movb 1(%1), %h0" : "+Q"(r) : "r"(p) : "memory");
         return r;
       },
       0x1111111111119111, 0x101, 8, 0x91},
      {"movzbl",
       [](auto p) {
         auto r = junk();
         asm volatile("movzbl (%1), %k0" : "+r"(r) : "r"(p) : "memory");
         return r;
       },
       0x0000000000000080, 0x100, 8, 0x80},
      {"movzwl",
       [](auto p) {
         auto r = junk();
         asm volatile("movzwl 2(%1), %k0" : "+r"(r) : "r"(p) : "memory");
         return r;
       },
       0x000000000000B3A2, 0x102, 16, 0xA2B3},
      {"movzbw",
       [](auto p) {
         auto r = junk();
         // The extension stops at 16 bits: 0x0091 replaces the low word and the upper 48 bits keep
         // the junk.
         asm volatile("movzbw 1(%1), %w0" : "+r"(r) : "r"(p) : "memory");
         return r;
       },
       0x1111111111110091, 0x101, 8, 0x91},
      {"movsbl",
       [](auto p) {
         auto r = junk();
         // Two rules at once: 0xB3 is sign-extended to 0xFFFFFFB3, and writing a 32-bit register
         // clears the upper half. movsbq below extends through all 64 bits instead.
         asm volatile("movsbl 3(%1), %k0" : "+r"(r) : "r"(p) : "memory");
         return r;
       },
       0x00000000FFFFFFB3, 0x103, 8, 0xB3},
      {"movsbq",
       [](auto p) {
         auto r = junk();
         asm volatile("movsbq (%1), %q0" : "+r"(r) : "r"(p) : "memory");
         return r;
       },
       0xFFFFFFFFFFFFFF80, 0x100, 8, 0x80},
      {"movswl",
       [](auto p) {
         auto r = junk();
         asm volatile("movswl (%1), %k0" : "+r"(r) : "r"(p) : "memory");
         return r;
       },
       0x00000000FFFF9180, 0x100, 16, 0x8091},
      {"movswq",
       [](auto p) {
         auto r = junk();
         asm volatile("movswq 2(%1), %q0" : "+r"(r) : "r"(p) : "memory");
         return r;
       },
       0xFFFFFFFFFFFFB3A2, 0x102, 16, 0xA2B3},
      {"movslq",
       [](auto p) {
         auto r = junk();
         asm volatile("movslq (%1), %q0" : "+r"(r) : "r"(p) : "memory");
         return r;
       },
       0xFFFFFFFFB3A29180, 0x100, 32, 0x8091A2B3},
      {"movl base+index*4+disp into r9d",
       [](auto p) {
         std::uint64_t r;
         // The address is p - 8 + 2 * 4, which is p again. r9 is reachable only with a REX prefix,
         // so this covers the decoding of extended registers. The clobber keeps the inputs out of
         // r9, and %0 is written last, when no input is needed any more.
         asm volatile("movq %2, %%r9\n\tmovl -8(%1,%3,4), %%r9d\n\tmovq %%r9, %0"
                      : "=r"(r)
                      : "r"(p), "r"(kJunk), "r"(std::uint64_t{2})
                      : "r9", "memory");
         return r;
       },
       0x00000000B3A29180, 0x100, 32, 0x8091A2B3},
  };
  for (const LoadCase &c : cases) {
    SCOPED_TRACE(c.form);
    // Cleared right before the load, so that the list holds this case's access alone; a load
    // performed twice would show as two entries.
    sim::trace::clear();
    EXPECT_EQ(c.run(p), c.reg);
    const std::vector<Access> t = sim::trace::list();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].board, "evr0");
    EXPECT_EQ(t[0].dir, Dir::Read);
    EXPECT_EQ(t[0].offset, c.offset);
    EXPECT_EQ(t[0].width, c.width);
    EXPECT_EQ(t[0].value, c.traced);
    EXPECT_EQ(sim::peek32("evr0", kReg), kHeld);  // a load changes nothing
  }
}

namespace {
// One store and what it must leave. held is the whole register in the board's order, so bytes
// outside the store must still be those of kHeld: movw of 0x6655 at offset 2 writes 55 66 and
// gives 0x80915566.
struct StoreCase {
  const char *form;
  std::function<void(volatile std::uint8_t *)> run;
  std::uint32_t held;  // the register afterwards
  std::uint32_t offset;
  unsigned width;
  std::uint32_t traced;
};
}  // namespace

TEST_F(Trap, StoresFromRegistersAndImmediates) {
  // The source registers hold more than a narrow store may take: movw must drop the 0xFFFF above
  // 0x6655, and movb from the high byte of 0xC4FF must send 0xC4, not 0xFF.
  const StoreCase cases[] = {
      {"movl reg",
       [](auto p) { asm volatile("movl %k0, (%1)" ::"r"(0x44332211u), "r"(p)
                                 : "memory"); },
       0x11223344, 0x100, 32, 0x11223344},
      {"movw reg",
       [](auto p) { asm volatile("movw %w0, 2(%1)" ::"r"(0xFFFF6655u), "r"(p)
                                 : "memory"); },
       0x80915566, 0x102, 16, 0x5566},
      {"movb reg", [](auto p) { asm volatile("movb %b0, 1(%1)" ::"r"(0x77u), "r"(p)
                                             : "memory"); },
       0x8077A2B3, 0x101, 8, 0x77},
      {"movb high reg",
       [](auto p) { asm volatile("movb %h0, 3(%1)" ::"Q"(0xC4FFu), "r"(p)
                                 : "memory"); },
       0x8091A2C4, 0x103, 8, 0xC4},
      {"movl r13d via base+index",
       [](auto p) {
         // p - 4 plus index 4 is p. The value 0x01000000 lies in memory as 00 00 00 01, which the
         // board reads as 1.
         asm volatile("movl %0, %%r13d\n\tmovl %%r13d, (%1,%2,1)" ::"r"(0x01000000u), "r"(p - 4),
                      "r"(std::uint64_t{4})
                      : "r13", "memory");
       },
       0x00000001, 0x100, 32, 0x00000001},
      {"movl imm", [](auto p) { asm volatile("movl $0x78563412, (%0)" ::"r"(p)
                                             : "memory"); },
       0x12345678, 0x100, 32, 0x12345678},
      {"movw imm", [](auto p) { asm volatile("movw $0xBBAA, (%0)" ::"r"(p)
                                             : "memory"); },
       0xAABBA2B3, 0x100, 16, 0xAABB},
      {"movb imm", [](auto p) { asm volatile("movb $0xEE, 2(%0)" ::"r"(p)
                                             : "memory"); },
       0x8091EEB3, 0x102, 8, 0xEE},
  };
  for (const StoreCase &c : cases) {
    SCOPED_TRACE(c.form);
    // Every case starts from kHeld again, since the one before has overwritten it. The poke comes
    // before the clear, so the trace starts after the setup.
    sim::poke32("evr0", kReg, kHeld);
    sim::trace::clear();
    c.run(p);
    EXPECT_EQ(sim::peek32("evr0", kReg), c.held);
    const std::vector<Access> t = sim::trace::list();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].dir, Dir::Write);
    EXPECT_EQ(t[0].offset, c.offset);
    EXPECT_EQ(t[0].width, c.width);
    EXPECT_EQ(t[0].value, c.traced);
  }
}

TEST_F(Trap, MovbeCrossesInTheBoardsByteOrder) {
  unsigned a, b, c, d;
  // CPUID leaf 1 reports movbe in ECX; on a CPU without it there is nothing to compare, so the
  // test is skipped.
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_MOVBE)) GTEST_SKIP() << "no movbe";
  std::uint32_t v;
  asm volatile("movbe (%1), %0" : "=r"(v) : "r"(p) : "memory");
  // movbe swaps the bytes itself, so the value equals the board's own with no __builtin_bswap32
  // around it.
  EXPECT_EQ(v, kHeld);
  asm volatile("movbe %0, (%1)" ::"r"(0x0A0B0C0Du), "r"(p) : "memory");
  EXPECT_EQ(sim::peek32("evr0", kReg), 0x0A0B0C0Du);
}

TEST_F(Trap, TheLibrarysVolatileAccessesRoundTrip) {
  // Through the C++ the library is built from: one access each, byte order
  // converted on the host side.
  volatile unsigned int &w = er->Prescaler[1];
  w = __builtin_bswap32(0xCAFEF00D);
  EXPECT_EQ(__builtin_bswap32(w), 0xCAFEF00Du);
  volatile unsigned short &h = er->FPOutMap[3];
  h = __builtin_bswap16(0x013F);
  // FPOutMap has 2-byte elements from 0x400, so element 3 is at 0x400 + 3 * 2.
  EXPECT_EQ(sim::peek16("evr0", 0x406), 0x013F);
  // Exactly three entries: an assignment through the volatile reference does not read back, and
  // peek16 leaves no entry.
  EXPECT_EQ(lines("evr0"),
            (std::vector<std::string>{"evr0 W 32 0x0104 0xcafef00d", "evr0 R 32 0x0104 0xcafef00d",
                                      "evr0 W 16 0x0406 0x0000013f"}));
}

namespace {

// An arithmetic instruction with a memory operand, run on the board and on
// ordinary memory: the memory, the register and the flags must agree.
struct AluCase {
  const char *form;
  // Runs the instruction on mem with reg in a register; returns the flags
  // and leaves the register's value in reg.
  std::uint64_t (*run)(volatile void *mem, std::uint64_t &reg);
  bool logic;  // AF is undefined after a logic operation
  // False for cmp and test, and for the forms whose destination is the register: the board must
  // then see a read and no write.
  bool writes_memory;
};

// The flags are pushed in the same asm statement, so the compiler cannot place an instruction
// between that changes them. In text, %1 is the register and %2 the address; text must be a string
// literal, as it is joined to the rest. The lambda captures nothing and so converts to the plain
// pointer run, and the same machine code serves both the board and ordinary memory.
#define ZELT_ALU(text, logic, writes)               \
  AluCase {                                         \
    text,                                           \
        [](volatile void *m, std::uint64_t &r) {    \
          std::uint64_t f;                          \
          asm volatile(text "\n\tpushfq\n\tpopq %0" \
                       : "=&r"(f), "+r"(r)          \
                       : "r"(m)                     \
                       : "memory", "cc");           \
          return f;                                 \
        },                                          \
        logic, writes                               \
  }

// Both directions, 8-, 16- and 32-bit widths, and immediates. "subb $1, 3(%2)" and "xorw $0x8001,
// 2(%2)" also work on the upper part of the word, where the lower bytes must stay as they are.
const AluCase alu_cases[] = {
    ZELT_ALU("addl %k1, (%2)", false, true),         ZELT_ALU("subl %k1, (%2)", false, true),
    ZELT_ALU("andl %k1, (%2)", true, true),          ZELT_ALU("orl %k1, (%2)", true, true),
    ZELT_ALU("xorl %k1, (%2)", true, true),          ZELT_ALU("cmpl %k1, (%2)", false, false),
    ZELT_ALU("testl %k1, (%2)", true, false),        ZELT_ALU("addl (%2), %k1", false, false),
    ZELT_ALU("subl (%2), %k1", false, false),        ZELT_ALU("andl (%2), %k1", true, false),
    ZELT_ALU("orl (%2), %k1", true, false),          ZELT_ALU("xorl (%2), %k1", true, false),
    ZELT_ALU("cmpl (%2), %k1", false, false),        ZELT_ALU("orl $0x8000000, (%2)", true, true),
    ZELT_ALU("andl $-2, (%2)", true, true),          ZELT_ALU("cmpl $0, (%2)", false, false),
    ZELT_ALU("testl $0x8000000, (%2)", true, false), ZELT_ALU("addl $1, (%2)", false, true),
    ZELT_ALU("subb $1, 3(%2)", false, true),         ZELT_ALU("addb %b1, (%2)", false, true),
    ZELT_ALU("cmpb (%2), %b1", false, false),        ZELT_ALU("xorw $0x8001, 2(%2)", true, true),
    ZELT_ALU("subw %w1, (%2)", false, true),         ZELT_ALU("andw (%2), %w1", true, false),
};

}  // namespace

TEST_F(Trap, ArithmeticOnARegisterAgreesWithTheCpu) {
  // The six arithmetic flags: CF 0x1, PF 0x4, AF 0x10, ZF 0x40, SF 0x80 and OF 0x800 add up to
  // 0x8D5. Other bits of the pushed flags are not compared.
  constexpr std::uint64_t kArith = 0x8D5, kNoAF = kArith & ~std::uint64_t{0x10};
  // Operands at the edges of the flags: 0x7FFFFFFF + 1 overflows without a carry, 0x80000000 +
  // 0x80000000 gives 0 with carry and overflow, and 0xFF + 1 carries out of a byte but not out of
  // a long, which tells addb from addl.
  const std::uint32_t values[][2] = {{0, 0},
                                     {1, 2},
                                     {0x7FFFFFFF, 1},
                                     {0x80000000, 0x80000000},
                                     {0x000000FF, 0x00000001},
                                     {0x12345678, 0x9ABCDEF0},
                                     {0xFFFFFFFF, 0xFFFFFFFF}};
  for (const AluCase &c : alu_cases) {
    for (const auto &v : values) {
      SCOPED_TRACE(testing::Message() << c.form << " mem " << std::hex << v[0] << " reg " << v[1]);
      volatile std::uint32_t plain = v[0];
      // For example 0x12345678 lies in memory as 78 56 34 12, so the board is given 0x78563412.
      sim::poke32("evr0", kReg, __builtin_bswap32(v[0]));  // the same bytes on the board
      // Junk above the 32-bit operand shows whether the upper half is cleared (addl into the
      // register) or kept (cmpl, subw, or a store).
      std::uint64_t reg_cpu = kJunk << 32 | v[1], reg_sim = reg_cpu;
      const std::uint64_t f_cpu = c.run(&plain, reg_cpu);
      sim::trace::clear();
      const std::uint64_t f_sim = c.run(p, reg_sim);
      const std::uint64_t mask = c.logic ? kNoAF : kArith;
      EXPECT_EQ(f_sim & mask, f_cpu & mask);
      EXPECT_EQ(reg_sim, reg_cpu);
      EXPECT_EQ(__builtin_bswap32(sim::peek32("evr0", kReg)), plain);
      EXPECT_EQ(sim::trace::count(), c.writes_memory ? 2u : 1u);  // one read, then one write
    }
  }
}

TEST_F(Trap, CodeMappedWhereOtherCodeWasIsDecodedAfresh) {
  // Two instructions of the same length, one after the other at one address.
  const std::uint8_t load[] = {0x8B, 0x07, 0xC3};   // mov eax, [rdi]; ret
  const std::uint8_t store[] = {0x89, 0x37, 0xC3};  // mov [rdi], esi; ret
  void *at = nullptr;
  for (const std::uint8_t *code : {load, store}) {
    // The first pass takes any address; the second asks for that same one, and MAP_FIXED_NOREPLACE
    // fails rather than replace a mapping made there in the meantime.
    void *m = mmap(at, 4096, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | (at ? MAP_FIXED_NOREPLACE : 0), -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    // A kernel that does not know MAP_FIXED_NOREPLACE takes the address as a hint and may map
    // elsewhere, where the test would prove nothing.
    if (at) {
      ASSERT_EQ(m, at);
    }
    at = m;
    std::memcpy(m, code, sizeof load);
    ASSERT_EQ(mprotect(m, 4096, PROT_READ | PROT_EXEC), 0);
    sim::trace::clear();
    // By the System V calling convention p arrives in rdi and 0x11223344 in esi, the registers the
    // two code sequences use. If the decoding of the first pass were kept for this address, the
    // second would be traced as a read.
    reinterpret_cast<std::uint32_t (*)(volatile std::uint8_t *, std::uint32_t)>(m)(p, 0x11223344);
    munmap(m, 4096);
    const std::vector<Access> t = sim::trace::list();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].dir, code == load ? Dir::Read : Dir::Write);
  }
  // The store ran last: esi 0x11223344 goes out as bytes 44 33 22 11.
  EXPECT_EQ(sim::peek32("evr0", kReg), 0x44332211u);
}

using TrapDeath = Trap;

// EXPECT_DEATH runs each statement in a child process, so the test goes on after it, and matches
// the pattern against the child's stderr. The dots after r stand for whichever register the
// compiler picked.
TEST_F(TrapDeath, WhatCannotBeEmulatedStopsTheProgramNamingIt) {
  EXPECT_DEATH(asm volatile("notl (%0)" ::"r"(p)
                            : "memory"),
               "only mov, .*`not dword ptr \\[r..\\]`.*board evr0, offset 0x0100");
  // A plain orl to memory is emulated, as the arithmetic table shows; the lock prefix alone makes
  // it refused.
  EXPECT_DEATH(asm volatile("lock orl $1, (%0)" ::"r"(p)
                            : "memory"),
               "only mov, .*`lock or dword ptr \\[r..\\], 0x01`.*board evr0, offset 0x0100");
  EXPECT_DEATH(
      {
        std::uint64_t r;
        asm volatile("movq (%1), %0" : "=r"(r) : "r"(p) : "memory");
      },
      "only 8-, 16- and 32-bit accesses.*`mov r.., qword ptr \\[r..\\]`.*evr0, offset 0x0100");
  // Four bytes at 0x102, which is not a multiple of 4.
  EXPECT_DEATH(asm volatile("movl %0, 2(%1)" ::"r"(1u), "r"(p)
                            : "memory"),
               "unaligned access.*evr0, offset 0x0102");
  EXPECT_DEATH(
      {
        volatile std::uint8_t *end = reinterpret_cast<volatile std::uint8_t *>(er) + 0x8000;
        asm volatile("movl %0, (%1)" ::"r"(1u), "r"(end) : "memory");
      },
      "access outside the board's window.*evr0, offset 0x8000");
  // Bytes 0xFFFE to 0x10001 of the other board. The pattern asks for the board and offset only,
  // not for the reason given.
  EXPECT_DEATH(
      {
        volatile std::uint8_t *gen = reinterpret_cast<volatile std::uint8_t *>(eg) + 0xFFFE;
        asm volatile("movl %0, (%1)" ::"r"(1u), "r"(gen) : "memory");
      },
      "evg0, offset 0xfffe");
}

// A fault that is not at a board must still kill the program with SIGSEGV. The pointer itself is
// volatile, so the compiler cannot see that it is null and must emit a real store.
TEST_F(TrapDeath, FaultsElsewhereAreNotSwallowed) {
  EXPECT_EXIT(
      {
        volatile int *volatile nowhere = nullptr;
        *nowhere = 1;
      },
      testing::KilledBySignal(SIGSEGV), "");
}
