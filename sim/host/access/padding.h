// Dead padding for the hop of an instruction too short for a rel32 jump:
// the site gets a 2-byte jmp rel8 into padding within reach, which holds
// the 5-byte jmp to the stub. Padding here is what compilers put between
// an unconditional jump or return and the next aligned code: nop and int3
// bytes up to a 16-byte boundary, never a branch target. It is found by
// decoding forward from a known instruction boundary (the start of the
// earliest function within reach, where the dynamic symbols name it, else
// the site), and no direct branch seen on the way may land in it. A hop
// takes the first bytes of a run and turns the rest into int3, so that the
// rest is again padding after a jump and no byte is given out twice.
#ifndef ZELT_SIM_PADDING_H
#define ZELT_SIM_PADDING_H

#include <cstdint>

#include "host/access/code_write.h"

namespace zelt::sim::padding {

constexpr std::uintptr_t kSlot = code_write::kJump32;
constexpr std::uintptr_t kMaxRun = 256;  // from a slot to the end of its run

// A slot of kSlot padding bytes at `at` that a jmp rel8 at the site can
// reach, and the end of its run; at is 0 if there is none. Decodes no
// further than `end`.
struct Slot {
  std::uintptr_t at, run_end;
};
Slot find(std::uintptr_t site, std::uintptr_t end);

}  // namespace zelt::sim::padding

#endif
