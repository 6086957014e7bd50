/*
 * Holds a board's registers as big-endian bytes and runs a word's declared bits and hooks around
 * each bus access. Setup comes first: a word is named, then declared, guarded or hooked, and
 * behaviour on an unnamed word aborts. A bus read passes the held word through its filters, cuts
 * out the accessed lane, then runs the after-read hooks. A bus write merges its lane into the old
 * word, stores the result, then runs the write hooks.
 */
#include "boards/regfile.h"

#include <cstdio>
#include <cstdlib>

#include "boards/part_lock.h"

namespace zelt::sim {

namespace {

// Position of an access of width bits at byte lane (off & 3) within its
// big-endian word: the shift of its least significant bit.
unsigned lane_shift(std::uint32_t off, unsigned width) { return 32 - width - 8 * (off & 3); }

// A shift by the full 32 bits is undefined in C++, so the whole word has its own case; width 8
// gives 0xFF.
std::uint32_t lane_mask(unsigned width) { return width == 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

// f, under the guard's lock when there is one.
template <class F>
void holding(const RegisterFile::Guard &g, F f) {
  if (!g.lock) return f();
  PartLock held(*g.lock, g.holds);
  f();
}

}  // namespace

// No word has behaviour yet, so plain_ and raw_ start as all ones. Entries round up: 33 words need
// (33 + 31) / 32 = 2. raw_ copies plain_, which must therefore stay declared before it.
RegisterFile::RegisterFile(std::uint8_t *bytes, std::size_t size, const std::uint32_t *removed)
    : bytes_(bytes),
      size_(size),
      removed_(removed),
      table_(size / 4),
      named_(size / 4),
      plain_((size / 4 + 31) / 32, ~std::uint32_t{0}),
      raw_(plain_),
      part_(plain_.size(), 0) {}

RegisterFile::Behaviour &RegisterFile::behaviour(std::uint32_t off) {
  auto &slot = table_[off / 4];
  if (!slot) slot = std::make_unique<Behaviour>();
  return *slot;
}

// A part that gives behaviour to a word outside the map is a fault of the
// model: every register with behaviour is listed in one place.
RegisterFile::Behaviour &RegisterFile::named_behaviour(std::uint32_t off) {
  if (!named_[off / 4]) {
    std::fprintf(stderr, "zelt-sim: behaviour at offset 0x%04x, which the register map lacks\n",
                 static_cast<unsigned>(off));
    std::abort();
  }
  return behaviour(off);
}

void RegisterFile::name(std::uint32_t off) { named_[off / 4] = true; }

void RegisterFile::declare(std::uint32_t off, const RegisterDecl &d) {
  named_behaviour(off).decl = d;
}

void RegisterFile::on_read(std::uint32_t off, ReadFilter f) {
  named_behaviour(off).reads.push_back(std::move(f));
  clear(plain_, off);
  clear(raw_, off);
}
void RegisterFile::show_while_filled(std::uint32_t off, std::uint32_t bit,
                                     const std::uint64_t &count, const std::uint32_t *seqs,
                                     std::uint32_t stride, std::uint32_t slots) {
  const CountBit c{off & ~3u, bit, &count, seqs, stride, slots};
  // Clearing c.bit first lets the computed bit replace whatever is stored in that position.
  named_behaviour(off).reads.push_back(
      [c](std::uint32_t, std::uint32_t held) { return (held & ~c.bit) | shown_bit(c); });
  count_bits_.push_back(c);
  clear(raw_, off);
}
void RegisterFile::after_read(std::uint32_t off, AfterRead f) {
  named_behaviour(off).afters.push_back(std::move(f));
  clear(plain_, off);
  clear(raw_, off);
}
void RegisterFile::guard(std::uint32_t off, pthread_mutex_t &lock, SeenWhile seen,
                         std::uint64_t &holds) {
  Behaviour &b = named_behaviour(off);
  b.guard = {&lock, &holds};
  b.seen = seen;
  // The watched word must be named too. b stays valid if this call creates a Behaviour, because
  // table_ holds pointers and is not resized.
  named_behaviour(seen.off).store_guard = b.guard;
  // An entry covers 32 words, or 128 bytes: offset 0x84 is word 33, so entry 1, bit 1.
  part_[off / 128] |= 1u << (off / 4 % 32);
}
void RegisterFile::on_write(std::uint32_t off, WriteHook f) {
  named_behaviour(off).writes.push_back(std::move(f));
}

void RegisterFile::power_on() {
  // A word with hooks but no declaration has a default decl and is set to 0; a word without
  // Behaviour is not written at all.
  for (std::size_t w = 0; w < table_.size(); ++w)
    if (table_[w]) set32(static_cast<std::uint32_t>(4 * w), table_[w]->decl.reset);
}

// Filters run in the order they were registered, each given the result of the one before.
std::uint32_t RegisterFile::shown(std::uint32_t word_off) const {
  std::uint32_t v = get32(word_off);
  if (const Behaviour *b = table_[word_off / 4].get())
    for (const ReadFilter &f : b->reads) v = f(word_off, v);
  return v;
}

std::uint32_t RegisterFile::peek(std::uint32_t off, unsigned width) const {
  return shown(off & ~3u) >> lane_shift(off, width) & lane_mask(width);
}

RegisterFile::Guard RegisterFile::guard_of(std::uint32_t off) const {
  const Behaviour *b = table_[off / 4].get();
  return b ? b->guard : Guard{};
}

bool RegisterFile::seen_by_watchers(std::uint32_t off) const {
  const SeenWhile s = seen_while(off);
  return (get32(s.off) & s.bits) == s.bits;
}

// The word must already have a Behaviour, as one passed to guard() does.
SeenWhile RegisterFile::seen_while(std::uint32_t off) const { return table_[off / 4]->seen; }

std::uint32_t RegisterFile::bus_read_guarded(std::uint32_t off, unsigned width) {
  if (*removed_) return lane_mask(width);
  const std::uint32_t word_off = off & ~3u;
  const Behaviour *b = table_[word_off / 4].get();
  // Taken before the hooks run, since a hook may change what the filters show, as when a FIFO
  // moves to its next record.
  const std::uint32_t v = peek(off, width);
  if (b)
    for (const AfterRead &f : b->afters) f(word_off);
  return v;
}

std::uint32_t RegisterFile::bus_read(std::uint32_t off, unsigned width) {
  if (*removed_) return lane_mask(width);
  const std::uint32_t word_off = off & ~3u;
  const Behaviour *b = table_[word_off / 4].get();
  if (!b) {
    if (width == 32) return get32(off);
    return get32(word_off) >> lane_shift(off, width) & lane_mask(width);
  }
  if (!b->guard.lock) return bus_read_guarded(off, width);
  PartLock held(*b->guard.lock, b->guard.holds);
  // This tests removed_ again, now under the lock, as the board may have gone while the read
  // waited.
  return bus_read_guarded(off, width);
}

void RegisterFile::bus_write(std::uint32_t off, unsigned width, std::uint32_t value) {
  if (*removed_) return;
  const std::uint32_t word_off = off & ~3u;
  // Writing 0x05 with width 8 at offset 0x11 gives shift 16, mask 0x00FF0000 and placed 0x00050000
  // in word 0x10.
  const unsigned shift = lane_shift(off, width);
  const std::uint32_t mask = lane_mask(width) << shift;
  const std::uint32_t placed = (value << shift) & mask;
  const std::uint32_t old = get32(word_off);
  const Behaviour *b = table_[word_off / 4].get();
  holding(b ? b->store_guard : Guard{}, [&] { store(word_off, b, old, placed, mask); });
  // The store guard is released by now. Hooks get placed, not the stored word, so they still see
  // action bits that storage has dropped.
  if (b)
    for (const WriteHook &f : b->writes) f(word_off, old, placed, mask);
}

// The written bits in place, as the word's declaration lets them in.
void RegisterFile::store(std::uint32_t word_off, const Behaviour *b, std::uint32_t old,
                         std::uint32_t placed, std::uint32_t mask) {
  std::uint32_t held = (old & ~mask) | placed;
  if (b) {
    const RegisterDecl &d = b->decl;
    held = (held & ~d.read_only) | (old & d.read_only);
    // With flags 0b11 held, writing 0b01 leaves 0b10. Flags outside the access have 0 in placed
    // and so stay set.
    held = (held & ~d.w1c) | (old & d.w1c & ~placed);
    held &= ~d.action;
  }
  set32(word_off, held);
}

void RegisterFile::poke(std::uint32_t off, unsigned width, std::uint32_t value) {
  const Behaviour *b = table_[off / 4].get();
  holding(b ? b->store_guard : Guard{},
          [&] { width == 16 ? set16(off, static_cast<std::uint16_t>(value)) : set32(off, value); });
}

}  // namespace zelt::sim
