// A stub as the code writer lays it out, read back with Zydis's decoder:
// the steps it was meant to have, and the header and copy that the model
// side finds from the return address of its call. No boards.
#include <Zydis/Zydis.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/access/code_write.h"
#include "host/access/code_writer.h"
#include "host/access/stubs.h"

namespace {

namespace code_write = zelt::sim::code_write;
namespace stubs = zelt::sim::stubs;
using zelt::sim::CodeWriter;
using zelt::sim::imm;
using zelt::sim::mem;
using zelt::sim::reg;

// One instruction at `at` as Zydis decodes it, with the address that its
// branch or rip-relative operand names (0 if none).
struct Decoded {
  std::string text;
  std::uintptr_t next, names;
};

Decoded decode(std::uintptr_t at) {
  ZydisDisassembledInstruction d;
  if (!ZYAN_SUCCESS(ZydisDisassembleIntel(ZYDIS_MACHINE_MODE_LONG_64, at,
                                          reinterpret_cast<const void *>(at),
                                          ZYDIS_MAX_INSTRUCTION_LENGTH, &d)))
    return {"(undecodable)", at, 0};
  ZyanU64 names = 0;
  for (int i = 0; i < d.info.operand_count_visible; ++i) {
    const ZydisDecodedOperand &op = d.operands[i];
    if ((op.type == ZYDIS_OPERAND_TYPE_IMMEDIATE && op.imm.is_relative) ||
        (op.type == ZYDIS_OPERAND_TYPE_MEMORY && op.mem.base == ZYDIS_REGISTER_RIP))
      ZydisCalcAbsoluteAddress(&d.info, &op, at, &names);
  }
  return {d.text, at + d.info.length, names};
}

struct Site {
  const char *what;
  ZydisMnemonic mnemonic;
  ZydisEncoderOperand to, from;
};

TEST(Stub, DecodesToItsStepsAndTheModelSideFindsItsTargetAndCopy) {
  const Site sites[] = {
      {"2 bytes", ZYDIS_MNEMONIC_MOV, reg(ZYDIS_REGISTER_EAX), mem(ZYDIS_REGISTER_RDI, 0, 4)},
      {"5 bytes", ZYDIS_MNEMONIC_ADD, reg(ZYDIS_REGISTER_RAX), mem(ZYDIS_REGISTER_R12, 0x10, 8)},
      {"11 bytes", ZYDIS_MNEMONIC_MOV, mem(ZYDIS_REGISTER_R13, 0x1000, 4), imm(0x12345678)},
  };
  static std::uint8_t code[64];
  const int target = 0;  // what the model side is to find; only its address counts
  const std::uintptr_t body = 0x5A5A5A5A;
  for (const Site &s : sites) {
    SCOPED_TRACE(s.what);
    const auto rip = reinterpret_cast<std::uintptr_t>(code);
    CodeWriter site(code, sizeof code, rip);
    site.put(s.mnemonic, {s.to, s.from});
    ASSERT_TRUE(site.ok());
    const std::size_t len = site.label();
    const std::uintptr_t next = rip + len;

    const std::uintptr_t stub = stubs::create(rip, len, &target, body);
    ASSERT_NE(stub, 0u);
    std::uintptr_t words[2];
    std::memcpy(words, reinterpret_cast<const void *>(stub), sizeof words);
    EXPECT_EQ(words[0], reinterpret_cast<std::uintptr_t>(&target));
    EXPECT_EQ(words[1], body);

    const Decoded below = decode(stub + stubs::kEntry), call = decode(below.next);
    EXPECT_EQ(below.text, "lea rsp, [rsp-0x80]");
    EXPECT_EQ(call.text.rfind("call ", 0), 0u) << call.text;
    EXPECT_EQ(call.names, stub + sizeof(std::uintptr_t))
        << "the call goes through the trampoline's word";

    const std::uintptr_t back = call.next;
    EXPECT_EQ(stubs::target_of(back), &target);
    const Decoded done_above = decode(back), done_jump = decode(done_above.next);
    EXPECT_EQ(done_above.text, "lea rsp, [rsp+0x80]");
    EXPECT_EQ(done_jump.names, next) << done_jump.text;

    const std::uintptr_t copy = stubs::copy_of(back);
    const Decoded copy_above = decode(copy), copied = decode(copy_above.next);
    EXPECT_EQ(copy_above.text, "lea rsp, [rsp+0x80]");
    EXPECT_EQ(copied.next - copy_above.next, len);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void *>(copy_above.next), code, len), 0);
    const Decoded copy_jump = decode(copied.next);
    EXPECT_EQ(copy_jump.text.rfind("jmp ", 0), 0u) << copy_jump.text;
    EXPECT_EQ(copy_jump.names, next);
    stubs::release(stub);
  }
}

// The jumps a site and its hop through padding get, at the ends of their
// reach; one byte further, or too little room, and nothing is written.
TEST(Jump, EncodesAtItsReachAndRefusesBeyondIt) {
  const std::uintptr_t at = 0x7f0000100000;
  struct Case {
    std::intptr_t to;  // from the end of the jump
    bool rel8, fits;
  } cases[] = {
      {127, true, true},          {-128, true, true},
      {128, true, false},         {-129, true, false},
      {0x7FFFFFFF, false, true},  {-0x7FFFFFFF - 1, false, true},
      {0x80000000, false, false}, {-0x80000001LL, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.rel8 ? "rel8 " : "rel32 ") << c.to);
    const std::size_t len = c.rel8 ? code_write::kJump8 : code_write::kJump32;
    const std::uintptr_t to = at + len + static_cast<std::uintptr_t>(c.to);
    std::uint8_t out[code_write::kJump32];
    CodeWriter w(out, len, at);
    w.jump(to, c.rel8 ? ZYDIS_BRANCH_WIDTH_8 : ZYDIS_BRANCH_WIDTH_32);
    ASSERT_EQ(w.ok(), c.fits);
    if (!c.fits) continue;
    EXPECT_EQ(w.label(), len);
    std::memset(out, code_write::kInt3, sizeof out);
    code_write::encode_jump(out, at, to, c.rel8);
    ZydisDisassembledInstruction d;
    ASSERT_TRUE(ZYAN_SUCCESS(ZydisDisassembleIntel(ZYDIS_MACHINE_MODE_LONG_64, at, out, len, &d)));
    EXPECT_EQ(d.info.mnemonic, ZYDIS_MNEMONIC_JMP);
    EXPECT_EQ(d.info.length, len);
    ZyanU64 dest = 0;
    ZydisCalcAbsoluteAddress(&d.info, &d.operands[0], at, &dest);
    EXPECT_EQ(dest, to);
  }
  std::uint8_t small[code_write::kJump32 - 1];
  CodeWriter w(small, sizeof small, at);
  w.jump(at + 0x1000, ZYDIS_BRANCH_WIDTH_32);
  EXPECT_FALSE(w.ok()) << "a jmp rel32 in 4 bytes";
}

}  // namespace
