// Patching: after the trap handler has emulated an access, the site of the
// instruction is rewritten, in the process's image of its object only, into
// a jump to a stub (host/stubs.h) that calls the board model directly, so
// the next access there costs no fault and no signal. A site is patched
// when the instruction is one the emulator performs from the registers
// alone and a safe jump exists: a jmp rel32 in place of an instruction of 5
// bytes or more, or a jmp rel8 into padding (host/padding.h) that holds
// the jmp rel32. Anything else keeps trapping. ZELT_SIM_PATCH=0 leaves
// every site as it is.
#ifndef ZELT_SIM_PATCH_H
#define ZELT_SIM_PATCH_H

#include <cstdint>

#include "host/access/decode.h"

namespace zelt::sim::patch {

// At the trap handler's install: reads ZELT_SIM_PATCH and prepares.
void install();
// The instruction a known site (trapping, being patched or patched) was
// made from, and its bytes (op.length of them), while the code at rip is still the site's: its
// own bytes, its patch or a rewrite between the two. A thread that faulted
// on the instruction while another patched it is served from this, never
// from what the patcher wrote. Lock-free.
bool saved(std::uintptr_t rip, Op &op, std::uint8_t *bytes = nullptr);
// The trap handler emulated op at rip: patch its site if it can.
void site(std::uintptr_t rip, const Op &op);
// After dlclose: the sites of objects no longer loaded are forgotten.
void forget_unloaded();

// For benchmarks and tests. Turning patching off gives every patched site
// its own bytes back; on again, each is patched at its next trap. Returns
// whether it was on.
__attribute__((visibility("default"))) bool set_enabled(bool on);
enum class Status { Unknown, Trapping, Patched, Unpatched };
__attribute__((visibility("default"))) Status status(const void *rip);

}  // namespace zelt::sim::patch

#endif
