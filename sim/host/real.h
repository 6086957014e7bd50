// The C library's own open, mmap, munmap, close, ioctl and fcntl, which the
// driver stand-in interposes. The simulator reaches files and memory only
// through these.
#ifndef ZELT_SIM_REAL_H
#define ZELT_SIM_REAL_H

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

}  // namespace zelt::sim::real

#endif
