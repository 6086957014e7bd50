// The register window of one board as the board holds it: big-endian bytes
// in the system's memory, and per word what the board does with it.
//
// Most of a register's semantics are declared (RegisterDecl): its value at
// power-on, the bits writes cannot change, the flags a write of 1 clears and
// the action bits that act when written as 1 and read back 0. Hooks hold
// only real behaviour: read filters that compute what a read shows, actions
// that follow a bus read, and write hooks that act after a write is stored.
// A word with neither is plain storage, the fast path.
#ifndef ZELT_SIM_REGFILE_H
#define ZELT_SIM_REGFILE_H

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zelt::sim {

// All masks are on the word's host-order value.
struct RegisterDecl {
  std::uint32_t reset = 0;      // the value at power-on
  std::uint32_t read_only = 0;  // bits a write leaves as the board holds them
  std::uint32_t w1c = 0;        // flags a write of 1 clears; 0 leaves them
  std::uint32_t action = 0;     // bits that act when written as 1 and read back 0
};

// A bit shown while the record a count points at is in its ring
// (RegisterFile::show_while_filled): the ring's record n lies in slot
// n % slots (a power of two), whose word at seqs + stride * slot holds
// n + 1 once the record is whole.
struct CountBit {
  std::uint32_t off, bit;
  const std::uint64_t *count;
  const std::uint32_t *seqs;
  std::uint32_t stride, slots;
};
// The bit as a read shows it now: one look at the count and one at the
// record's slot, the line its writer fills anyway. Inlined where it is
// used: the lean read runs it with the general registers alone.
[[gnu::always_inline]] inline std::uint32_t shown_bit(const CountBit &c) {
  const std::uint64_t n = __atomic_load_n(c.count, __ATOMIC_ACQUIRE);
  const std::uint32_t *seq = c.seqs + std::size_t{c.stride} * (n & (c.slots - 1));
  return __atomic_load_n(seq, __ATOMIC_ACQUIRE) == static_cast<std::uint32_t>(n + 1) ? c.bit : 0;
}

// When watchers of the boards' signals see what a guarded read changes:
// only while the word at `off` holds every one of `bits` (the FIFO's last
// record taken out ends an interrupt request only while EVENT's request is
// enabled).
struct SeenWhile {
  std::uint32_t off, bits;
};

class RegisterFile {
 public:
  // What a read shows, given the value held (host order).
  using ReadFilter = std::function<std::uint32_t(std::uint32_t off, std::uint32_t held)>;
  // The side effect of a bus read (a FIFO pops, a record is taken out).
  using AfterRead = std::function<void(std::uint32_t off)>;
  // Runs after a bus write is stored: old is the word before, value the
  // written bits in place, mask the bits the access covered (an 8- or 16-bit
  // access covers part of the word). value & mask are the bits written as 1,
  // action bits among them included.
  using WriteHook = std::function<void(std::uint32_t off, std::uint32_t old, std::uint32_t value,
                                       std::uint32_t mask)>;

  // bytes: the window's storage, owned by the system; removed: set while
  // the board is gone (its system stopped), when reads show all ones and
  // writes are dropped, as with a device that has been removed.
  RegisterFile(std::uint8_t *bytes, std::size_t size, const std::uint32_t *removed);

  std::size_t size() const { return size_; }

  // The held contents, host order, no behaviour. A word (or 16-bit entry)
  // is read and written whole, as the bus does: a read that takes no lock
  // never sees half of a write.
  // (The window's bytes are big-endian; the host is little-endian.)
  std::uint32_t get32(std::uint32_t off) const {
    return __builtin_bswap32(__atomic_load_n(word<std::uint32_t>(off), __ATOMIC_RELAXED));
  }
  void set32(std::uint32_t off, std::uint32_t v) {
    __atomic_store_n(word<std::uint32_t>(off), __builtin_bswap32(v), __ATOMIC_RELAXED);
  }
  std::uint16_t get16(std::uint32_t off) const {
    return __builtin_bswap16(__atomic_load_n(word<std::uint16_t>(off), __ATOMIC_RELAXED));
  }
  void set16(std::uint32_t off, std::uint16_t v) {
    __atomic_store_n(word<std::uint16_t>(off), __builtin_bswap16(v), __ATOMIC_RELAXED);
  }
  void set_bits(std::uint32_t off, std::uint32_t bits) { set32(off, get32(off) | bits); }
  void clear_bits(std::uint32_t off, std::uint32_t bits) { set32(off, get32(off) & ~bits); }
  void put_bits(std::uint32_t off, std::uint32_t bits, bool on) {
    on ? set_bits(off, bits) : clear_bits(off, bits);
  }
  // Buffer windows are byte streams.
  std::uint8_t *bytes(std::uint32_t off) { return bytes_ + off; }

  // The word at off belongs to a register of the board's map; only such
  // words take declarations and hooks (see register_map.h).
  void name(std::uint32_t off);
  // Semantics of the 32-bit word at off, declared once, by the map.
  void declare(std::uint32_t off, const RegisterDecl &d);
  // Behaviour on a word of the map.
  void on_read(std::uint32_t off, ReadFilter f);
  // A bit of the word at off that reads as 1 while the record `count`
  // points at is in its ring (a queue holds something; CountBit): the
  // count and the record's sequence word are written whole by their
  // owners, so the read takes no lock, and the word stays plain.
  void show_while_filled(std::uint32_t off, std::uint32_t bit, const std::uint64_t &count,
                         const std::uint32_t *seqs, std::uint32_t stride, std::uint32_t slots);
  // The read of the word at off, its filters and what follows it, runs
  // under lock, its part's, and touches nothing of the board but that part,
  // nor anything watchers see unless `seen` holds. The word `seen` looks at
  // is stored under that lock too: it stays as a reader found it while the
  // reader holds the part. Each hold is counted in holds (PartLock).
  void guard(std::uint32_t off, pthread_mutex_t &lock, SeenWhile seen, std::uint64_t &holds);
  void after_read(std::uint32_t off, AfterRead f);
  void on_write(std::uint32_t off, WriteHook f);

  // Every declared word at its power-on value; the rest is 0.
  void power_on();

  // What a read of width bits (8, 16, 32) at off shows, without its side
  // effects; the value of the accessed bytes in the board's byte order
  // (a 16-bit entry reads as that entry).
  std::uint32_t peek(std::uint32_t off, unsigned width) const;
  // Whether a read of the word at off shows what it holds and changes
  // nothing (no read filter, nothing after the read): plain storage.
  // A bit shown from counts keeps a word plain.
  bool plain_read(std::uint32_t off) const { return bit(plain_, off); }
  // Whether a read of the word at off shows what it holds, no filter at all,
  // for every word, a bit each (word n: bit n % 32 of entry n / 32).
  const std::uint32_t *raw_reads() const { return raw_.data(); }
  // The bits shown from counts, of every word.
  const std::vector<CountBit> &count_bits() const { return count_bits_; }
  // Whether the read of the word at off is its part's alone (guard): it
  // needs that part's lock, not the model's.
  bool part_read(std::uint32_t off) const { return bit(part_, off); }
  // Whether that read may change what watchers see, as the board is now,
  // and the rule that says so.
  bool seen_by_watchers(std::uint32_t off) const;
  SeenWhile seen_while(std::uint32_t off) const;
  // One access from the bus; off is aligned to the width.
  std::uint32_t bus_read(std::uint32_t off, unsigned width);
  // The same, by a caller that holds the word's guard (lock null: none).
  struct Guard {
    pthread_mutex_t *lock;
    std::uint64_t *holds;
  };
  Guard guard_of(std::uint32_t off) const;
  std::uint32_t bus_read_guarded(std::uint32_t off, unsigned width);
  void bus_write(std::uint32_t off, unsigned width, std::uint32_t value);
  // Stores width bits (16 or 32) at off as they are, with no behaviour (a
  // debugger's write), under the lock of a part's reader that looks at the word.
  void poke(std::uint32_t off, unsigned width, std::uint32_t value);

 private:
  struct Behaviour {
    RegisterDecl decl;
    Guard guard{};
    SeenWhile seen{};
    Guard store_guard{};  // a guard's `seen` looks at the word
    std::vector<ReadFilter> reads;
    std::vector<AfterRead> afters;
    std::vector<WriteHook> writes;
  };
  Behaviour &behaviour(std::uint32_t off);
  Behaviour &named_behaviour(std::uint32_t off);
  std::uint32_t shown(std::uint32_t word_off) const;
  void store(std::uint32_t word_off, const Behaviour *b, std::uint32_t old, std::uint32_t placed,
             std::uint32_t mask);

  template <class Word>
  Word *word(std::uint32_t off) const {
    return reinterpret_cast<Word *>(bytes_ + off);
  }

  std::uint8_t *bytes_;
  std::size_t size_;
  const std::uint32_t *removed_;
  std::vector<std::unique_ptr<Behaviour>> table_;  // one slot per word
  std::vector<bool> named_;                        // per word: in the register map
  // Per word, a bit each: plain_read, no filter at all, part_read.
  std::vector<std::uint32_t> plain_, raw_, part_;
  std::vector<CountBit> count_bits_;
  static bool bit(const std::vector<std::uint32_t> &v, std::uint32_t off) {
    return v[off / 128] >> (off / 4 % 32) & 1;
  }
  static void clear(std::vector<std::uint32_t> &v, std::uint32_t off) {
    v[off / 128] &= ~(1u << (off / 4 % 32));
  }
};

}  // namespace zelt::sim

#endif
