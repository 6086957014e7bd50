/*
 * Each wrapper calls the definition of its symbol that comes after this library's own in the
 * loader's search order, so the simulator can interpose open, mmap and the others and still reach
 * what lies beneath. The address is looked up on a wrapper's first call and kept in a static
 * pointer of its own for later ones.
 */
#include "host/real.h"

#include <dlfcn.h>

namespace zelt::sim::real {

namespace {
// The next definition after this library's own: the C library's.
template <class F>
F next(F &cached, const char *name) {
  if (!cached) cached = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
  return cached;
}
}  // namespace

int open(const char *path, int flags, mode_t mode) {
  static int (*f)(const char *, int, ...);
  return next(f, "open")(path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, mode_t mode) {
  static int (*f)(int, const char *, int, ...);
  return next(f, "openat")(dirfd, path, flags, mode);
}

void *mmap(void *addr, std::size_t len, int prot, int flags, int fd, off_t off) {
  static void *(*f)(void *, std::size_t, int, int, int, off_t);
  return next(f, "mmap")(addr, len, prot, flags, fd, off);
}

int munmap(void *addr, std::size_t len) {
  static int (*f)(void *, std::size_t);
  return next(f, "munmap")(addr, len);
}

int close(int fd) {
  static int (*f)(int);
  return next(f, "close")(fd);
}

int ioctl(int fd, unsigned long request, void *arg) {
  static int (*f)(int, unsigned long, ...);
  return next(f, "ioctl")(fd, request, arg);
}

// The argument is passed on as a pointer whatever cmd is, so a caller with an integer argument, as
// for F_SETFD, has to cast it.
int fcntl(int fd, int cmd, void *arg) {
  static int (*f)(int, int, ...);
  return next(f, "fcntl")(fd, cmd, arg);
}

int sigaction(int sig, const struct sigaction *act, struct sigaction *old) {
  static int (*f)(int, const struct sigaction *, struct sigaction *);
  return next(f, "sigaction")(sig, act, old);
}

int dlclose(void *handle) {
  static int (*f)(void *);
  return next(f, "dlclose")(handle);
}

}  // namespace zelt::sim::real
