/*
 * Turns instruction bytes into the simulator's own descriptions: a full one for emulating a board
 * access, a text for messages, and a short one of length and control flow. All three use one
 * decoder, and the text also uses the formatter, so init() has to run before them. Their large
 * Zydis results live in static storage, which is why each entry point takes one caller at a time.
 * Memory operands and registers are given as indices into the saved signal context, so that the
 * emulation can work on that directly.
 */
#include "host/access/decode.h"

#include <Zydis/Zydis.h>
#include <ucontext.h>

namespace zelt::sim::decode {

namespace {

ZydisDecoder decoder;
ZydisFormatter formatter;

// Parts of a register share the index of the whole: AL, AX and EAX all give REG_RAX. Registers
// outside the sixteen general-purpose ones, such as rip or a vector register, give -1.
int saved_register(ZydisRegister r) {
  switch (ZydisRegisterGetLargestEnclosing(ZYDIS_MACHINE_MODE_LONG_64, r)) {
    case ZYDIS_REGISTER_RAX: return REG_RAX;
    case ZYDIS_REGISTER_RBX: return REG_RBX;
    case ZYDIS_REGISTER_RCX: return REG_RCX;
    case ZYDIS_REGISTER_RDX: return REG_RDX;
    case ZYDIS_REGISTER_RSI: return REG_RSI;
    case ZYDIS_REGISTER_RDI: return REG_RDI;
    case ZYDIS_REGISTER_RBP: return REG_RBP;
    case ZYDIS_REGISTER_RSP: return REG_RSP;
    case ZYDIS_REGISTER_R8: return REG_R8;
    case ZYDIS_REGISTER_R9: return REG_R9;
    case ZYDIS_REGISTER_R10: return REG_R10;
    case ZYDIS_REGISTER_R11: return REG_R11;
    case ZYDIS_REGISTER_R12: return REG_R12;
    case ZYDIS_REGISTER_R13: return REG_R13;
    case ZYDIS_REGISTER_R14: return REG_R14;
    case ZYDIS_REGISTER_R15: return REG_R15;
    default: return -1;
  }
}

// Read no further than the page the instruction starts on, unless the
// instruction needs the bytes after it.
std::size_t first_read(std::uintptr_t rip) {
  // An address ending in 0xffa leaves 6 bytes on its page, so 6 are read at first instead of 15.
  const std::size_t to_page_end = 4096 - (rip & 4095);
  return to_page_end < ZYDIS_MAX_INSTRUCTION_LENGTH ? to_page_end : ZYDIS_MAX_INSTRUCTION_LENGTH;
}

bool decode_full(std::uintptr_t rip, const std::uint8_t *code, ZydisDecodedInstruction &in,
                 ZydisDecodedOperand *ops) {
  ZyanStatus st = ZydisDecoderDecodeFull(&decoder, code, first_read(rip), &in, ops);
  // Running out of data shows that the instruction itself goes on into the next page, so that page
  // may be read. Any other failure is final, and the next page, which may not be mapped, stays
  // untouched.
  if (st == ZYDIS_STATUS_NO_MORE_DATA)
    st = ZydisDecoderDecodeFull(&decoder, code, ZYDIS_MAX_INSTRUCTION_LENGTH, &in, ops);
  return ZYAN_SUCCESS(st);
}

// Zydis's view of one instruction, about 1 KiB: kept off the stack of the
// signal handler that decodes, which may be a small alternate stack.
struct Decoded {
  ZydisDecodedInstruction in;
  ZydisDecodedOperand ops[ZYDIS_MAX_OPERAND_COUNT];
};

bool arithmetic(ZydisMnemonic m, AluOp &op) {
  switch (m) {
    case ZYDIS_MNEMONIC_ADD: op = AluOp::Add; return true;
    case ZYDIS_MNEMONIC_SUB: op = AluOp::Sub; return true;
    case ZYDIS_MNEMONIC_AND: op = AluOp::And; return true;
    case ZYDIS_MNEMONIC_OR: op = AluOp::Or; return true;
    case ZYDIS_MNEMONIC_XOR: op = AluOp::Xor; return true;
    case ZYDIS_MNEMONIC_CMP: op = AluOp::Cmp; return true;
    case ZYDIS_MNEMONIC_TEST: op = AluOp::Test; return true;
    default: return false;
  }
}

// The memory operand in saved registers; false when the registers alone do
// not give the address (fs or gs, rip-relative, 32-bit addressing).
bool address_of(const ZydisDecodedInstruction &in, const ZydisDecodedOperand &mem, Address &a) {
  const ZydisRegister seg = mem.mem.segment;
  // The saved general-purpose registers do not hold the fs or gs base, and 32-bit addressing would
  // cut the sum to 32 bits. When this returns false, the contents of a must not be used.
  if (seg == ZYDIS_REGISTER_FS || seg == ZYDIS_REGISTER_GS || in.address_width != 64) return false;
  a.base = -1;
  a.index = -1;
  // The test is for below 0 because 0 is itself a valid index (REG_R8).
  if (mem.mem.base != ZYDIS_REGISTER_NONE && (a.base = saved_register(mem.mem.base)) < 0)
    return false;  // rip
  if (mem.mem.index != ZYDIS_REGISTER_NONE && (a.index = saved_register(mem.mem.index)) < 0)
    return false;
  a.scale = mem.mem.scale;
  a.disp = mem.mem.disp.value;
  return true;
}

}  // namespace

void init() {
  ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64);
  ZydisFormatterInit(&formatter, ZYDIS_FORMATTER_STYLE_INTEL);
  ZydisFormatterSetProperty(&formatter, ZYDIS_FORMATTER_PROP_FORCE_SIZE,
                            ZYAN_TRUE);  // name the width
}

// Each reason is put in why ahead of the tests it belongs to, so a plain return false already
// carries the right one. After success why still holds the last such text and means nothing. A
// refusal after op has been reset leaves it partly filled.
bool at(std::uintptr_t rip, Op &op, const char *&why) {
  static Decoded d;  // the callers serialise (the decode cache's lock)
  const ZydisDecodedInstruction &in = d.in;
  const ZydisDecodedOperand *ops = d.ops;
  why = "an instruction that cannot be decoded";
  if (!decode_full(rip, reinterpret_cast<const std::uint8_t *>(rip), d.in, d.ops)) return false;
  why = "only mov, movzx, movsx, movsxd, movbe, add, sub, and, or, xor, cmp and test are emulated";
  const ZydisMnemonic m = in.mnemonic;
  AluOp alu = AluOp::Add;
  // A locked form must be atomic, which a separate read and write is not. With is_alu false it
  // fails the mnemonic test below.
  const bool is_alu = arithmetic(m, alu) && !(in.attributes & ZYDIS_ATTRIB_HAS_LOCK);
  if (!is_alu && m != ZYDIS_MNEMONIC_MOV && m != ZYDIS_MNEMONIC_MOVZX &&
      m != ZYDIS_MNEMONIC_MOVSX && m != ZYDIS_MNEMONIC_MOVSXD && m != ZYDIS_MNEMONIC_MOVBE)
    return false;
  // Counts only the operands written in the assembly text; implicit ones such as the flags are
  // left out.
  if (in.operand_count_visible != 2) return false;
  // Means that memory is the first operand. That also holds for cmp and test, which write nothing
  // to it.
  const bool store = ops[0].type == ZYDIS_OPERAND_TYPE_MEMORY;
  const ZydisDecodedOperand &mem = ops[store ? 0 : 1];
  const ZydisDecodedOperand &other = ops[store ? 1 : 0];
  // Turns away forms without a memory operand, such as mov eax, ebx.
  if (mem.type != ZYDIS_OPERAND_TYPE_MEMORY) return false;
  why = "only 8-, 16- and 32-bit accesses are emulated";
  if (mem.size != 8 && mem.size != 16 && mem.size != 32) return false;
  op = {};
  op.length = in.length;
  op.width = static_cast<std::uint8_t>(mem.size);
  op.board_order = m == ZYDIS_MNEMONIC_MOVBE;
  op.alu = alu;
  op.mem_dest = store;
  op.reg = -1;
  // An address that the registers alone do not give still leaves the instruction emulable, only
  // not patchable.
  op.patchable = address_of(in, mem, op.addr);
  if (other.type == ZYDIS_OPERAND_TYPE_IMMEDIATE && (store || is_alu)) {
    op.kind = is_alu ? Kind::Alu : Kind::Store;
    // 32 bits are enough for the widths accepted above. A sign-extended -1 becomes 0xffffffff.
    op.imm = static_cast<std::uint32_t>(other.imm.value.u);
    return true;
  }
  why = "the register operand is not a general-purpose register";
  if (other.type != ZYDIS_OPERAND_TYPE_REGISTER) return false;
  op.reg = static_cast<std::int8_t>(saved_register(other.reg.value));
  if (op.reg < 0) return false;
  // Differs from the memory width in widening loads: movzx eax, byte ptr [rdi] has width 8 and
  // reg_width 32.
  op.reg_width = static_cast<std::uint8_t>(other.size);
  const ZydisRegister r = other.reg.value;
  // AH has the same saved index as AL, so this flag alone tells bits 8 to 15 from bits 0 to 7.
  op.high8 = r == ZYDIS_REGISTER_AH || r == ZYDIS_REGISTER_BH || r == ZYDIS_REGISTER_CH ||
             r == ZYDIS_REGISTER_DH;
  // mov, movzx and movbe loads all end up as Load; movbe is told apart by board_order.
  op.kind = is_alu                                                      ? Kind::Alu
            : store                                                     ? Kind::Store
            : (m == ZYDIS_MNEMONIC_MOVSX || m == ZYDIS_MNEMONIC_MOVSXD) ? Kind::LoadSigned
                                                                        : Kind::Load;
  if (op.reg == REG_RSP) op.patchable = false;  // the stack pointer is not restored from a save
  return true;
}

void describe(std::uintptr_t rip, const std::uint8_t *code, char *text, std::size_t size) {
  static Decoded d;  // one caller: the program stops
  if (size == 0) return;
  text[0] = '?';
  // Writes the terminator at index 1, or at index 0 when there is room for one byte only, which
  // leaves an empty text.
  text[size > 1] = '\0';
  // The page limit comes from rip even when code points to a copy; the second try in decode_full
  // then reads the rest of the copy.
  if (decode_full(rip, code, d.in, d.ops))
    ZydisFormatterFormatInstruction(&formatter, &d.in, d.ops, d.in.operand_count_visible, text,
                                    size, rip, nullptr);
}

Shape shape(std::uintptr_t rip, std::size_t available) {
  static ZydisDecodedInstruction in;  // off the stack; one caller (the patch lock)
  Shape s = {};
  // Never looks past the available bytes. A failure returns the zeroed Shape, whose length 0 tells
  // the caller.
  if (!ZYAN_SUCCESS(ZydisDecoderDecodeInstruction(
          &decoder, nullptr, reinterpret_cast<const void *>(rip), available, &in)))
    return s;
  s.length = in.length;
  const ZydisMnemonic m = in.mnemonic;
  s.filler = m == ZYDIS_MNEMONIC_NOP || m == ZYDIS_MNEMONIC_INT3;
  // Calls and conditional jumps do not count, since execution can go on after them.
  s.ends_flow = m == ZYDIS_MNEMONIC_RET || m == ZYDIS_MNEMONIC_JMP;
  // The displacement counts from the end of the instruction: a 2-byte jmp at 0x1000 with
  // displacement -2 targets 0x1000. Conditional jumps and direct calls get a target as well, while
  // an indirect jump keeps 0.
  if ((in.meta.branch_type == ZYDIS_BRANCH_TYPE_SHORT ||
       in.meta.branch_type == ZYDIS_BRANCH_TYPE_NEAR) &&
      (in.attributes & ZYDIS_ATTRIB_IS_RELATIVE) && in.raw.imm[0].is_relative)
    s.target = rip + in.length + static_cast<std::uintptr_t>(in.raw.imm[0].value.s);
  return s;
}

}  // namespace zelt::sim::decode
