// Whether a process that holds something in a shared system still runs: a
// process that has exited, or died and waits to be reaped (a zombie), holds
// nothing any more.
#ifndef ZELT_SIM_PROCESS_ALIVE_H
#define ZELT_SIM_PROCESS_ALIVE_H

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/real.h"

namespace zelt::sim {

inline bool process_alive(pid_t pid) {
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  char path[32], stat[128] = {};
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = real::open(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return true;  // no /proc: what kill said
  const ssize_t n = ::read(fd, stat, sizeof stat - 1);
  real::close(fd);
  const char *state = n > 0 ? std::strrchr(stat, ')') : nullptr;  // "pid (comm) S ..."
  return !(state && state[1] == ' ' && state[2] == 'Z');
}

}  // namespace zelt::sim

#endif
