#include "host/access/stubs.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "host/access/code_write.h"
#include "host/access/code_writer.h"
#include "host/access/trampoline.h"
#include "host/real.h"

namespace zelt::sim::stubs {

namespace {

// A stub, within kCell bytes:
//   Header                                the site's target, the trampoline
//   entry: lea rsp, [rsp - kRedZone]      step below the red zone
//          call [trampoline]              returns to back or to copy
//   back:  lea rsp, [rsp + kRedZone]; jmp next
//   copy:  lea rsp, [rsp + kRedZone]; <the instruction>; jmp next
constexpr std::size_t kCell = 80;

// Stubs are taken in order from chunks mapped near the code they serve;
// a chunk is unmapped when its last stub is released.
constexpr std::size_t kChunk = 64 * 1024, kCells = kChunk / kCell;
constexpr std::intptr_t kReach = (std::intptr_t{1} << 31) - 2 * kChunk;
struct Chunk {
  std::uintptr_t base;  // 0: free
  std::size_t used;
  std::size_t live;
};
constexpr int kChunks = 64;
Chunk chunks[kChunks];

bool in_reach(std::uintptr_t a, std::uintptr_t b) {
  const auto d = static_cast<std::intptr_t>(a - b);
  return d < kReach && d > -kReach;
}

// A free range found by trying addresses on both sides of near, nearest
// first; MAP_FIXED_NOREPLACE keeps the kernel from placing it elsewhere.
std::uintptr_t map_near(std::uintptr_t near) {
  const std::uintptr_t home = near & ~(kChunk - 1);
  for (std::uintptr_t step = 1; step <= 256; ++step)
    for (const std::uintptr_t at : {home - step * (1 << 20), home + step * (1 << 20)}) {
      void *m = real::mmap(reinterpret_cast<void *>(at), kChunk, PROT_READ | PROT_EXEC,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
      if (m == MAP_FAILED) continue;
      if (in_reach(reinterpret_cast<std::uintptr_t>(m), near))
        return reinterpret_cast<std::uintptr_t>(m);
      real::munmap(m, kChunk);  // an older kernel took the address as a hint only
    }
  return 0;
}

Chunk *chunk_near(std::uintptr_t near) {
  for (Chunk &c : chunks)
    if (c.base && c.used < kCells && in_reach(c.base, near)) return &c;
  for (Chunk &c : chunks)
    if (!c.base) {
      c.base = map_near(near);
      c.used = c.live = 0;
      return c.base ? &c : nullptr;
    }
  return nullptr;
}

// lea rsp, [rsp + by]: moves the stack pointer, the flags as they are.
void move_stack(CodeWriter &w, std::int64_t by) {
  w.put(ZYDIS_MNEMONIC_LEA, {reg(ZYDIS_REGISTER_RSP), mem(ZYDIS_REGISTER_RSP, by, 8)});
}

}  // namespace

Layout layout;

std::uintptr_t create(std::uintptr_t rip, std::size_t len, const void *target,
                      std::uintptr_t body) {
  Chunk *c = chunk_near(rip);
  if (!c) return 0;
  const std::uintptr_t cell = c->base + c->used * kCell, next = rip + len;
  std::uint8_t bytes[kCell];
  std::memset(bytes, code_write::kInt3, sizeof bytes);
  CodeWriter w(bytes, kCell, cell);
  const Header header{target, body};
  w.data(&header, sizeof header);
  move_stack(w, -trampoline::kRedZone);
  w.put(ZYDIS_MNEMONIC_CALL, {mem_at(w.address(offsetof(Header, trampoline)), 8)});
  Layout at;
  at.back = w.label();
  move_stack(w, trampoline::kRedZone);
  w.jump(next, ZYDIS_BRANCH_WIDTH_32);
  at.copy = w.label();
  move_stack(w, trampoline::kRedZone);
  w.data(reinterpret_cast<const void *>(rip), len);
  w.jump(next, ZYDIS_BRANCH_WIDTH_32);
  if (!w.ok() || (layout.back && at != layout)) return 0;
  if (!code_write::write_unreached(cell, bytes, kCell, PROT_READ | PROT_EXEC)) return 0;
  if (!layout.back) layout = at;
  ++c->used;
  ++c->live;
  return cell;
}

void release(std::uintptr_t stub) {
  for (Chunk &c : chunks)
    if (c.base && stub - c.base < kChunk) {
      if (--c.live == 0 && c.used == kCells) {
        real::munmap(reinterpret_cast<void *>(c.base), kChunk);
        c.base = 0;
      }
      return;
    }
}

}  // namespace zelt::sim::stubs
