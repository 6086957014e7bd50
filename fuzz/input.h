// A fuzzing input is a sequence of records: an operation id, for operations
// on a board one byte that picks the board, then the operation's arguments.
// Arguments are coded so that a single byte reaches the values that matter
// to an index check (small numbers, -1, the first value past a range) and
// five bytes reach any 32-bit value. An input that runs out reads as zeros.
#ifndef ZELT_FUZZ_INPUT_H
#define ZELT_FUZZ_INPUT_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zfuzz {

// Argument coding, one tag byte first:
//   0x80..0xAF  an edge value from kEdges
//   0xEF        the next four bytes, least significant first
//   any other   the tag as a signed byte: 0..127, -80..-18, -16..-1
// so that a compared constant the fuzzer writes into the input as one byte
// arrives as that value.
constexpr std::uint8_t kEdgeTag = 0x80;
constexpr std::uint8_t kRawTag = 0xEF;

constexpr int kEdges[] = {INT_MIN,    INT_MAX,    INT_MIN + 1, INT_MAX - 1, -32768,     -65536,
                          -255,       -256,       -257,        -2047,       -2048,      -2049,
                          128,        254,        255,         256,         257,        511,
                          512,        1023,       1024,        1025,        2044,       2047,
                          2048,       2049,       2052,        4095,        4096,       0x00005800,
                          0x00006FFF, 0xC00,      0x7FFF,      0x8000,      0xFFFF,     0x10000,
                          0x12345,    0x00FFFFFF, 0x01000000,  0x40000000,  0x3FFFFFFF, 0x0F000000,
                          0x7F7F7F7F, 0x55555555, 0x2AAAAAAA,  0x00110000,  0x00005010, 0x00001000};
static_assert(sizeof kEdges / sizeof kEdges[0] == 0x30);

class Input {
 public:
  Input(const std::uint8_t *data, std::size_t size) : begin_(data), p_(data), end_(data + size) {}

  bool more() const { return p_ < end_; }
  std::size_t used() const { return static_cast<std::size_t>(p_ - begin_); }
  std::uint8_t byte() { return p_ < end_ ? *p_++ : 0; }

  int arg() {
    const std::uint8_t tag = byte();
    if (tag >= kEdgeTag && tag < kEdgeTag + 0x30) return kEdges[tag - kEdgeTag];
    if (tag != kRawTag) return static_cast<std::int8_t>(tag);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return static_cast<int>(v);
  }

 private:
  const std::uint8_t *begin_;
  const std::uint8_t *p_;
  const std::uint8_t *end_;
};

// The other way round, for writing seed inputs.
class Writer {
 public:
  Writer &byte(std::uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  Writer &arg(int v) {
    const auto tag = static_cast<std::uint8_t>(v);
    if (v >= -128 && v <= 127 && (tag < kEdgeTag || tag >= kEdgeTag + 0x30) && tag != kRawTag)
      return byte(tag);
    for (std::size_t i = 0; i < sizeof kEdges / sizeof kEdges[0]; ++i)
      if (kEdges[i] == v) return byte(static_cast<std::uint8_t>(kEdgeTag + i));
    byte(kRawTag);
    for (int i = 0; i < 4; ++i)
      byte(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  const std::vector<std::uint8_t> &bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zfuzz

#endif
