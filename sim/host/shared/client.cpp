#include "host/shared/client.h"

#include <cerrno>
#include <memory>

#include "host/hosted_system.h"
#include "host/real.h"
#include "host/region.h"
#include "host/shared/protocol.h"

namespace zelt::sim::shared {

HostedSystem *attach_system(const std::string &name, std::string &why) {
  const int sock = connect_to(name, why);
  if (sock < 0) return nullptr;
  std::string reply;
  int fd = -1;
  if (!send_line(sock, "attach") || !recv_line(sock, reply, &fd) || reply != "ok" || fd < 0) {
    why = "the simulated system '" + name + "' did not let this process attach" +
          (reply.empty() ? "" : ": " + reply);
    if (fd >= 0) real::close(fd);
    real::close(sock);
    errno = EPROTO;
    return nullptr;
  }
  const char *bad = nullptr;
  Region *r = Region::attach(fd, sock, &bad);  // owns both from here
  if (r && r->header().boards != System::bytes(static_cast<int>(r->header().receivers))) {
    delete r;
    r = nullptr;
    bad = ANOTHER_BUILD;
  }
  if (!r) {
    why = "the simulated system '" + name + "': " + bad;
    errno = EPROTO;
    return nullptr;
  }
  return new HostedSystem(std::unique_ptr<Region>(r), false);
}

bool request(const std::string &name, const std::string &line, std::string &reply) {
  const int sock = connect_to(name, reply);
  if (sock < 0) return false;
  const bool sent = send_line(sock, line);
  reply = sent ? recv_all(sock) : "the system's server did not take the request";
  real::close(sock);
  return sent;
}

}  // namespace zelt::sim::shared
