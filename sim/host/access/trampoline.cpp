#include "host/access/trampoline.h"

#include <cpuid.h>
#include <sys/ucontext.h>

#include "host/access/emulate.h"
#include "host/access/stubs.h"
#include "host/window.h"

// Entered from a stub's call, which leaves the stub's return address below
// the red zone. Saved: 0..17 as ucontext's gregs (r8 .. rcx, rsp, rip,
// eflags), 18 the return address, which the model side may point at the
// stub's copy of the instruction.
asm(R"(
	.macro ZELT_SAVE_GPRS
	endbr64
	pushfq
	lea -16(%rsp), %rsp
	push %rcx
	push %rax
	push %rdx
	push %rbx
	push %rbp
	push %rsi
	push %rdi
	push %r15
	push %r14
	push %r13
	push %r12
	push %r11
	push %r10
	push %r9
	push %r8
	lea 280(%rsp), %rax
	mov %rax, 120(%rsp)
	cld
	mov %rsp, %rbx
	and $-64, %rsp
	.endm

	.macro ZELT_CALL_MODEL
	mov %rbx, %rdi
	call zelt_sim_patched_access@PLT
	.endm

	.macro ZELT_RESTORE_GPRS
	mov %rbx, %rsp
	pop %r8
	pop %r9
	pop %r10
	pop %r11
	pop %r12
	pop %r13
	pop %r14
	pop %r15
	pop %rdi
	pop %rsi
	pop %rbp
	pop %rbx
	pop %rdx
	pop %rax
	pop %rcx
	lea 16(%rsp), %rsp
	popfq
	ret
	.endm

	# One body per width: the vector registers moved with `mov`, `count`
	# of them, `width` bytes each, the mask registers with `kmov` if any;
	# MXCSR after them at `mxcsr`; `size` bytes below the aligned stack.
	.macro ZELT_BODY name, mov, reg, width, count, size, mxcsr, kmov
	.text
	.globl \name
	.hidden \name
	.type \name, @function
	.p2align 4
\name:
	ZELT_SAVE_GPRS
	sub $\size, %rsp
	.irp n,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
	.if \n < \count
	\mov %\reg\n, \n*\width(%rsp)
	.endif
	.endr
	.ifnb \kmov
	.irp n,0,1,2,3,4,5,6,7
	\kmov %k\n, 2048+\n*8(%rsp)
	.endr
	.endif
	stmxcsr \mxcsr(%rsp)
	ZELT_CALL_MODEL
	ldmxcsr \mxcsr(%rsp)
	.ifnb \kmov
	.irp n,0,1,2,3,4,5,6,7
	\kmov 2048+\n*8(%rsp), %k\n
	.endr
	.endif
	.irp n,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
	.if \n < \count
	\mov \n*\width(%rsp), %\reg\n
	.endif
	.endr
	ZELT_RESTORE_GPRS
	.size \name, .-\name
	.endm

	ZELT_BODY zelt_sim_trampoline_sse, movdqa, xmm, 16, 16, 320, 256
	ZELT_BODY zelt_sim_trampoline_avx, vmovdqa, ymm, 32, 16, 576, 512
	ZELT_BODY zelt_sim_trampoline_avx512, vmovdqa64, zmm, 64, 32, 2176, 2112, kmovq
	ZELT_BODY zelt_sim_trampoline_avx512f, vmovdqa64, zmm, 64, 32, 2176, 2112, kmovw
)");

extern "C" {
void zelt_sim_trampoline_sse();
void zelt_sim_trampoline_avx();
void zelt_sim_trampoline_avx512();   // mask registers of 64 bits (AVX512BW)
void zelt_sim_trampoline_avx512f();  // of 16 bits
}

namespace zelt::sim::trampoline {

namespace {

constexpr int kReturn = 18;  // the stub's return address, after eflags

std::uintptr_t effective_address(const Address &a, const greg_t *g) {
  auto ea = static_cast<std::uintptr_t>(a.disp);
  if (a.base >= 0) ea += static_cast<std::uintptr_t>(g[a.base]);
  if (a.index >= 0) ea += static_cast<std::uintptr_t>(g[a.index]) * a.scale;
  return ea;
}

// The state components the operating system has enabled (XCR0).
std::uint64_t enabled_state() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return 0x3;  // x87, SSE
  std::uint32_t lo, hi;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return std::uint64_t{hi} << 32 | lo;
}

}  // namespace

std::uintptr_t body() {
  constexpr std::uint64_t kAvx = 0x4, kAvx512 = 0xE0;  // YMM upper halves; opmask, ZMM
  const std::uint64_t state = enabled_state();
  void (*f)() = zelt_sim_trampoline_sse;
  if (state & kAvx512) {
    unsigned a, b, c, d;
    const bool bw = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX512BW);
    f = bw ? zelt_sim_trampoline_avx512 : zelt_sim_trampoline_avx512f;
  } else if (state & kAvx) {
    f = zelt_sim_trampoline_avx;
  }
  return reinterpret_cast<std::uintptr_t>(f);
}

}  // namespace zelt::sim::trampoline

using namespace zelt::sim;

// The model side of every trampoline: the access on the board when the
// address lies in a window, else on to the stub's copy of the instruction,
// which touches ordinary memory.
extern "C" __attribute__((used)) void zelt_sim_patched_access(greg_t *g) noexcept {
  const auto back = static_cast<std::uintptr_t>(g[trampoline::kReturn]);
  const auto &t = *static_cast<const trampoline::Target *>(stubs::target_of(back));
  const std::uintptr_t addr = trampoline::effective_address(t.op.addr, g);
  windows::Window w;
  if (!windows::find(addr, w)) {
    g[trampoline::kReturn] = static_cast<greg_t>(stubs::copy_of(back));
    return;
  }
  g[REG_RIP] = static_cast<greg_t>(t.rip);
  emulate(t.op, g, addr, w);
}
