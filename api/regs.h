// The only code that touches a board. Both boards keep every register most
// significant byte first; each access here is exactly one load or store of
// the register's full width, with the byte order converted on the host side.
#ifndef ZELT_REGS_H
#define ZELT_REGS_H

#include <cstdint>

namespace zelt::reg {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr std::uint32_t be32(std::uint32_t v) { return __builtin_bswap32(v); }
constexpr std::uint16_t be16(std::uint16_t v) { return __builtin_bswap16(v); }
#else
constexpr std::uint32_t be32(std::uint32_t v) { return v; }
constexpr std::uint16_t be16(std::uint16_t v) { return v; }
#endif

inline std::uint32_t read32(const volatile unsigned int &r) { return be32(r); }
inline void write32(volatile unsigned int &r, std::uint32_t v) { r = be32(v); }
inline std::uint16_t read16(const volatile unsigned short &r) { return be16(r); }
inline void write16(volatile unsigned short &r, std::uint16_t v) { r = be16(v); }

// One read, one write of the whole word; returns the value written.
template <class Change>
inline std::uint32_t modify32(volatile unsigned int &r, Change change) {
  const std::uint32_t v = change(read32(r));
  write32(r, v);
  return v;
}

// Data-buffer windows are byte streams: byte k of the caller's data is byte k
// of the window, so their words go across without conversion.
inline std::uint32_t read_raw32(const volatile unsigned int &r) { return r; }
inline void write_raw32(volatile unsigned int &r, std::uint32_t v) { r = v; }

// Argument conventions shared by the operations.
constexpr std::uint32_t with_flag(std::uint32_t w, std::uint32_t mask, int flag) {
  return flag ? (w | mask) : (w & ~mask);
}
// Tri-state: 0 clears, 1 sets, anything else keeps the bit as read.
constexpr std::uint32_t with_tristate(std::uint32_t w, std::uint32_t mask, int arg) {
  return arg == 0 ? (w & ~mask) : arg == 1 ? (w | mask) : w;
}
// Index bounds are unsigned comparisons, so negative values fail too.
constexpr bool within(int v, unsigned last) { return static_cast<unsigned>(v) <= last; }
// Replaces the bits of mask with field (already shifted into place).
constexpr std::uint32_t with_field(std::uint32_t w, std::uint32_t mask, std::uint32_t field) {
  return (w & ~mask) | (field & mask);
}

}  // namespace zelt::reg

// Marks the operations that form the library's C interface.
#define ZELT_API extern "C" __attribute__((visibility("default")))

#endif
