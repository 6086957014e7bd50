// The trampoline a patched site jumps to (through its stub, host/access/stubs.h).
// It saves what the board model may change: the general registers, the
// flags, the vector registers as wide as this machine has them (the C
// library's string functions use the widest: AVX upper halves, AVX-512 and
// its mask registers) and MXCSR, below the interrupted code's red zone on a
// stack aligned for the call; then it calls the model with the saved
// registers in ucontext's layout, restores everything and returns to the
// stub, which goes on after the instruction or runs its copy of it. It is
// written once, for this machine, when patching starts.
#ifndef ZELT_SIM_TRAMPOLINE_H
#define ZELT_SIM_TRAMPOLINE_H

#include <sys/ucontext.h>

#include <cstdint>

#include "host/access/decode.h"

namespace zelt::sim::trampoline {

// What the trampoline needs of a patched site; the stub points to it.
struct Target {
  std::uintptr_t rip;
  Op op;
};

// The thread's general registers as the trampoline saves them and the
// model reads them: ucontext's layout (REG_RSP the stack pointer of the
// interrupted code, REG_RIP the model's to set), then the return address
// where the stub's call pushed it, which the model may point at the stub's
// copy of the instruction.
struct Saved {
  greg_t gregs[REG_EFL + 1];
  std::uintptr_t back;
};

// The bytes below the stack pointer that code may use without moving it,
// which a stub steps over before its call.
constexpr std::int32_t kRedZone = 128;

// The trampoline that saves this machine's vector state; 0 when none could
// be written.
std::uintptr_t body();

}  // namespace zelt::sim::trampoline

#endif
