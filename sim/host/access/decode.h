// The board accesses the simulator performs for the program: an instruction
// decoded (Zydis) into what it loads, stores or computes, and where its
// memory operand lies.
#ifndef ZELT_SIM_DECODE_H
#define ZELT_SIM_DECODE_H

#include <cstddef>
#include <cstdint>

namespace zelt::sim {

enum class Kind : std::uint8_t { Load, LoadSigned, Store, Alu };
enum class AluOp : std::uint8_t { Add, Sub, And, Or, Xor, Cmp, Test };

// The memory operand: base + index * scale + disp, registers as indices in
// the saved registers (ucontext's REG_*), -1 for none.
struct Address {
  std::int8_t base;
  std::int8_t index;
  std::uint8_t scale;
  std::int64_t disp;
};

// One decoded, emulable instruction.
struct Op {
  Kind kind;
  AluOp alu;
  std::uint8_t length;
  std::uint8_t width;      // bits of the memory access
  std::uint8_t reg_width;  // bits of the register operand
  std::int8_t reg;         // its index in the saved registers, -1 for an immediate
  bool high8;              // AH, BH, CH or DH
  bool board_order;        // movbe: the register holds the board's byte order
  bool mem_dest;           // arithmetic: the memory operand is the destination
  bool patchable;          // addr alone gives the address, and a copy runs the same anywhere
  std::uint32_t imm;
  Address addr;
};

namespace decode {

void init();
// Fills op from the instruction at rip; false (and why) when it is not one
// of the loads, stores and arithmetic forms emulated. One caller at a time.
bool at(std::uintptr_t rip, Op &op, const char *&why);
// The instruction at rip, whose bytes are at code (there, or a copy of 15
// bytes), in Intel syntax, for messages ("?" if none). One caller at a time.
void describe(std::uintptr_t rip, const std::uint8_t *code, char *text, std::size_t size);
// The length of the instruction at rip, 0 if it cannot be decoded; what it
// does, for finding padding: a nop or int3, an unconditional jump or return,
// and the target of a direct branch (0 if none). One caller at a time.
struct Shape {
  std::uint8_t length;
  bool filler;
  bool ends_flow;
  std::uintptr_t target;
};
Shape shape(std::uintptr_t rip, std::size_t available);

}  // namespace decode

}  // namespace zelt::sim

#endif
