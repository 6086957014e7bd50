// A register block in ordinary memory, for tests that check results and the
// bytes an operation leaves behind. Bytes are handled most significant first,
// as the boards keep them.
#ifndef ZELT_TEST_REGBLOCK_H
#define ZELT_TEST_REGBLOCK_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

template <class Regs>
class RegBlock {
 public:
  RegBlock() : mem_(new Storage()) {}
  volatile Regs *p() { return &mem_->regs; }
  Regs &raw() { return mem_->regs; }
  std::uint8_t *bytes() { return reinterpret_cast<std::uint8_t *>(&mem_->regs); }

  // Value of the 32-bit or 16-bit register at byte offset off.
  std::uint32_t get32(std::size_t off) {
    const std::uint8_t *b = bytes() + off;
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
  }
  std::uint16_t get16(std::size_t off) {
    const std::uint8_t *b = bytes() + off;
    return std::uint16_t(b[0] << 8 | b[1]);
  }
  void set32(std::size_t off, std::uint32_t v) {
    std::uint8_t *b = bytes() + off;
    b[0] = v >> 24, b[1] = v >> 16, b[2] = v >> 8, b[3] = v;
  }
  void set16(std::size_t off, std::uint16_t v) {
    std::uint8_t *b = bytes() + off;
    b[0] = v >> 8, b[1] = v;
  }

  // Every byte a value of its own, neither 0 nor the same as its neighbours,
  // so that a stray write of any value shows and no word looks cleared.
  void fill() {
    for (std::size_t i = 0; i < sizeof(Regs); ++i)
      bytes()[i] = static_cast<std::uint8_t>(i * 13 + 5);
  }
  std::vector<std::uint8_t> snapshot() { return {bytes(), bytes() + sizeof(Regs)}; }
  // Offsets of the 32-bit words that differ from `before`.
  std::vector<std::size_t> changed_since(const std::vector<std::uint8_t> &before) {
    std::vector<std::size_t> words;
    for (std::size_t off = 0; off < sizeof(Regs); off += 4)
      if (std::memcmp(before.data() + off, bytes() + off, 4) != 0) words.push_back(off);
    return words;
  }

 private:
  struct alignas(4096) Storage {
    Regs regs{};
  };
  std::unique_ptr<Storage> mem_;
};

using Offsets = std::vector<std::size_t>;

#endif
