// The only code that touches a board. Both boards keep every register most
// significant byte first; each access here is exactly one load or store of
// the register's full width, with the byte order converted on the host side.
#ifndef ZELT_REGS_H
#define ZELT_REGS_H

#include <cstdint>

#include "field.h"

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

// The bits of mask replaced by those of bits, the rest written back as read.
inline std::uint32_t update32(volatile unsigned int &r, std::uint32_t mask, std::uint32_t bits) {
  return modify32(r, [&](std::uint32_t w) { return update_bits(w, mask, bits); });
}

// Data-buffer windows are byte streams: byte k of the caller's data is byte k
// of the window, so their words go across without conversion.
inline std::uint32_t read_raw32(const volatile unsigned int &r) { return r; }
inline void write_raw32(volatile unsigned int &r, std::uint32_t v) { r = v; }

}  // namespace zelt::reg

// Marks the operations that form the library's C interface.
#define ZELT_API extern "C" __attribute__((visibility("default")))

#endif
