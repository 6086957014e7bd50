// The program's registers as an emulated access reads and sets them
// (ucontext's layout), and the flags its arithmetic leaves. All of it is
// inlined where it is used: the lean read (host/access/lean_read.h) runs it
// with the general registers alone.
#ifndef ZELT_SIM_REGISTERS_H
#define ZELT_SIM_REGISTERS_H

#include <sys/ucontext.h>

#include <cstdint>

#include "host/access/decode.h"

namespace zelt::sim {

// A value of width bits between the CPU's byte order and the board's.
[[gnu::always_inline]] inline std::uint32_t swap(std::uint32_t v, unsigned width) {
  return width == 32   ? __builtin_bswap32(v)
         : width == 16 ? __builtin_bswap16(static_cast<std::uint16_t>(v))
                       : v;
}

[[gnu::always_inline]] inline std::uint64_t low_bits(std::uint64_t v, unsigned width) {
  return width == 64 ? v : v & ((std::uint64_t{1} << width) - 1);
}

[[gnu::always_inline]] inline std::uint64_t read_reg(const greg_t *g, const Op &op) {
  const auto r = static_cast<std::uint64_t>(g[op.reg]);
  return op.high8 ? (r >> 8) & 0xFF : low_bits(r, op.reg_width);
}

[[gnu::always_inline]] inline void write_reg(greg_t *g, const Op &op, std::uint64_t v) {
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

// The value the instruction's other operand (a register or an immediate)
// supplies, in the CPU's order.
[[gnu::always_inline]] inline std::uint32_t operand(const greg_t *g, const Op &op) {
  return static_cast<std::uint32_t>(low_bits(op.reg < 0 ? op.imm : read_reg(g, op), op.width));
}

// The arithmetic flags, as the CPU sets them for a op b at this width.
constexpr greg_t CF = 0x1, PF = 0x4, AF = 0x10, ZF = 0x40, SF = 0x80, OF = 0x800;
constexpr greg_t ARITH_FLAGS = CF | PF | AF | ZF | SF | OF;

[[gnu::always_inline]] inline std::uint32_t compute(AluOp op, unsigned width, std::uint32_t a,
                                                    std::uint32_t b, greg_t &flags) {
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
  if (!__builtin_parity(static_cast<unsigned>(r & 0xFF))) flags |= PF;
  return static_cast<std::uint32_t>(r);
}

// Whether an access of the instruction at offset off is aligned to its
// width (a power of two: no division, which costs as much as the rest of
// a lean read).
[[gnu::always_inline]] inline bool aligned(std::uintptr_t off, const Op &op) {
  return (off & (op.width / 8u - 1)) == 0;
}

// Whether the instruction changes the board (a store, or arithmetic that
// writes its result to memory).
[[gnu::always_inline]] inline bool writes_board(const Op &op) {
  return op.kind == Kind::Store ||
         (op.kind == Kind::Alu && op.mem_dest && op.alu != AluOp::Cmp && op.alu != AluOp::Test);
}

// What a read of the board (v, in the board's order) gives an instruction
// that does not write the board: its destination register, or the flags of
// arithmetic, or both.
[[gnu::always_inline]] inline void take_read(const Op &op, greg_t *g, std::uint32_t v) {
  if (op.kind == Kind::Alu) {
    const std::uint32_t mem = swap(v, op.width), other = operand(g, op);
    greg_t flags;
    const std::uint32_t r = op.mem_dest ? compute(op.alu, op.width, mem, other, flags)
                                        : compute(op.alu, op.width, other, mem, flags);
    g[REG_EFL] = (g[REG_EFL] & ~ARITH_FLAGS) | flags;
    if (!op.mem_dest && op.alu != AluOp::Cmp && op.alu != AluOp::Test) write_reg(g, op, r);
    return;
  }
  std::uint64_t raw = op.board_order ? v : swap(v, op.width);
  if (op.kind == Kind::LoadSigned) {
    const unsigned shift = 64 - op.width;
    raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(raw << shift) >> shift);
  }
  write_reg(g, op, raw);
}

// The address of the instruction's memory operand.
[[gnu::always_inline]] inline std::uintptr_t effective_address(const Address &a, const greg_t *g) {
  auto ea = static_cast<std::uintptr_t>(a.disp);
  if (a.base >= 0) ea += static_cast<std::uintptr_t>(g[a.base]);
  if (a.index >= 0) ea += static_cast<std::uintptr_t>(g[a.index]) * a.scale;
  return ea;
}

}  // namespace zelt::sim

#endif
