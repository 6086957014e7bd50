// What a patched access leaves of the thread: every general register but
// the destination, the vector registers at the machine's full width with
// the mask registers and MXCSR, and the red zone below the stack pointer
// of a leaf function, as the trapped access does.
#include <cpuid.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/access/patch.h"
#include "sim_fixture.h"

// Each probe loads its state from `in`, makes one 2-byte load from `mem`
// (its site, then a jump over padding) and stores the state to `out`. The
// padding is at least 8 int3 bytes whichever jump the assembler chooses
// (clang without optimisation writes a jmp rel32), so that every site has
// room for its hop and is patched.
// The vector block: 32 registers of 64 bytes, k0-7 at 2048, MXCSR at 2112.
asm(R"(
	.macro ZELT_PROBE_SITE name
	.globl \name\()_site
\name\()_site:
	movl (%rdi), %eax
	jmp 1f
	.skip 8, 0xcc
	.p2align 4, 0xcc
1:
	.endm

	.text
	.p2align 6
	.globl zp_gprs
zp_gprs:  # rsi: in[14], rdx: out[14] (rbx rcx rdx rbp rsi r8-r15 rdi)
	push %rbx
	push %rbp
	push %r12
	push %r13
	push %r14
	push %r15
	push %rdx
	mov 0(%rsi), %rbx
	mov 8(%rsi), %rcx
	mov 16(%rsi), %rdx
	mov 24(%rsi), %rbp
	mov 40(%rsi), %r8
	mov 48(%rsi), %r9
	mov 56(%rsi), %r10
	mov 64(%rsi), %r11
	mov 72(%rsi), %r12
	mov 80(%rsi), %r13
	mov 88(%rsi), %r14
	mov 96(%rsi), %r15
	mov 32(%rsi), %rsi
	ZELT_PROBE_SITE zp_gprs
	mov (%rsp), %rax
	mov %rbx, 0(%rax)
	mov %rcx, 8(%rax)
	mov %rdx, 16(%rax)
	mov %rbp, 24(%rax)
	mov %rsi, 32(%rax)
	mov %r8, 40(%rax)
	mov %r9, 48(%rax)
	mov %r10, 56(%rax)
	mov %r11, 64(%rax)
	mov %r12, 72(%rax)
	mov %r13, 80(%rax)
	mov %r14, 88(%rax)
	mov %r15, 96(%rax)
	mov %rdi, 104(%rax)
	pop %rdx
	pop %r15
	pop %r14
	pop %r13
	pop %r12
	pop %rbp
	pop %rbx
	ret

	.p2align 6
	.globl zp_red_zone
zp_red_zone:  # returns 1 when the 128 bytes below rsp are as written
	.irp n,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16
	movq $\n, -\n*8(%rsp)
	.endr
	ZELT_PROBE_SITE zp_red_zone
	.irp n,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16
	cmpq $\n, -\n*8(%rsp)
	jne 2f
	.endr
	mov $1, %eax
	ret
2:	xor %eax, %eax
	ret

	.macro ZELT_VECTOR_PROBE name, mov, reg, width, count, k
	.p2align 6
	.globl \name
\name:
	sub $8, %rsp
	stmxcsr (%rsp)
	.irp n,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
	.if \n < \count
	\mov \n*\width(%rsi), %\reg\n
	.endif
	.endr
	.ifnb \k
	.irp n,0,1,2,3,4,5,6,7
	\k 2048+\n*8(%rsi), %k\n
	.endr
	.endif
	ldmxcsr 2112(%rsi)
	ZELT_PROBE_SITE \name
	.irp n,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
	.if \n < \count
	\mov %\reg\n, \n*\width(%rdx)
	.endif
	.endr
	.ifnb \k
	.irp n,0,1,2,3,4,5,6,7
	\k %k\n, 2048+\n*8(%rdx)
	.endr
	.endif
	stmxcsr 2112(%rdx)
	ldmxcsr (%rsp)
	add $8, %rsp
	.ifc \reg,xmm
	.else
	vzeroupper
	.endif
	ret
	.endm

	ZELT_VECTOR_PROBE zp_sse, movdqu, xmm, 16, 16
	ZELT_VECTOR_PROBE zp_avx, vmovdqu, ymm, 32, 16
	ZELT_VECTOR_PROBE zp_avx512, vmovdqu64, zmm, 64, 32, kmovq
)");

extern "C" {
std::uint64_t zp_gprs(volatile void *mem, const std::uint64_t *in, std::uint64_t *out);
int zp_red_zone(volatile void *mem);
void zp_sse(volatile void *mem, const void *in, void *out);
void zp_avx(volatile void *mem, const void *in, void *out);
void zp_avx512(volatile void *mem, const void *in, void *out);
extern const char zp_gprs_site[], zp_red_zone_site[], zp_sse_site[], zp_avx_site[],
    zp_avx512_site[];
}

namespace {

namespace sim = zelt::sim;
namespace patch = zelt::sim::patch;

class PatchedState : public simt::Boards {
 protected:
  void SetUp() override {
    if (const char *v = std::getenv("ZELT_SIM_PATCH"); v && std::string(v) == "0")
      GTEST_SKIP() << "patching is off in this run (ZELT_SIM_PATCH=0)";
    Boards::SetUp();
    p = paths[0] = &er->Prescaler[0];
    paths[1] = &er->SecondsCounter;
  }
  // Plain storage, which the lean read takes before anything is saved but
  // the general registers; and a register with behaviour, for the full path.
  volatile void *p = nullptr;
  volatile void *paths[2] = {};
};

// What the operating system keeps of the vector state (XCR0).
std::uint64_t enabled_state() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return 0x3;
  std::uint32_t lo, hi;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return std::uint64_t{hi} << 32 | lo;
}

bool has_avx512bw() {
  unsigned a, b, c, d;
  return (enabled_state() & 0xE0) == 0xE0 && __get_cpuid_count(7, 0, &a, &b, &c, &d) &&
         (b & bit_AVX512BW);
}

}  // namespace

TEST_F(PatchedState, GeneralRegistersAndTheRedZoneAreKept) {
  std::uint64_t in[14], out[14];
  for (int i = 0; i < 14; ++i) in[i] = 0x0101010101010101 * (i + 1) ^ 0x8000000000000000;
  for (volatile void *at : paths)
    for (int run = 0; run < 2; ++run) {  // trapped, then patched
      SCOPED_TRACE(std::to_string(run) + (at == p ? ", plain" : ""));
      std::memset(out, 0, sizeof out);
      zp_gprs(at, in, out);
      EXPECT_EQ(std::memcmp(in, out, 13 * sizeof in[0]), 0);
      EXPECT_EQ(out[13], reinterpret_cast<std::uintptr_t>(at));
      EXPECT_EQ(zp_red_zone(at), 1);
    }
  EXPECT_EQ(patch::status(zp_gprs_site), patch::Status::Patched);
  EXPECT_EQ(patch::status(zp_red_zone_site), patch::Status::Patched);
}

TEST_F(PatchedState, VectorRegistersMaskRegistersAndMxcsrAreKeptAtFullWidth) {
  const struct {
    const char *name;
    void (*probe)(volatile void *, const void *, void *);
    const char *site;
    bool runs;
    std::size_t bytes;  // of registers compared
  } cases[] = {
      {"xmm0-15", zp_sse, zp_sse_site, true, 16 * 16},
      {"ymm0-15", zp_avx, zp_avx_site, (enabled_state() & 0x6) == 0x6, 16 * 32},
      {"zmm0-31, k0-7", zp_avx512, zp_avx512_site, has_avx512bw(), 2048 + 64},
  };
  alignas(64) std::uint8_t in[2176], out[2176];
  for (std::size_t i = 0; i < sizeof in; ++i) in[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const std::uint32_t mxcsr = 0x7FA0;  // rounding toward zero, all masked, PE set
  std::memcpy(in + 2112, &mxcsr, 4);
  for (const auto &c : cases) {
    if (!c.runs) continue;
    SCOPED_TRACE(c.name);
    for (volatile void *at : paths)
      for (int run = 0; run < 2; ++run) {  // trapped, then patched
        std::memset(out, 0, sizeof out);
        c.probe(at, in, out);
        EXPECT_EQ(std::memcmp(in, out, c.bytes), 0) << "run " << run << (at == p ? ", plain" : "");
        EXPECT_EQ(std::memcmp(in + 2112, out + 2112, 4), 0) << "run " << run;
      }
    EXPECT_EQ(patch::status(c.site), patch::Status::Patched);
  }
}
