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

// A stub's first words.
struct Header {
  const void *target;
  std::uintptr_t trampoline;
};
static_assert(sizeof(Header) == kEntry);

// Where the writer put back and copy: the same in every stub (create
// checks), so that the model side finds a stub's header and copy from the
// return address of its call alone. Set by the first stub, before any runs.
struct Layout {
  std::size_t back, copy;
  bool operator==(const Layout &) const = default;
};
extern Layout layout;

// From the return address of a stub's call: its target, and its copy
// (inlined: the lean read runs them with the general registers alone).
[[gnu::always_inline]] inline const void *target_of(std::uintptr_t back) {
  return reinterpret_cast<const Header *>(back - layout.back)->target;
}
[[gnu::always_inline]] inline std::uintptr_t copy_of(std::uintptr_t back) {
  return back - layout.back + layout.copy;
}

}  // namespace zelt::sim::stubs

#endif
