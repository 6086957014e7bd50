// A link's address as the command line gives it, ADDR:PORT (an IPv6
// address in brackets), as a ZeroMQ TCP endpoint. Only TCP, only an
// address and a port: what the user wrote cannot name another transport.
#ifndef ZELT_SIM_LINK_ENDPOINT_H
#define ZELT_SIM_LINK_ENDPOINT_H

#include <string>

namespace zelt::sim::link {

struct Endpoint {
  std::string zmq;  // tcp://ADDR:PORT (port 0, to serve: tcp://ADDR:*, any free port)
  bool ipv6 = false;
};

// False with why when `text` is no ADDR:PORT; port 0 only where any_port.
bool parse_endpoint(const std::string &text, bool any_port, Endpoint &e, std::string &why);

}  // namespace zelt::sim::link

#endif
