// Writing the simulator's files: a file's path made absolute, a whole
// buffer written to a file descriptor, and a file that cannot be written
// said on standard error.
#ifndef ZELT_SIM_WRITE_ALL_H
#define ZELT_SIM_WRITE_ALL_H

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace zelt::sim {

// path from this process's working directory, for a file that processes in
// other working directories write too; as given when it is absolute already
// (or the working directory is unknown).
inline std::string absolute(const std::string &path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

// False when it cannot (errno tells why).
inline bool write_all(int fd, const char *p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// "zelt-sim: cannot write the <what> to <path>: <reason of err>"
inline void warn_unwritable(const char *what, const char *path, int err) {
  char msg[PATH_MAX + 128];
  const int n = std::snprintf(msg, sizeof msg, "zelt-sim: cannot write the %s to %s: %s\n", what,
                              path, std::strerror(err));
  if (n > 0) (void)!::write(STDERR_FILENO, msg, std::min<std::size_t>(n, sizeof msg - 1));
}

}  // namespace zelt::sim

#endif
