// Stubs: for each patched site, a few bytes of code within a rel32 jump of
// it, where the site's jump lands. A stub steps below the red zone, calls
// the trampoline and then jumps back after the site's instruction; or, when
// the access went to ordinary memory, runs its copy of the instruction
// first. Its first two words point to the site's target and the
// trampoline.
#ifndef ZELT_SIM_STUBS_H
#define ZELT_SIM_STUBS_H

#include <cstddef>
#include <cstdint>

namespace zelt::sim::stubs {

// Where a jump to the stub at `stub` goes: past its two words.
constexpr std::size_t kEntry = 16;

// A stub for the instruction at rip (its len bytes as they are there), 0
// when no memory within reach could be had.
std::uintptr_t create(std::uintptr_t rip, std::size_t len, const void *target, std::uintptr_t body);
// The stub's site is gone (its object was unloaded).
void release(std::uintptr_t stub);

// From the return address of a stub's call: its target, and its copy.
const void *target_of(std::uintptr_t back);
std::uintptr_t copy_of(std::uintptr_t back);

}  // namespace zelt::sim::stubs

#endif
