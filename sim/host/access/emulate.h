// One board access of the program, performed on the board model: the
// trapped access and the patched site both come here.
#ifndef ZELT_SIM_EMULATE_H
#define ZELT_SIM_EMULATE_H

#include <sys/ucontext.h>

#include <cstdint>

#include "host/access/decode.h"
#include "host/window.h"

namespace zelt::sim {

// Performs op's access at addr, which lies in (or just past) window w, with
// the program's registers g (ucontext's layout, g[REG_RIP] at the
// instruction) as the CPU would: a load sets its register, arithmetic sets
// the flags, and g[REG_RIP] moves past the instruction. An access the board
// cannot take stops the program with a message.
void emulate(const Op &op, greg_t *g, std::uintptr_t addr, const windows::Window &w);

// Stops the program: "zelt-sim: what: `instruction` at rip, board, offset".
[[noreturn]] void stop(std::uintptr_t rip, const char *what, const windows::Window &w,
                       std::uintptr_t addr);

}  // namespace zelt::sim

#endif
