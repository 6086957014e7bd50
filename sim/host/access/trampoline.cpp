#include "host/access/trampoline.h"

#include <cpuid.h>
#include <immintrin.h>
#include <sys/mman.h>
#include <sys/ucontext.h>

#include <cstddef>

#include "host/access/code_write.h"
#include "host/access/code_writer.h"
#include "host/access/emulate.h"
#include "host/access/lean_read.h"
#include "host/access/registers.h"
#include "host/access/stubs.h"
#include "host/real.h"
#include "host/window.h"

namespace zelt::sim::trampoline {

namespace {

constexpr std::int64_t kBack = offsetof(Saved, back), kSlot = sizeof(greg_t);
constexpr std::int64_t slot(int r) { return offsetof(Saved, gregs) + r * kSlot; }
// The registers are pushed from the flags down, each slot after the one
// above it, so that the last lands at the structure's start.
static_assert(slot(REG_EFL) == kBack - kSlot && slot(0) == 0);
// The interrupted code's stack pointer: above the return address and the
// red zone the stub stepped over.
constexpr std::int64_t kInterruptedStack = kBack + sizeof(Saved::back) + kRedZone;

// The register each slot below the flags keeps; none in REG_RSP's (written
// from kInterruptedStack) and REG_RIP's (the model's).
ZydisRegister kept_in(int slot) {
  switch (slot) {
    case REG_R8: return ZYDIS_REGISTER_R8;
    case REG_R9: return ZYDIS_REGISTER_R9;
    case REG_R10: return ZYDIS_REGISTER_R10;
    case REG_R11: return ZYDIS_REGISTER_R11;
    case REG_R12: return ZYDIS_REGISTER_R12;
    case REG_R13: return ZYDIS_REGISTER_R13;
    case REG_R14: return ZYDIS_REGISTER_R14;
    case REG_R15: return ZYDIS_REGISTER_R15;
    case REG_RDI: return ZYDIS_REGISTER_RDI;
    case REG_RSI: return ZYDIS_REGISTER_RSI;
    case REG_RBP: return ZYDIS_REGISTER_RBP;
    case REG_RBX: return ZYDIS_REGISTER_RBX;
    case REG_RDX: return ZYDIS_REGISTER_RDX;
    case REG_RAX: return ZYDIS_REGISTER_RAX;
    case REG_RCX: return ZYDIS_REGISTER_RCX;
    default: return ZYDIS_REGISTER_NONE;
  }
}

// The vector state, saved below the stack aligned to kAlign: `count`
// registers from `first`, `width` bytes each, moved with `mov`; with
// AVX-512, the mask registers, 8 bytes each, moved with `kmov`; then MXCSR.
struct Vectors {
  ZydisMnemonic mov;
  ZydisRegister first;
  std::uint16_t width;
  int count;
  ZydisMnemonic kmov;  // ZYDIS_MNEMONIC_INVALID: no mask registers
  std::uint16_t kwidth;
};
// MXCSR as the program had it, and beside it as the model left it.
constexpr std::int64_t kAlign = 64, kMasks = 8, kMaskSlot = 8, kMxcsr = 4, kMxcsrSlots = 2;
constexpr Vectors kSse{
    ZYDIS_MNEMONIC_MOVDQA, ZYDIS_REGISTER_XMM0, 16, 16, ZYDIS_MNEMONIC_INVALID, 0};
constexpr Vectors kAvx{
    ZYDIS_MNEMONIC_VMOVDQA, ZYDIS_REGISTER_YMM0, 32, 16, ZYDIS_MNEMONIC_INVALID, 0};
// Mask registers of 64 bits (AVX512BW), else of 16.
constexpr Vectors kAvx512{
    ZYDIS_MNEMONIC_VMOVDQA64, ZYDIS_REGISTER_ZMM0, 64, 32, ZYDIS_MNEMONIC_KMOVQ, 8};
constexpr Vectors kAvx512f{
    ZYDIS_MNEMONIC_VMOVDQA64, ZYDIS_REGISTER_ZMM0, 64, 32, ZYDIS_MNEMONIC_KMOVW, 2};

bool has_masks(const Vectors &v) { return v.kmov != ZYDIS_MNEMONIC_INVALID; }
std::int64_t masks_at(const Vectors &v) { return std::int64_t{v.count} * v.width; }
std::int64_t mxcsr_at(const Vectors &v) {
  return masks_at(v) + (has_masks(v) ? kMasks * kMaskSlot : 0);
}
std::int64_t area(const Vectors &v) {
  return (mxcsr_at(v) + kMxcsrSlots * kMxcsr + kAlign - 1) / kAlign * kAlign;
}

// Moves the vector state to the save area (save) or back, MXCSR saved
// (write() puts it back, when the model changed it). AVX-512's moves name
// their mask register: k0, none.
void move_vectors(CodeWriter &w, const Vectors &v, bool save) {
  const ZydisRegister rsp = ZYDIS_REGISTER_RSP;
  const auto move = [&](ZydisMnemonic m, ZydisRegister r, ZydisEncoderOperand at, bool masked) {
    if (masked)
      save ? w.put(m, {at, reg(ZYDIS_REGISTER_K0), reg(r)})
           : w.put(m, {reg(r), reg(ZYDIS_REGISTER_K0), at});
    else
      save ? w.put(m, {at, reg(r)}) : w.put(m, {reg(r), at});
  };
  if (has_masks(v))
    for (int n = 0; n < kMasks; ++n)
      move(v.kmov, static_cast<ZydisRegister>(ZYDIS_REGISTER_K0 + n),
           mem(rsp, masks_at(v) + n * kMaskSlot, v.kwidth), false);
  for (int n = 0; n < v.count; ++n)
    move(v.mov, static_cast<ZydisRegister>(v.first + n), mem(rsp, n * v.width, v.width),
         has_masks(v));
  if (save) w.put(ZYDIS_MNEMONIC_STMXCSR, {mem(rsp, mxcsr_at(v), kMxcsr)});
}

void patched_access(Saved *s) noexcept;

// Where the trampoline's out-of-line parts lie, learnt from a first writing.
struct Parts {
  std::uintptr_t full;          // the full path
  std::uintptr_t set_df;        // the direction flag set again
  std::uintptr_t reload_mxcsr;  // MXCSR put back
};

constexpr std::int64_t kDirectionFlag = 0x400, kOverflowShift = 11;

// Entered from a stub's call with the return address at rsp. The lean read
// goes first, with only the general registers and the flags saved; the
// vector state is saved for the full path alone. On the way out only what
// the model may have changed is put back: the arithmetic flags (sahf, and
// an add that overflows exactly when OF was set) and the direction flag
// (cleared for the calls); popfq would cost as much as the rest of a lean
// read. Likewise MXCSR is loaded again only when the model changed it (an
// exception flag of its own arithmetic, say): ldmxcsr costs a third of
// saving and restoring every vector register. Returns where its parts lie,
// for the second writing that knows them.
Parts write(CodeWriter &w, const Vectors &v, const Parts &at) {
  const ZydisRegister rsp = ZYDIS_REGISTER_RSP, rax = ZYDIS_REGISTER_RAX, rbx = ZYDIS_REGISTER_RBX,
                      rdi = ZYDIS_REGISTER_RDI, ecx = ZYDIS_REGISTER_ECX, eax = ZYDIS_REGISTER_EAX;
  const auto call = [&](const void *f) {
    w.put(ZYDIS_MNEMONIC_MOV, {reg(rdi), reg(rbx)});
    w.put(ZYDIS_MNEMONIC_MOV, {reg(rax), imm(reinterpret_cast<std::int64_t>(f))});
    w.put(ZYDIS_MNEMONIC_CALL, {reg(rax)});
  };
  w.put(ZYDIS_MNEMONIC_ENDBR64);
  w.put(ZYDIS_MNEMONIC_PUSHFQ);
  for (int r = REG_EFL - 1; r >= 0; --r)
    if (const ZydisRegister kept = kept_in(r))
      w.put(ZYDIS_MNEMONIC_PUSH, {reg(kept)});
    else
      w.put(ZYDIS_MNEMONIC_LEA, {reg(rsp), mem(rsp, -kSlot, 8)});
  w.put(ZYDIS_MNEMONIC_LEA, {reg(rax), mem(rsp, kInterruptedStack, 8)});
  w.put(ZYDIS_MNEMONIC_MOV, {mem(rsp, slot(REG_RSP), 8), reg(rax)});
  w.put(ZYDIS_MNEMONIC_CLD);
  w.put(ZYDIS_MNEMONIC_MOV, {reg(rbx), reg(rsp)});  // kept across the calls
  w.put(ZYDIS_MNEMONIC_AND, {reg(rsp), imm(-kAlign)});
  call(reinterpret_cast<const void *>(&lean::read));
  w.put(ZYDIS_MNEMONIC_TEST, {reg(ZYDIS_REGISTER_AL), reg(ZYDIS_REGISTER_AL)});
  w.put(ZYDIS_MNEMONIC_JZ, {imm(static_cast<std::int64_t>(at.full))}, ZYDIS_BRANCH_WIDTH_32);
  const std::size_t restore = w.label();
  w.put(ZYDIS_MNEMONIC_MOV, {reg(rsp), reg(rbx)});
  w.put(ZYDIS_MNEMONIC_MOV, {reg(rax), mem(rsp, slot(REG_EFL), 8)});
  w.put(ZYDIS_MNEMONIC_TEST, {reg(eax), imm(kDirectionFlag)});
  w.put(ZYDIS_MNEMONIC_JNZ, {imm(static_cast<std::int64_t>(at.set_df))}, ZYDIS_BRANCH_WIDTH_32);
  const std::size_t arithmetic = w.label();
  w.put(ZYDIS_MNEMONIC_MOV, {reg(ecx), reg(eax)});
  w.put(ZYDIS_MNEMONIC_SHR, {reg(ecx), imm(kOverflowShift)});
  w.put(ZYDIS_MNEMONIC_AND, {reg(ecx), imm(1)});
  w.put(ZYDIS_MNEMONIC_ADD, {reg(ZYDIS_REGISTER_CL), imm(0x7F)});
  w.put(ZYDIS_MNEMONIC_MOV, {reg(ZYDIS_REGISTER_AH), reg(ZYDIS_REGISTER_AL)});
  w.put(ZYDIS_MNEMONIC_SAHF);
  for (int r = 0; r <= REG_EFL; ++r)
    if (const ZydisRegister kept = kept_in(r))
      w.put(ZYDIS_MNEMONIC_POP, {reg(kept)});
    else
      w.put(ZYDIS_MNEMONIC_LEA, {reg(rsp), mem(rsp, kSlot, 8)});
  w.put(ZYDIS_MNEMONIC_RET);
  const std::size_t set_df = w.label();
  w.put(ZYDIS_MNEMONIC_STD);
  w.jump(w.address(arithmetic), ZYDIS_BRANCH_WIDTH_32);
  const std::size_t full_path = w.label();
  w.put(ZYDIS_MNEMONIC_SUB, {reg(rsp), imm(area(v))});
  move_vectors(w, v, true);
  call(reinterpret_cast<const void *>(&patched_access));
  const ZydisEncoderOperand program_mxcsr = mem(rsp, mxcsr_at(v), kMxcsr),
                            model_mxcsr = mem(rsp, mxcsr_at(v) + kMxcsr, kMxcsr);
  w.put(ZYDIS_MNEMONIC_STMXCSR, {model_mxcsr});
  w.put(ZYDIS_MNEMONIC_MOV, {reg(eax), model_mxcsr});
  w.put(ZYDIS_MNEMONIC_CMP, {reg(eax), program_mxcsr});
  w.put(ZYDIS_MNEMONIC_JNZ, {imm(static_cast<std::int64_t>(at.reload_mxcsr))},
        ZYDIS_BRANCH_WIDTH_32);
  const std::size_t vectors_back = w.label();
  move_vectors(w, v, false);
  w.jump(w.address(restore), ZYDIS_BRANCH_WIDTH_32);
  const std::size_t reload_mxcsr = w.label();
  w.put(ZYDIS_MNEMONIC_LDMXCSR, {program_mxcsr});
  w.jump(w.address(vectors_back), ZYDIS_BRANCH_WIDTH_32);
  return {w.address(full_path), w.address(set_df), w.address(reload_mxcsr)};
}

// The model side of the trampoline: the access on the board when the
// address lies in a window, else on to the stub's copy of the instruction,
// which touches ordinary memory.
void patched_access(Saved *s) noexcept {
  const auto &t = *static_cast<const Target *>(stubs::target_of(s->back));
  const std::uintptr_t addr = effective_address(t.op.addr, s->gregs);
  windows::Window w;
  if (!windows::find(addr, w)) {
    s->back = stubs::copy_of(s->back);
    return;
  }
  s->gregs[REG_RIP] = static_cast<greg_t>(t.rip);
  emulate(t.op, s->gregs, addr, w);
}

// The state components the operating system has enabled (XCR0).
__attribute__((target("xsave"))) std::uint64_t enabled_state() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return 0x3;  // x87, SSE
  return _xgetbv(0);
}

const Vectors &this_machine() {
  constexpr std::uint64_t kAvxState = 0x4, kAvx512State = 0xE0;  // YMM upper halves; opmask, ZMM
  const std::uint64_t state = enabled_state();
  if (state & kAvx512State) {
    unsigned a, b, c, d;
    const bool bw = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX512BW);
    return bw ? kAvx512 : kAvx512f;
  }
  return state & kAvxState ? kAvx : kSse;
}

}  // namespace

std::uintptr_t body() {
  constexpr std::size_t kPage = 4096;
  void *m = real::mmap(nullptr, kPage, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return 0;
  const auto at = reinterpret_cast<std::uintptr_t>(m);
  std::uint8_t bytes[kPage];
  CodeWriter first(bytes, sizeof bytes, at);
  const Parts parts = write(first, this_machine(), {at, at, at});
  CodeWriter w(bytes, sizeof bytes, at);
  write(w, this_machine(), parts);
  if (!first.ok() || !w.ok() ||
      !code_write::write_unreached(at, bytes, w.label(), PROT_READ | PROT_EXEC)) {
    real::munmap(m, kPage);
    return 0;
  }
  return at;
}

}  // namespace zelt::sim::trampoline
