/**
 * @file cpp/dbuf.hpp
 * @brief Sending a data buffer, which both boards' transmitters do alike.
 */
#ifndef ZELT_CPP_DBUF_HPP
#define ZELT_CPP_DBUF_HPP

#include <cerrno>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zelt {

/** @cond internal */
namespace detail {
// A data buffer to send: 4 to largest bytes, a multiple of 4; the size, or
// EBUSY when the transmitter is off or still sending.
template <class Regs>
std::size_t send_buffer(const char *op, int (*send)(volatile Regs *, const char *, int),
                        volatile Regs *regs, std::span<const std::byte> dbuf, std::size_t largest) {
  if (dbuf.size() < 4 || dbuf.size() > largest || dbuf.size() % 4)
    throw std::invalid_argument(std::string(op) + ": dbuf must be 4 to " + std::to_string(largest) +
                                " bytes, a multiple of 4, not " + std::to_string(dbuf.size()));
  const int sent =
      send(regs, reinterpret_cast<const char *>(dbuf.data()), static_cast<int>(dbuf.size()));
  if (sent < 0)
    throw std::system_error(
        EBUSY, std::generic_category(),
        std::string(op) + ": the transmitter is not in data-buffer mode or not ready");
  return static_cast<std::size_t>(sent);
}
}  // namespace detail
/** @endcond */

}  // namespace zelt

#endif  // ZELT_CPP_DBUF_HPP
