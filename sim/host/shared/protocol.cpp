#include "host/shared/protocol.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/real.h"
#include "host/shared/paths.h"

namespace zelt::sim::shared {

bool socket_address(const std::string &path, sockaddr_un &addr, std::string &why) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    why = path + ": path too long for a socket";
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int connect_to(const std::string &name, std::string &why) {
  if (!valid_name(name)) {
    why = "'" + name.substr(0, NAME_MAX_LEN) +
          "' is no system name (1 to 64 letters, digits, '.', '_' or '-')";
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
  if (connect(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    const int e = errno;
    real::close(sock);
    why = "the simulated system '" + name + "' does not run; start it with: zelt-sim start" +
          (name == "default" ? "" : " --name " + name);
    errno = e == ECONNREFUSED || e == ENOENT ? ENOENT : e;
    return -1;
  }
  return sock;
}

bool send_line(int sock, const std::string &line, int pass_fd) {
  const std::string text = line + "\n";
  iovec iov{const_cast<char *>(text.data()), text.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (pass_fd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr *c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &pass_fd, sizeof(int));
  }
  return sendmsg(sock, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

bool recv_line(int sock, std::string &line, int *got_fd) {
  line.clear();
  if (got_fd) *got_fd = -1;
  for (;;) {
    char c;
    iovec iov{&c, 1};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
    if (n <= 0) return false;
    for (cmsghdr *h = CMSG_FIRSTHDR(&msg); h; h = CMSG_NXTHDR(&msg, h))
      if (h->cmsg_level == SOL_SOCKET && h->cmsg_type == SCM_RIGHTS) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(h), sizeof fd);
        if (got_fd && *got_fd < 0)
          *got_fd = fd;
        else
          real::close(fd);
      }
    if (c == '\n') return true;
    if (line.size() < 4096) line += c;
  }
}

std::string recv_all(int sock) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(sock, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  return out;
}

}  // namespace zelt::sim::shared
