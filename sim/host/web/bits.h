// The names of the bits the web view decodes: the words the library's
// dumps print (bit_names.h), and the header's names for the registers no
// dump shows.
#ifndef ZELT_SIM_WEB_BITS_H
#define ZELT_SIM_WEB_BITS_H

#include <cstdint>
#include <string>
#include <vector>

#include "bit_names.h"

namespace zelt::sim::web {

using zelt::BitName;
namespace names = zelt::bit_names;

inline constexpr BitName EVR_IRQENABLE_NAMES[] = {
    {EVR_IRQENABLE_IRQEN, "IRQEN"}, {EVR_IRQENABLE_DBUF, "DBUF"}, {EVR_IRQENABLE_PULSE, "PULSE"},
    {EVR_IRQENABLE_EVENT, "EVENT"}, {EVR_IRQENABLE_HB, "HB"},     {EVR_IRQENABLE_FF, "FF"},
    {EVR_IRQENABLE_VIO, "VIO"}};
inline constexpr BitName EVG_CONTROL_NAMES[] = {{EVG_CONTROL_MASTEREN, "MASTEREN"},
                                                {EVG_CONTROL_RXDIS, "RXDIS"}};
inline constexpr BitName EVG_IRQFLAG_NAMES[] = {{EVG_IRQFLAG_VIOFLAG, "VIOFLAG"}};

// The names of the bits of v that are set, in table order.
template <std::size_t N>
std::vector<std::string> set_names(std::uint32_t v, const BitName (&table)[N]) {
  std::vector<std::string> out;
  for (const BitName &b : table)
    if (v & b.mask) out.emplace_back(b.name);
  return out;
}

}  // namespace zelt::sim::web

#endif
