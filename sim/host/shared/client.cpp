/*
 * Speaks to a system's server over its socket, one line per request. Attaching keeps the
 * connection for as long as the mapped Region lives and receives the memory's descriptor along
 * with the reply; any other request uses a connection of its own and closes it after the reply.
 * Failures come back as a sentence for the user.
 */
#include "host/shared/client.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "host/hosted_system.h"
#include "host/real.h"
#include "host/region.h"
#include "host/shared/protocol.h"
#include "host/shared/watch.h"

namespace zelt::sim::shared {

namespace {

// e is an errno value: ETIMEDOUT gives "did not answer in time", another one adds its system text,
// and 0 adds nothing.
std::string unanswered(const std::string &name, const char *what, int e) {
  return "the server of the simulated system '" + name + "' " + what +
         (e == ETIMEDOUT ? " in time"
          : e            ? std::string(": ") + std::strerror(e)
                         : "");
}

}  // namespace

HostedSystem *attach_system(const std::string &name, std::string &why) {
  const int sock = connect_to(name, why);
  if (sock < 0) return nullptr;
  std::string reply;
  int fd = -1;
  if (!send_line(sock, "attach")) {
    why = unanswered(name, "did not take the request", errno);
  } else if (!recv_line(sock, reply, &fd, ANSWER_MS)) {
    why = errno == EPROTO ? "the simulated system '" + name + "' answered with several descriptors"
          : errno         ? unanswered(name, "did not answer", errno)
                          : unanswered(name, "closed the connection without an answer", 0);
  } else if (reply != "ok" || fd < 0) {
    why = "the simulated system '" + name + "' did not let this process attach" +
          (reply.empty() ? "" : ": " + reply);
  } else {
    const char *bad = nullptr;
    Region *r = Region::attach(fd, sock, &bad);  // owns both from here
    // The region can be consistent in itself and still hold a block of another size than this
    // build needs for that many receivers. Deleting r closes both descriptors.
    if (r && r->header().boards != HostedSystem::bytes(static_cast<int>(r->header().receivers))) {
      delete r;
      r = nullptr;
      bad = ANOTHER_BUILD;
    }
    // Returns here and not through the end of the function, because fd and sock are already closed
    // on this path.
    if (!r) {
      why = "the simulated system '" + name + "': " + bad;
      errno = EPROTO;
      return nullptr;
    }
    HostedSystem *s = new HostedSystem(std::unique_ptr<Region>(r), false);
    watch(*s, sock);
    return s;
  }
  // A descriptor may have arrived even with a reply that was not "ok".
  if (fd >= 0) real::close(fd);
  real::close(sock);
  // Set after the closes, which may change errno themselves.
  errno = EPROTO;
  return nullptr;
}

bool request(const std::string &name, const std::string &line, std::string &reply, int timeout_ms,
             const volatile std::sig_atomic_t *interrupted) {
  const int sock = connect_to(name, reply);
  if (sock < 0) return false;
  bool ok = send_line(sock, line);
  if (!ok) {
    reply = unanswered(name, "did not take the request", errno);
  } else if (!(ok = recv_all(sock, reply, timeout_ms, interrupted))) {
    reply = unanswered(name, "did not answer", errno);
  } else if (reply.empty()) {
    // A connection closed without a byte reads as a complete reply, so it is turned into a failure
    // here.
    reply = unanswered(name, "closed the connection without an answer", 0);
    ok = false;
  }
  real::close(sock);
  return ok;
}

}  // namespace zelt::sim::shared
