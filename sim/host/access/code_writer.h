// Machine code written for the address it will run at: each instruction is
// encoded by Zydis from its mnemonic and operands, with branch targets and
// rip-relative operands given as absolute addresses, into a buffer that the
// caller then puts in place. Data (pointers, a copied instruction) goes in
// as it is. A position in the code is its offset, which the writer reports
// (a label); the first failure (an operand out of reach, no room left)
// sticks and ok() tells.
#ifndef ZELT_SIM_CODE_WRITER_H
#define ZELT_SIM_CODE_WRITER_H

#include <Zydis/Encoder.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace zelt::sim {

class CodeWriter {
 public:
  // Code for [at, at + size), written into buf.
  CodeWriter(std::uint8_t *buf, std::size_t size, std::uintptr_t at)
      : buf_(buf), size_(size), at_(at) {}

  // The next byte: its offset from the start, and its address when it runs.
  std::size_t label() const { return used_; }
  std::uintptr_t address(std::size_t label) const { return at_ + label; }
  bool ok() const { return ok_; }

  // One instruction; width forces a relative branch's displacement size.
  void put(ZydisMnemonic mnemonic, std::initializer_list<ZydisEncoderOperand> operands = {},
           ZydisBranchWidth width = ZYDIS_BRANCH_WIDTH_NONE);
  // A jmp to `to`, rel8 or rel32 as width says.
  void jump(std::uintptr_t to, ZydisBranchWidth width);
  void data(const void *bytes, std::size_t n);

 private:
  std::uint8_t *buf_;
  std::size_t size_, used_ = 0;
  std::uintptr_t at_;
  bool ok_ = true;
};

// Operands: a register; the size bytes at [base + disp]; the size bytes at
// an address, reached rip-relative; an immediate, which for a branch is the
// address it goes to.
ZydisEncoderOperand reg(ZydisRegister r);
ZydisEncoderOperand mem(ZydisRegister base, std::int64_t disp, std::uint16_t size);
ZydisEncoderOperand mem_at(std::uintptr_t address, std::uint16_t size);
ZydisEncoderOperand imm(std::int64_t value);

}  // namespace zelt::sim

#endif
