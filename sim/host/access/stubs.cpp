#include "host/access/stubs.h"

#include <sys/mman.h>

#include <cstring>
#include <initializer_list>

#include "host/access/code_write.h"
#include "host/real.h"

namespace zelt::sim::stubs {

namespace {

// A stub, 80 bytes:
//   +0   target            +8   trampoline
//   +16  lea rsp, [rsp-128]                  step below the red zone
//   +21  call [rip-19]                       the trampoline; returns to +27 or +40
//   +27  lea rsp, [rsp+128]; jmp next        done
//   +40  lea rsp, [rsp+128]; <copy>; jmp next
constexpr std::size_t kCell = 80, kBack = 27, kCopy = 40;
constexpr std::uint8_t kBelowRedZone[] = {0x48, 0x8D, 0x64, 0x24, 0x80};
constexpr std::uint8_t kCallTrampoline[] = {0xFF, 0x15, 0xED, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t kAboveRedZone[] = {0x48, 0x8D, 0xA4, 0x24, 0x80, 0x00, 0x00, 0x00};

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

void put(std::uint8_t *&p, const std::uint8_t *bytes, std::size_t n) {
  std::memcpy(p, bytes, n);
  p += n;
}

// A rel32 jmp to `to` at p, in the bytes of the stub at `cell`.
void put_jump(std::uint8_t *&p, std::uintptr_t cell, std::uint8_t *cell_bytes, std::uintptr_t to) {
  code_write::encode_jump(p, cell + static_cast<std::uintptr_t>(p - cell_bytes), to, false);
  p += 5;
}

}  // namespace

std::uintptr_t create(std::uintptr_t rip, std::size_t len, const void *target,
                      std::uintptr_t body) {
  Chunk *c = chunk_near(rip);
  if (!c) return 0;
  const std::uintptr_t cell = c->base + c->used * kCell, next = rip + len;
  std::uint8_t bytes[kCell];
  std::memset(bytes, code_write::kInt3, sizeof bytes);
  std::memcpy(bytes, &target, 8);
  std::memcpy(bytes + 8, &body, 8);
  std::uint8_t *p = bytes + kEntry;
  put(p, kBelowRedZone, sizeof kBelowRedZone);
  put(p, kCallTrampoline, sizeof kCallTrampoline);
  put(p, kAboveRedZone, sizeof kAboveRedZone);
  put_jump(p, cell, bytes, next);
  put(p, kAboveRedZone, sizeof kAboveRedZone);
  put(p, reinterpret_cast<const std::uint8_t *>(rip), len);
  put_jump(p, cell, bytes, next);
  if (!code_write::write_unreached(cell, bytes, kCell, PROT_READ | PROT_EXEC)) return 0;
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

const void *target_of(std::uintptr_t back) {
  return *reinterpret_cast<const void *const *>(back - kBack);
}

std::uintptr_t copy_of(std::uintptr_t back) { return back - kBack + kCopy; }

}  // namespace zelt::sim::stubs
