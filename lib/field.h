// Register fields in the kernel's style: a field is named by its mask alone,
// and the shift is derived from the mask, so the two can never disagree.
#ifndef ZELT_FIELD_H
#define ZELT_FIELD_H

#include <cstdint>

namespace zelt {

// A field's mask: one run of set bits within the 32-bit register. Masks are
// the boards' constants, so a wrong one (zero, holes, wider than the
// register) stops the build, not the program.
// Called only for a wrong mask, and not constexpr: the compiler names it.
void a_field_mask_is_one_run_of_bits_within_32();

class Mask {
 public:
  consteval Mask(std::uint64_t bits) : bits_(static_cast<std::uint32_t>(bits)) {
    const std::uint64_t low = bits ? bits >> __builtin_ctzll(bits) : 0;
    if (bits == 0 || bits > 0xFFFFFFFFu || (low & (low + 1)) != 0)
      a_field_mask_is_one_run_of_bits_within_32();
  }
  constexpr operator std::uint32_t() const { return bits_; }

 private:
  std::uint32_t bits_;
};

constexpr unsigned field_shift(Mask mask) { return __builtin_ctz(mask); }

// The largest value the field of mask holds.
constexpr std::uint32_t field_max(Mask mask) { return mask >> field_shift(mask); }

// Whether v fits in the field of mask.
constexpr bool field_fits(Mask mask, std::uint32_t v) { return v <= field_max(mask); }

// A value that does not fit is a fault of the caller, who checks its
// arguments first: in a constant it does not compile, at run time it stops
// the program rather than write other bits.
[[noreturn]] inline void field_overflow() { __builtin_trap(); }

// v placed in the field of mask.
constexpr std::uint32_t field_prep(Mask mask, std::uint32_t v) {
  if (!field_fits(mask, v)) field_overflow();
  return v << field_shift(mask);
}

// The field of mask taken out of w.
constexpr std::uint32_t field_get(Mask mask, std::uint32_t w) {
  return (w & mask) >> field_shift(mask);
}

// w with the bits of mask replaced by those of bits.
constexpr std::uint32_t update_bits(std::uint32_t w, std::uint32_t mask, std::uint32_t bits) {
  return (w & ~mask) | (bits & mask);
}

// The conventions of the operations' arguments. Flag: 0 clears the bits, any
// other value sets them. Tri-state: 0 clears, 1 sets, anything else keeps
// them as read.
constexpr std::uint32_t with_flag(std::uint32_t w, std::uint32_t mask, int flag) {
  return flag ? (w | mask) : (w & ~mask);
}
constexpr std::uint32_t with_tristate(std::uint32_t w, std::uint32_t mask, int arg) {
  return arg == 0 ? (w & ~mask) : arg == 1 ? (w | mask) : w;
}

// Bit n, or none for a negative n.
constexpr std::uint32_t one_bit(int n) { return n < 0 ? 0 : std::uint32_t{1} << n; }

// lo <= v <= hi, compared as unsigned numbers so that no value wraps into
// the range (a negative index is out of 0..n).
constexpr bool in_range(int v, int lo, int hi) {
  return static_cast<unsigned>(v) - static_cast<unsigned>(lo) <=
         static_cast<unsigned>(hi) - static_cast<unsigned>(lo);
}

}  // namespace zelt

#endif
