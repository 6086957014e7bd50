// The register window of one board as the board holds it: big-endian bytes,
// plus a table of the registers that do more than hold what is written.
// Every 32-bit word has either no behaviour (plain storage, the fast path)
// or a list of hooks: read filters that compute what a read shows, actions
// that follow a bus read, and write hooks that act after the written bytes
// are stored. Hooks of different concepts on the same word compose.
#ifndef ZELT_SIM_REGFILE_H
#define ZELT_SIM_REGFILE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zelt::sim {

class RegisterFile {
 public:
  // What a read shows, given the value held (host order).
  using ReadFilter = std::function<std::uint32_t(std::uint32_t off, std::uint32_t held)>;
  // The side effect of a bus read (a FIFO pops, a record is taken out).
  using AfterRead = std::function<void(std::uint32_t off)>;
  // Runs after a bus write stored its bytes: old is the word before, value
  // the written bits in place, mask the bits the access covered.
  using WriteHook = std::function<void(std::uint32_t off, std::uint32_t old, std::uint32_t value,
                                       std::uint32_t mask)>;

  explicit RegisterFile(std::size_t bytes);

  std::size_t size() const { return bytes_.size(); }

  // The held contents, host order, no behaviour.
  std::uint32_t get32(std::uint32_t off) const;
  void set32(std::uint32_t off, std::uint32_t v);
  std::uint16_t get16(std::uint32_t off) const;
  void set16(std::uint32_t off, std::uint16_t v);
  void set_bits(std::uint32_t off, std::uint32_t bits) { set32(off, get32(off) | bits); }
  void clear_bits(std::uint32_t off, std::uint32_t bits) { set32(off, get32(off) & ~bits); }
  void put_bits(std::uint32_t off, std::uint32_t bits, bool on) {
    on ? set_bits(off, bits) : clear_bits(off, bits);
  }
  // Buffer windows are byte streams.
  std::uint8_t *bytes(std::uint32_t off) { return bytes_.data() + off; }

  // Behaviour of the 32-bit word at off (each call adds to that word).
  void on_read(std::uint32_t off, ReadFilter f);
  void after_read(std::uint32_t off, AfterRead f);
  void on_write(std::uint32_t off, WriteHook f);
  // Writes to these bits leave them as the board holds them.
  void read_only(std::uint32_t off, std::uint32_t bits);

  // What a read of width bits (8, 16, 32) at off shows, without its side
  // effects; the value of the accessed bytes in the board's byte order
  // (a 16-bit entry reads as that entry).
  std::uint32_t peek(std::uint32_t off, unsigned width) const;
  // One access from the bus; off is aligned to the width.
  std::uint32_t bus_read(std::uint32_t off, unsigned width);
  void bus_write(std::uint32_t off, unsigned width, std::uint32_t value);

 private:
  struct Behaviour {
    std::vector<ReadFilter> reads;
    std::vector<AfterRead> afters;
    std::vector<WriteHook> writes;
  };
  Behaviour &behaviour(std::uint32_t off);
  std::uint32_t shown(std::uint32_t word_off) const;

  std::vector<std::uint8_t> bytes_;
  std::vector<std::unique_ptr<Behaviour>> table_;  // one slot per word
};

}  // namespace zelt::sim

#endif
