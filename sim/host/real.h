// The C library's own open, mmap, munmap, close, ioctl, fcntl, sigaction and
// dlclose, which the simulator interposes. It reaches files, memory, signal
// actions and the loader only through these.
#ifndef ZELT_SIM_REAL_H
#define ZELT_SIM_REAL_H

#include <signal.h>
#include <sys/types.h>

#include <cstddef>

namespace zelt::sim::real {

int open(const char *path, int flags, mode_t mode);
int openat(int dirfd, const char *path, int flags, mode_t mode);
void *mmap(void *addr, std::size_t len, int prot, int flags, int fd, off_t off);
int munmap(void *addr, std::size_t len);
int close(int fd);
int ioctl(int fd, unsigned long request, void *arg);
int fcntl(int fd, int cmd, void *arg);
int sigaction(int sig, const struct sigaction *act, struct sigaction *old);
int dlclose(void *handle);

}  // namespace zelt::sim::real

#endif
