#include "host/shared/protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/real.h"
#include "host/shared/paths.h"
#include "host/wallclock.h"

namespace zelt::sim::shared {

namespace {

constexpr std::size_t kLineMax = 4096;
constexpr int kFdRoom = 8;  // descriptors one message can bring in, before MSG_CTRUNC

// Milliseconds left until deadline_ms (a monotonic time); -1 waits forever.
int left(std::int64_t deadline_ms) {
  if (deadline_ms < 0) return -1;
  const auto now = static_cast<std::int64_t>(wallclock::monotonic_ms());
  return now >= deadline_ms ? 0 : static_cast<int>(deadline_ms - now);
}

std::int64_t deadline(int timeout_ms) {
  return timeout_ms < 0 ? -1 : static_cast<std::int64_t>(wallclock::monotonic_ms()) + timeout_ms;
}

// Waits until sock is readable: 1. A signal is no end of the wait; with
// step_ms >= 0, though, the wait returns 0 after a signal or step_ms, so
// that the caller can look around. -1 with errno (ETIMEDOUT once the
// deadline has passed).
int readable(int sock, std::int64_t until, int step_ms = -1) {
  for (;;) {
    pollfd p{sock, POLLIN, 0};
    int wait = left(until);
    if (step_ms >= 0 && (wait < 0 || wait > step_ms)) wait = step_ms;
    const int n = poll(&p, 1, wait);
    if (n > 0) return 1;
    if (n < 0 && errno != EINTR) return -1;
    if (left(until) == 0) {
      errno = ETIMEDOUT;
      return -1;
    }
    if (step_ms >= 0) return 0;
  }
}

// The descriptors a received message brought: each closed, except one
// kept in *keep when it came alone. Returns how many came; a message whose
// control data did not fit counts one more.
int take_fds(msghdr &msg, int *keep) {
  int n = 0, first = -1;
  for (cmsghdr *h = CMSG_FIRSTHDR(&msg); h; h = CMSG_NXTHDR(&msg, h)) {
    if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (h->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(h) + i * sizeof(int), sizeof fd);
      if (++n == 1 && keep)
        first = fd;
      else
        real::close(fd);
    }
  }
  if (msg.msg_flags & MSG_CTRUNC) ++n;
  if (n == 1 && keep) {
    *keep = first;
  } else if (first >= 0) {
    real::close(first);
  }
  return n;
}

ssize_t recv_msg(int sock, char *buf, std::size_t size, int flags, int *keep, int *passed) {
  iovec iov{buf, size};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(kFdRoom * sizeof(int))];
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do n = recvmsg(sock, &msg, flags | MSG_CMSG_CLOEXEC);
  while (n < 0 && errno == EINTR);
  if (n >= 0) *passed += take_fds(msg, keep);
  return n;
}

}  // namespace

bool socket_address(const std::string &path, sockaddr_un &addr, std::string &why) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    why = path + ": path too long for a socket (" + std::to_string(sizeof addr.sun_path - 1) +
          " bytes at most)";
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int connect_to(const std::string &name, std::string &why) {
  if (const std::string bad = name_problem(name); !bad.empty()) {
    why = bad;
    errno = EINVAL;
    return -1;
  }
  const std::string dir = folder(why);
  if (dir.empty()) return -1;
  sockaddr_un addr;
  if (!socket_address(socket_path(dir, name), addr, why)) return -1;
  const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) {
    why = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  // A signal during a wait for room in the server's backlog is no end: a
  // local socket's connect is then not under way, so it is made again.
  int r;
  while ((r = connect(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr)) != 0 &&
         errno == EINTR) {
  }
  if (r != 0 && errno == EISCONN) r = 0;
  if (r != 0) {
    const int e = errno;
    real::close(sock);
    if (e == ECONNREFUSED || e == ENOENT) {
      why = "the simulated system '" + name + "' does not run; start it with: zelt-sim start" +
            (name == "default" ? "" : " --name " + name);
      errno = ENOENT;
    } else {
      why = "the simulated system '" + name + "': " + socket_path(dir, name) + ": " +
            std::strerror(e);
      errno = e;
    }
    return -1;
  }
  return sock;
}

bool send_line(int sock, const std::string &line, int pass_fd) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    iovec iov{const_cast<char *>(text.data() + done), text.size() - done};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (pass_fd >= 0 && done == 0) {
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      cmsghdr *c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(c), &pass_fd, sizeof(int));
    }
    const ssize_t n = sendmsg(sock, &msg, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool recv_line(int sock, std::string &line, int *got_fd, int timeout_ms) {
  line.clear();
  *got_fd = -1;
  const std::int64_t until = deadline(timeout_ms);
  int passed = 0;
  for (;;) {
    if (readable(sock, until) < 0) break;
    char c;
    // One byte at a time: what follows the line is not this reader's.
    const ssize_t n = recv_msg(sock, &c, 1, 0, got_fd, &passed);
    if (n == 0) errno = 0;  // closed without a whole line
    if (n <= 0) break;
    if (passed > 1) break;
    if (c == '\n') return true;
    if (line.size() == kLineMax) break;
    line += c;
  }
  const int e = passed > 1 ? EPROTO : errno;
  if (*got_fd >= 0) real::close(*got_fd);
  *got_fd = -1;
  errno = e;
  return false;
}

bool recv_all(int sock, std::string &out, int timeout_ms,
              const volatile std::sig_atomic_t *interrupted) {
  out.clear();
  const std::int64_t until = deadline(timeout_ms);
  bool called_off = false;
  char buf[4096];
  for (;;) {
    if (interrupted && *interrupted && !called_off) {
      shutdown(sock, SHUT_WR);
      called_off = true;
    }
    // A caller that can be interrupted looks at its flag ten times a second.
    const int r = readable(sock, until, interrupted && !called_off ? 100 : -1);
    if (r < 0) return false;
    if (r == 0) continue;
    int passed = 0;
    const ssize_t n = recv_msg(sock, buf, sizeof buf, 0, nullptr, &passed);
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

ssize_t recv_closing_fds(int sock, char *buf, std::size_t size, int *passed) {
  return recv_msg(sock, buf, size, MSG_DONTWAIT, nullptr, passed);
}

}  // namespace zelt::sim::shared
