/**
 * @file cpp/args.hpp
 * @brief Integer arguments of any width, checked before they reach the C operations.
 *
 * Every number that an operation takes is a zelt::Integer: any integer type and unscoped
 * enumeration converts to it (bool, floating point and scoped enumerations do not), so a wide value
 * is not narrowed on the way in. Each operation then checks it against the range that the operation
 * acts on and throws std::invalid_argument, naming the operation, the argument and the range, for
 * any value outside it, before a register is touched.
 */
#ifndef ZELT_CPP_ARGS_HPP
#define ZELT_CPP_ARGS_HPP

#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace zelt {

/** An integer of any integer type but bool, with its value whole. */
class Integer {
 public:
  /** @brief Takes any integer but a bool. @param value the number, of any width. */
  template <std::integral T>
  requires(!std::same_as<T, bool>) constexpr Integer(
      T value) noexcept  // NOLINT: implicit on purpose, as a number is
      : negative_(value < 0),
        magnitude_(value < 0 ? 0 - static_cast<std::uintmax_t>(value)
                             : static_cast<std::uintmax_t>(value)) {}

  /** @brief Takes an unscoped enumeration's value, as C would. @param value an enumerator. */
  template <class T>
  requires std::is_enum_v<T> && std::is_convertible_v<T, std::underlying_type_t<T>>
  constexpr Integer(T value) noexcept  // NOLINT: implicit, as the enumerator's number is
      : Integer(static_cast<std::underlying_type_t<T>>(value)) {}

  /** @brief Whether the value is within lo..hi. @param lo the least. @param hi the greatest.
   * @return true when lo <= value <= hi. */
  constexpr bool within(long long lo, long long hi) const noexcept {
    if (!negative_)
      return std::cmp_greater_equal(magnitude_, lo) && std::cmp_less_equal(magnitude_, hi);
    const std::uintmax_t below = lo < 0 ? 0 - static_cast<std::uintmax_t>(lo) : 0;
    const std::uintmax_t above = hi < 0 ? 0 - static_cast<std::uintmax_t>(hi) : 0;
    return lo < 0 && magnitude_ <= below && (hi >= 0 || magnitude_ >= above);
  }
  /** @brief The value, once within() said it fits. @return it as a long long. */
  constexpr long long value() const noexcept {
    return negative_ ? static_cast<long long>(0 - magnitude_) : static_cast<long long>(magnitude_);
  }
  /** @brief The value in decimal, whatever its size. @return its digits. */
  std::string str() const { return (negative_ ? "-" : "") + std::to_string(magnitude_); }

 private:
  bool negative_;
  std::uintmax_t magnitude_;
};

/** @cond internal */
namespace detail {

inline std::string bound(long long v) {
  if (v < 0xFFFF) return std::to_string(v);
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned long long u = static_cast<unsigned long long>(v); u; u >>= 4)
    hex.insert(hex.begin(), digits[u & 15]);
  return "0x" + hex;
}

[[noreturn]] inline void refuse(const char *op, const char *name, long long lo, long long hi,
                                const std::string &got) {
  throw std::invalid_argument(std::string(op) + ": " + name + " must be " + bound(lo) + ".." +
                              bound(hi) + ", not " + got);
}

// The argument as the C type C takes it, once it is within lo..hi (a
// register word of 0..0xFFFFFFFF goes to an int as its 32 bits).
template <class C = int>
C checked(const char *op, const char *name, Integer v, long long lo, long long hi) {
  if (!v.within(lo, hi)) refuse(op, name, lo, hi, v.str());
  return static_cast<C>(v.value());
}

// A 32-bit word passed unchanged.
template <class C = int>
C word(const char *op, const char *name, Integer v) {
  return static_cast<C>(checked<std::uint32_t>(op, name, v, 0, 0xFFFFFFFF));
}

// A value the operation may keep: none is -1, outside every range it takes.
inline int optional(const char *op, const char *name, std::optional<Integer> v, long long lo,
                    long long hi) {
  return v ? checked(op, name, *v, lo, hi) : -1;
}

// A tri-state: 1 sets, 0 clears, -1 keeps.
inline int tristate(std::optional<bool> on) { return on ? (*on ? 1 : 0) : -1; }

}  // namespace detail
/** @endcond */

}  // namespace zelt

#endif  // ZELT_CPP_ARGS_HPP
