#include "host/access/emulate.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "host/access/patch.h"
#include "host/hosted_system.h"
#include "host/session.h"
#include "host/trace.h"

namespace zelt::sim {

namespace {

std::uint32_t swap(std::uint32_t v, unsigned width) {
  return width == 32   ? __builtin_bswap32(v)
         : width == 16 ? __builtin_bswap16(static_cast<std::uint16_t>(v))
                       : v;
}

std::uint64_t low_bits(std::uint64_t v, unsigned width) {
  return width == 64 ? v : v & ((std::uint64_t{1} << width) - 1);
}

std::uint64_t read_reg(const greg_t *g, const Op &op) {
  const auto r = static_cast<std::uint64_t>(g[op.reg]);
  return op.high8 ? (r >> 8) & 0xFF : low_bits(r, op.reg_width);
}

void write_reg(greg_t *g, const Op &op, std::uint64_t v) {
  auto r = static_cast<std::uint64_t>(g[op.reg]);
  switch (op.reg_width) {
    case 8:
      r = op.high8 ? (r & ~std::uint64_t{0xFF00}) | (v & 0xFF) << 8
                   : (r & ~std::uint64_t{0xFF}) | (v & 0xFF);
      break;
    case 16: r = (r & ~std::uint64_t{0xFFFF}) | (v & 0xFFFF); break;
    case 32: r = v & 0xFFFFFFFF; break;  // writing a 32-bit register clears the upper half
    default: r = v; break;
  }
  g[op.reg] = static_cast<greg_t>(r);
}

// The arithmetic flags, as the CPU sets them for a op b at this width.
constexpr greg_t CF = 0x1, PF = 0x4, AF = 0x10, ZF = 0x40, SF = 0x80, OF = 0x800;
constexpr greg_t ARITH_FLAGS = CF | PF | AF | ZF | SF | OF;

std::uint32_t compute(AluOp op, unsigned width, std::uint32_t a, std::uint32_t b, greg_t &flags) {
  const std::uint64_t mask = low_bits(~std::uint64_t{0}, width),
                      sign = std::uint64_t{1} << (width - 1);
  std::uint64_t r = 0;
  flags = 0;
  switch (op) {
    case AluOp::Add:
      r = std::uint64_t{a} + b;
      if (r > mask) flags |= CF;
      if ((a ^ r) & (b ^ r) & sign) flags |= OF;
      break;
    case AluOp::Sub:
    case AluOp::Cmp:
      r = std::uint64_t{a} - b;
      if (a < b) flags |= CF;
      if ((a ^ b) & (a ^ r) & sign) flags |= OF;
      break;
    case AluOp::And:
    case AluOp::Test: r = a & b; break;
    case AluOp::Or: r = a | b; break;
    case AluOp::Xor: r = a ^ b; break;
  }
  if (op == AluOp::Add || op == AluOp::Sub || op == AluOp::Cmp) flags |= (a ^ b ^ r) & AF;
  r &= mask;
  if (r == 0) flags |= ZF;
  if (r & sign) flags |= SF;
  if (!(__builtin_popcount(static_cast<unsigned>(r & 0xFF)) & 1)) flags |= PF;
  return static_cast<std::uint32_t>(r);
}

}  // namespace

void stop(std::uintptr_t rip, const char *what, const windows::Window &w, std::uintptr_t addr) {
  // The first thread to stop says why; the abort ends any other meanwhile.
  // Its buffers are off the stack, which may be a handler's small one.
  static std::atomic_flag stopping;
  if (stopping.test_and_set())
    for (;;) pause();
  static std::uint8_t own[15];
  static char text[256], msg[640];
  Op op;  // a patched site's own instruction, not the jump now there
  const bool known = patch::saved(rip, op, own);
  decode::describe(rip, known ? own : reinterpret_cast<const std::uint8_t *>(rip), text,
                   sizeof text);
  const int n = std::snprintf(msg, sizeof msg,
                              "zelt-sim: %s: `%s` at 0x%lx, board %s, offset 0x%04lx\n", what, text,
                              static_cast<unsigned long>(rip), tracing::board_name(w.board).c_str(),
                              static_cast<unsigned long>(addr - w.base));
  if (n > 0)
    (void)!::write(STDERR_FILENO, msg,
                   static_cast<std::size_t>(n) < sizeof msg ? n : sizeof msg - 1);
  std::abort();
}

void emulate(const Op &op, greg_t *g, std::uintptr_t addr, const windows::Window &w) {
  const auto rip = static_cast<std::uintptr_t>(g[REG_RIP]);
  const std::uintptr_t off = addr - w.base;
  ModelSession session;
  const unsigned bytes = op.width / 8;
  if (off + bytes > w.len) stop(rip, "access outside the board's window", w, addr);
  if (off % bytes != 0) stop(rip, "unaligned access", w, addr);
  const bool writes = op.kind == Kind::Store || (op.kind == Kind::Alu && op.mem_dest &&
                                                 op.alu != AluOp::Cmp && op.alu != AluOp::Test);
  if (writes && !(w.prot & PROT_WRITE))
    stop(rip, "store to a window mapped without write access", w, addr);
  if (op.kind != Kind::Store && !(w.prot & PROT_READ))
    stop(rip, "load from a window mapped without read access", w, addr);
  System *sys = current_system();
  Board *board = sys ? sys->board(w.board) : nullptr;
  if (!board) stop(rip, "access to a board that no longer exists", w, addr);

  const auto o = static_cast<std::uint32_t>(off);
  // The value the instruction's other operand supplies, in the CPU's order.
  const auto operand = [&] {
    return static_cast<std::uint32_t>(low_bits(op.reg < 0 ? op.imm : read_reg(g, op), op.width));
  };
  const auto to_board = [&](std::uint32_t raw) {
    return static_cast<std::uint32_t>(
        low_bits(op.board_order ? raw : swap(raw, op.width), op.width));
  };
  if (op.kind == Kind::Store) {
    const std::uint32_t v = to_board(operand());
    tracing::record(w.board, o, op.width, Dir::Write, v);
    board->regs.bus_write(o, op.width, v);
  } else if (op.kind == Kind::Alu) {
    const std::uint32_t v = board->regs.bus_read(o, op.width);
    tracing::record(w.board, o, op.width, Dir::Read, v);
    const std::uint32_t mem = swap(v, op.width);
    greg_t flags;
    const std::uint32_t r = op.mem_dest ? compute(op.alu, op.width, mem, operand(), flags)
                                        : compute(op.alu, op.width, operand(), mem, flags);
    g[REG_EFL] = (g[REG_EFL] & ~ARITH_FLAGS) | flags;
    if (op.alu != AluOp::Cmp && op.alu != AluOp::Test) {
      if (op.mem_dest) {
        const std::uint32_t out = swap(r, op.width);
        tracing::record(w.board, o, op.width, Dir::Write, out);
        board->regs.bus_write(o, op.width, out);
      } else {
        write_reg(g, op, r);
      }
    }
  } else {
    const std::uint32_t v = board->regs.bus_read(o, op.width);
    tracing::record(w.board, o, op.width, Dir::Read, v);
    std::uint64_t raw = op.board_order ? v : swap(v, op.width);
    if (op.kind == Kind::LoadSigned) {
      const unsigned shift = 64 - op.width;
      raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(raw << shift) >> shift);
    }
    write_reg(g, op, raw);
  }
  g[REG_RIP] = static_cast<greg_t>(rip + op.length);
}

}  // namespace zelt::sim
