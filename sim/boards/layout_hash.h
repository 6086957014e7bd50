// A number that follows the layout of plain state shared between builds: a
// hash of the sizes and offsets of its structures and their members. Two
// builds whose state is laid out differently get different numbers.
#ifndef ZELT_SIM_LAYOUT_HASH_H
#define ZELT_SIM_LAYOUT_HASH_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace zelt::sim {

// FNV-1a over the facts' bytes.
constexpr std::uint32_t layout_hash(std::initializer_list<std::size_t> facts) {
  std::uint32_t h = 2166136261u;
  for (std::size_t f : facts)
    for (unsigned byte = 0; byte < sizeof f; ++byte) {
      h ^= static_cast<std::uint32_t>(f >> (8 * byte) & 0xFF);
      h *= 16777619u;
    }
  return h;
}

}  // namespace zelt::sim

// A member's size and offset, the two facts that place it.
#define ZELT_LAYOUT_MEMBER(type, member) sizeof(type::member), offsetof(type, member)

#endif
