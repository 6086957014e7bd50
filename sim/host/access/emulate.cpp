/*
 * Carries out one memory access on the board model and leaves the saved registers as if the
 * instruction had run. Bounds, alignment and protection are checked first, and a failed check ends
 * the program with a message. A read is then tried on a path that opens no model session. Whatever
 * remains opens one, looks up the board and does a bus read, a bus write or both, recording each
 * in the trace.
 */
#include "host/access/emulate.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "host/access/patch.h"
#include "host/access/plain_read.h"
#include "host/access/registers.h"
#include "host/hosted_system.h"
#include "host/session.h"
#include "host/trace.h"

namespace zelt::sim {

void stop(std::uintptr_t rip, const char *what, const windows::Window &w, std::uintptr_t addr) {
  // The first thread to stop says why; the abort ends any other meanwhile.
  // Its buffers are off the stack, which may be a handler's small one.
  static std::atomic_flag stopping;
  if (stopping.test_and_set())
    for (;;) pause();
  static std::uint8_t own[15];
  static char text[256], msg[640];
  Op op;  // a patched site's own instruction, not the jump now there
  // When the site is patched, own receives its original bytes, and those are described instead of
  // what is in memory.
  const bool known = patch::saved(rip, op, own);
  decode::describe(rip, known ? own : reinterpret_cast<const std::uint8_t *>(rip), text,
                   sizeof text);
  const int n = std::snprintf(msg, sizeof msg,
                              "zelt-sim: %s: `%s` at 0x%lx, board %s, offset 0x%04lx\n", what, text,
                              static_cast<unsigned long>(rip), tracing::board_name(w.board).c_str(),
                              static_cast<unsigned long>(addr - w.base));
  // snprintf returns the length it wanted, not what fitted, so a cut message is written as 639
  // bytes.
  if (n > 0)
    (void)!::write(STDERR_FILENO, msg,
                   static_cast<std::size_t>(n) < sizeof msg ? n : sizeof msg - 1);
  std::abort();
}

void emulate(const Op &op, greg_t *g, std::uintptr_t addr, const windows::Window &w) {
  const auto rip = static_cast<std::uintptr_t>(g[REG_RIP]);
  const std::uintptr_t off = addr - w.base;
  const unsigned bytes = op.width / 8;
  // A 4-byte access 2 bytes before the end is refused here, although its first byte lies inside
  // the window.
  if (off + bytes > w.len) stop(rip, "access outside the board's window", w, addr);
  if (!aligned(off, op)) stop(rip, "unaligned access", w, addr);
  const bool writes = writes_board(op);
  if (writes && !(w.prot & PROT_WRITE))
    stop(rip, "store to a window mapped without write access", w, addr);
  // Arithmetic reads its memory operand even when it also writes it, so it can need both rights.
  if (op.kind != Kind::Store && !(w.prot & PROT_READ))
    stop(rip, "load from a window mapped without read access", w, addr);
  const auto o = static_cast<std::uint32_t>(off);
  // Moved on before the paths part, so each return leaves it done; stop() below still gets the old
  // address from rip.
  g[REG_RIP] = static_cast<greg_t>(rip + op.length);
  if (std::uint32_t v; !writes && plain::read(w.board, o, op.width, v)) {
    take_read(op, g, v);
    return;
  }

  // Lasts until the function returns, so the read and the write of an arithmetic instruction fall
  // within one session.
  ModelSession session;
  System *sys = current_system();
  Board *board = sys ? sys->board(w.board) : nullptr;
  if (!board) stop(rip, "access to a board that no longer exists", w, addr);
  // A plain mov of 0x11223344 reaches the board as 0x44332211, while movbe passes the value on
  // unswapped.
  const auto to_board = [&](std::uint32_t raw) {
    return static_cast<std::uint32_t>(
        low_bits(op.board_order ? raw : swap(raw, op.width), op.width));
  };
  if (op.kind == Kind::Store) {
    const std::uint32_t v = to_board(operand(g, op));
    tracing::record(w.board, o, op.width, Dir::Write, v);
    board->regs.bus_write(o, op.width, v);
    return;
  }
  const std::uint32_t v = board->regs.bus_read(o, op.width);
  tracing::record(w.board, o, op.width, Dir::Read, v);
  if (!writes) {
    take_read(op, g, v);
    return;
  }
  greg_t flags;
  // The sum is done in the program's byte order: adding 1 to a board word 0x01000000 computes 1 +
  // 1 and writes back 0x02000000.
  const std::uint32_t out =
      swap(compute(op.alu, op.width, swap(v, op.width), operand(g, op), flags), op.width);
  // Only the arithmetic flags are replaced; others, such as the direction flag, keep their value.
  g[REG_EFL] = (g[REG_EFL] & ~ARITH_FLAGS) | flags;
  tracing::record(w.board, o, op.width, Dir::Write, out);
  board->regs.bus_write(o, op.width, out);
}

}  // namespace zelt::sim
