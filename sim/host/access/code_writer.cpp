/*
 * Appends encoded instructions and raw data to a caller's buffer, and builds the Zydis operands
 * they take. Each append starts at the current offset and advances it only on success. After a
 * failure further appends do nothing, so a caller can emit a whole sequence and check once at the
 * end.
 */
#include "host/access/code_writer.h"

#include <cstring>

namespace zelt::sim {

void CodeWriter::put(ZydisMnemonic mnemonic, std::initializer_list<ZydisEncoderOperand> operands,
                     ZydisBranchWidth width) {
  if (!ok_ || operands.size() > ZYDIS_ENCODER_MAX_OPERANDS) {
    ok_ = false;
    return;
  }
  ZydisEncoderRequest req;
  // Zydis takes zero in the fields not set below as their default, and operand_count has to start
  // at 0.
  std::memset(&req, 0, sizeof req);
  req.machine_mode = ZYDIS_MACHINE_MODE_LONG_64;
  req.mnemonic = mnemonic;
  req.branch_width = width;
  for (const ZydisEncoderOperand &op : operands) req.operands[req.operand_count++] = op;
  // Goes in as the room left and comes back as the encoded length. A rel8 jump at 0x1000 to 0x1010
  // takes 2 bytes and gets displacement 0x0e.
  ZyanUSize len = size_ - used_;
  ok_ = ZYAN_SUCCESS(ZydisEncoderEncodeInstructionAbsolute(&req, buf_ + used_, &len, at_ + used_));
  if (ok_) used_ += len;
}

void CodeWriter::jump(std::uintptr_t to, ZydisBranchWidth width) {
  put(ZYDIS_MNEMONIC_JMP, {imm(static_cast<std::int64_t>(to))}, width);
}

void CodeWriter::data(const void *bytes, std::size_t n) {
  // The subtraction cannot wrap, since used_ never passes size_.
  ok_ = ok_ && n <= size_ - used_;
  if (!ok_) return;
  std::memcpy(buf_ + used_, bytes, n);
  used_ += n;
}

ZydisEncoderOperand reg(ZydisRegister r) {
  ZydisEncoderOperand op{};
  op.type = ZYDIS_OPERAND_TYPE_REGISTER;
  op.reg.value = r;
  return op;
}

ZydisEncoderOperand mem(ZydisRegister base, std::int64_t disp, std::uint16_t size) {
  ZydisEncoderOperand op{};
  op.type = ZYDIS_OPERAND_TYPE_MEMORY;
  op.mem.base = base;
  op.mem.displacement = disp;
  op.mem.size = size;
  return op;
}

ZydisEncoderOperand mem_at(std::uintptr_t address, std::uint16_t size) {
  // With rip as base the displacement carries the absolute address, which the encoder in put()
  // makes relative.
  return mem(ZYDIS_REGISTER_RIP, static_cast<std::int64_t>(address), size);
}

ZydisEncoderOperand imm(std::int64_t value) {
  ZydisEncoderOperand op{};
  op.type = ZYDIS_OPERAND_TYPE_IMMEDIATE;
  op.imm.s = value;
  return op;
}

}  // namespace zelt::sim
