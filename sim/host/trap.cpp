/*
 * Turns a faulting load or store on a board window into one or two accesses on the simulated
 * board, then lets the program go on behind the instruction. The fault handler finds the window,
 * takes the model lock, gets the decoded instruction from the cache or the decoder, checks range,
 * alignment and rights, and only then touches the board, the trace and the saved registers. The
 * decode cache is filled and read under that lock. Values cross between the board's byte order and
 * the CPU's on the way, and what cannot be emulated ends in an abort with a message. install() has
 * to run first, since the handler relies on the decoder it sets up.
 */
#include "host/trap.h"

#include <Zydis/Zydis.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards/system.h"
#include "host/actions.h"
#include "host/lock.h"
#include "host/trace.h"
#include "host/window.h"

namespace zelt::sim::trap {

namespace {

enum class Kind : std::uint8_t { Load, LoadSigned, Store, Alu };
enum class AluOp : std::uint8_t { Add, Sub, And, Or, Xor, Cmp, Test };

// One decoded, emulable instruction.
struct Op {
  // Compared in full on a lookup, so two addresses that share a slot cost a new decode and cannot
  // take each other's instruction.
  std::uintptr_t rip;  // the cache tag; 0 for an empty slot
  Kind kind;
  AluOp alu;
  std::uint8_t length;
  std::uint8_t width;      // bits of the memory access
  std::uint8_t reg_width;  // bits of the register operand
  std::int8_t reg;         // its index in the saved registers, -1 for an immediate
  // Needed beside reg: AH and AL both map to the saved RAX, and both are 8 bits wide.
  bool high8;              // AH, BH, CH or DH
  bool board_order;        // movbe: the register holds the board's byte order
  // Also set for cmp and test with memory as first operand, which write nothing back; on_fault
  // excludes them by alu.
  bool mem_dest;           // arithmetic: the memory operand is the destination
  std::uint32_t imm;
};

constexpr std::size_t kCacheSlots = 4096;
Op cache[kCacheSlots];

ZydisDecoder decoder;
ZydisFormatter formatter;
bool installed = false;

// Goes by the enclosing 64-bit register, so AL, AX, EAX and RAX give one index; the caller keeps
// the operand's size and the high-byte case apart. Registers outside the sixteen, such as segment
// or vector ones, give -1, which decode() refuses.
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

// With rip ending in 0xFFD only 3 bytes are left on the page, so the first try gets 3. A longer
// instruction reports that it lacks data and is tried again at full length; its next page must be
// readable, as the CPU has just fetched from it.
bool decode_at(std::uintptr_t rip, ZydisDecodedInstruction &in, ZydisDecodedOperand *ops) {
  // Read no further than the page the instruction starts on, unless the
  // instruction needs the bytes after it.
  const std::size_t to_page_end = 4096 - (rip & 4095);
  const std::size_t first =
      to_page_end < ZYDIS_MAX_INSTRUCTION_LENGTH ? to_page_end : ZYDIS_MAX_INSTRUCTION_LENGTH;
  const void *code = reinterpret_cast<const void *>(rip);
  ZyanStatus st = ZydisDecoderDecodeFull(&decoder, code, first, &in, ops);
  if (st == ZYDIS_STATUS_NO_MORE_DATA)
    st = ZydisDecoderDecodeFull(&decoder, code, ZYDIS_MAX_INSTRUCTION_LENGTH, &in, ops);
  return ZYAN_SUCCESS(st);
}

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

// Fills op from the instruction at rip; false (and why) when it is not one
// of the loads, stores and arithmetic forms emulated.
bool decode(std::uintptr_t rip, Op &op, const char *&why) {
  ZydisDecodedInstruction in;
  ZydisDecodedOperand ops[ZYDIS_MAX_OPERAND_COUNT];
  why = "an instruction that cannot be decoded";
  if (!decode_at(rip, in, ops)) return false;
  why = "only mov, movzx, movsx, movsxd, movbe, add, sub, and, or, xor, cmp and test are emulated";
  const ZydisMnemonic m = in.mnemonic;
  AluOp alu = AluOp::Add;
  // Arithmetic with a lock prefix does not count as arithmetic here, so the next test refuses it.
  const bool is_alu = arithmetic(m, alu) && !(in.attributes & ZYDIS_ATTRIB_HAS_LOCK);
  if (!is_alu && m != ZYDIS_MNEMONIC_MOV && m != ZYDIS_MNEMONIC_MOVZX &&
      m != ZYDIS_MNEMONIC_MOVSX && m != ZYDIS_MNEMONIC_MOVSXD && m != ZYDIS_MNEMONIC_MOVBE)
    return false;
  // Visible operands only: the flags that arithmetic changes are a hidden operand and would spoil
  // the count.
  if (in.operand_count_visible != 2) return false;
  const bool store = ops[0].type == ZYDIS_OPERAND_TYPE_MEMORY;
  const ZydisDecodedOperand &mem = ops[store ? 0 : 1];
  const ZydisDecodedOperand &other = ops[store ? 1 : 0];
  if (mem.type != ZYDIS_OPERAND_TYPE_MEMORY) return false;
  why = "only 8-, 16- and 32-bit accesses are emulated";
  if (mem.size != 8 && mem.size != 16 && mem.size != 32) return false;
  op = {};
  op.rip = rip;
  op.length = in.length;
  op.width = static_cast<std::uint8_t>(mem.size);
  op.board_order = m == ZYDIS_MNEMONIC_MOVBE;
  op.alu = alu;
  op.mem_dest = store;
  op.reg = -1;
  if (other.type == ZYDIS_OPERAND_TYPE_IMMEDIATE && (store || is_alu)) {
    op.kind = is_alu ? Kind::Alu : Kind::Store;
    // The cut to 32 bits keeps a sign-extended immediate right: -16 becomes 0xFFFFFFF0, and
    // on_fault trims it further to the access width.
    op.imm = static_cast<std::uint32_t>(other.imm.value.u);
    return true;
  }
  why = "the register operand is not a general-purpose register";
  if (other.type != ZYDIS_OPERAND_TYPE_REGISTER) return false;
  op.reg = static_cast<std::int8_t>(saved_register(other.reg.value));
  if (op.reg < 0) return false;
  op.reg_width = static_cast<std::uint8_t>(other.size);
  const ZydisRegister r = other.reg.value;
  op.high8 = r == ZYDIS_REGISTER_AH || r == ZYDIS_REGISTER_BH || r == ZYDIS_REGISTER_CH ||
             r == ZYDIS_REGISTER_DH;
  op.kind = is_alu                                                      ? Kind::Alu
            : store                                                     ? Kind::Store
            : (m == ZYDIS_MNEMONIC_MOVSX || m == ZYDIS_MNEMONIC_MOVSXD) ? Kind::LoadSigned
                                                                        : Kind::Load;
  return true;
}

std::uint32_t swap(std::uint32_t v, unsigned width) {
  return width == 32   ? __builtin_bswap32(v)
         : width == 16 ? __builtin_bswap16(static_cast<std::uint16_t>(v))
                       : v;
}

// Width 64 is handled apart because shifting a 64-bit value by 64 is undefined.
std::uint64_t low_bits(std::uint64_t v, unsigned width) {
  return width == 64 ? v : v & ((std::uint64_t{1} << width) - 1);
}

std::uint64_t read_reg(const greg_t *g, const Op &op) {
  const auto r = static_cast<std::uint64_t>(g[op.reg]);
  return op.high8 ? (r >> 8) & 0xFF : low_bits(r, op.reg_width);
}

// Follows the CPU's rules for partial registers: 8- and 16-bit writes keep the other bits. Writing
// 0xAB to AH with 0x11223344 in the register gives 0x1122AB44.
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

// a and b must have no bits above width, or the carry tests go wrong. At 8 bits, 0x7F + 0x01 gives
// 0x80: no carry, but overflow, sign and auxiliary carry are set.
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
      // The 64-bit difference wraps when a < b; the mask below brings it back to the width, so 0 -
      // 1 at 8 bits gives 0xFF with CF set.
      r = std::uint64_t{a} - b;
      if (a < b) flags |= CF;
      if ((a ^ b) & (a ^ r) & sign) flags |= OF;
      break;
    case AluOp::And:
    case AluOp::Test: r = a & b; break;
    case AluOp::Or: r = a | b; break;
    case AluOp::Xor: r = a ^ b; break;
  }
  // Bit 4 of a ^ b ^ r is the carry or borrow into that bit. The logical operations leave AF, CF
  // and OF clear.
  if (op == AluOp::Add || op == AluOp::Sub || op == AluOp::Cmp) flags |= (a ^ b ^ r) & AF;
  r &= mask;
  if (r == 0) flags |= ZF;
  if (r & sign) flags |= SF;
  // Parity looks at the low byte whatever the width, and is set for an even number of ones.
  if (!(__builtin_popcount(static_cast<unsigned>(r & 0xFF)) & 1)) flags |= PF;
  return static_cast<std::uint32_t>(r);
}

// Formats into stack buffers and writes straight to the descriptor, not through stdio. If the
// instruction cannot be decoded again, the message shows "?" in its place.
[[noreturn]] void stop(std::uintptr_t rip, const char *what, const windows::Window &w,
                       std::uintptr_t addr) {
  char text[256] = "?";
  ZydisDecodedInstruction in;
  ZydisDecodedOperand ops[ZYDIS_MAX_OPERAND_COUNT];
  if (decode_at(rip, in, ops))
    ZydisFormatterFormatInstruction(&formatter, &in, ops, in.operand_count_visible, text,
                                    sizeof text, rip, nullptr);
  char msg[640];
  const int n = std::snprintf(msg, sizeof msg,
                              "zelt-sim: %s: `%s` at 0x%lx, board %s, offset 0x%04lx\n", what, text,
                              static_cast<unsigned long>(rip), tracing::board_name(w.board).c_str(),
                              static_cast<unsigned long>(addr - w.base));
  if (n > 0)
    (void)!::write(STDERR_FILENO, msg,
                   static_cast<std::size_t>(n) < sizeof msg ? n : sizeof msg - 1);
  std::abort();
}

void on_fault(int sig, siginfo_t *si, void *ctx) {
  const auto addr = reinterpret_cast<std::uintptr_t>(si->si_addr);
  windows::Window w;
  // Looked up before the model lock is taken, so a fault that has nothing to do with a board is
  // passed on without it.
  if (!windows::find(addr, w)) {
    actions::pass_on(sig, si, ctx);
    return;
  }
  greg_t *g = static_cast<ucontext_t *>(ctx)->uc_mcontext.gregs;
  const auto rip = static_cast<std::uintptr_t>(g[REG_RIP]);
  const std::uintptr_t off = addr - w.base;

  // Held to the end of the handler: it covers the cache, tracing::record(), which requires it, and
  // both halves of a read-modify-write, so no other holder comes between them.
  ModelLock lock;
  // Mixes the page number into the page offset: 0x401234 gives 0x234 ^ 0x401 = slot 0x635, so
  // equal offsets in different pages tend to spread out.
  Op &slot = cache[(rip ^ (rip >> 12)) & (kCacheSlots - 1)];
  if (slot.rip != rip) {
    const char *why;
    Op op;
    if (!decode(rip, op, why)) stop(rip, why, w, addr);
    // Stored only after a full decode, so a slot does not hold a half-filled entry.
    slot = op;
  }
  const Op op = slot;
  const unsigned bytes = op.width / 8;
  // The whole access must fit: 4 bytes at offset 0xFFE of a 0x1000-byte window end at 0x1002 and
  // stop the program.
  if (off + bytes > w.len) stop(rip, "access outside the board's window", w, addr);
  if (off % bytes != 0) stop(rip, "unaligned access", w, addr);
  const bool writes = op.kind == Kind::Store || (op.kind == Kind::Alu && op.mem_dest &&
                                                 op.alu != AluOp::Cmp && op.alu != AluOp::Test);
  if (writes && !(w.prot & PROT_WRITE))
    stop(rip, "store to a window mapped without write access", w, addr);
  // Arithmetic reads memory even when it is the destination, so it needs read access as well as
  // the write access checked above.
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
  // A plain mov of 0x12345678 puts its low byte first in memory, which the board takes as
  // 0x78563412; movbe has already swapped, so its register value goes through unchanged.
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
    // Operand order matters for sub and cmp: the instruction's first operand is the one subtracted
    // from, be it memory or register.
    const std::uint32_t r = op.mem_dest ? compute(op.alu, op.width, mem, operand(), flags)
                                        : compute(op.alu, op.width, operand(), mem, flags);
    // Replaces the arithmetic flags alone; the others, such as the direction flag, stay as the
    // program had them.
    g[REG_EFL] = (g[REG_EFL] & ~ARITH_FLAGS) | flags;
    if (op.alu != AluOp::Cmp && op.alu != AluOp::Test) {
      if (op.mem_dest) {
        // Back to the board's order: a register reading 0x00000001 is 0x01000000 to the CPU, and
        // is swapped again after the operation.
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
      // Moves the value's sign bit to bit 63 and shifts back arithmetically: 16-bit 0xFF80 becomes
      // 0xFFFFFFFFFFFFFF80, which write_reg() cuts to the destination's size.
      const unsigned shift = 64 - op.width;
      raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(raw << shift) >> shift);
    }
    write_reg(g, op, raw);
  }
  // The saved registers are restored on return; without this step the same instruction would fault
  // and reach the board again.
  g[REG_RIP] = static_cast<greg_t>(rip + op.length);
}

}  // namespace

// The decoder and formatter are made ready before the handler is installed, because a fault may
// use them from then on. Later calls do nothing.
void install() {
  if (installed) return;
  ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64);
  ZydisFormatterInit(&formatter, ZYDIS_FORMATTER_STYLE_INTEL);
  ZydisFormatterSetProperty(&formatter, ZYDIS_FORMATTER_PROP_FORCE_SIZE,
                            ZYAN_TRUE);  // name the width
  actions::own(SIGSEGV, on_fault);
  installed = true;
}

}  // namespace zelt::sim::trap
