// A whole buffer written to a file descriptor, or false (errno tells why).
#ifndef ZELT_SIM_WRITE_ALL_H
#define ZELT_SIM_WRITE_ALL_H

#include <unistd.h>

#include <cstddef>

namespace zelt::sim {

inline bool write_all(int fd, const char *p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace zelt::sim

#endif
