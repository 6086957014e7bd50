// A link's address as the command line gives it, ADDR:PORT (an IPv6
// address in brackets), as a ZeroMQ TCP endpoint. Only TCP, only an
// address and a port: what the user wrote cannot name another transport.
// Inline: the zelt-sim command checks its options with it before it starts
// anything.
#ifndef ZELT_SIM_LINK_ENDPOINT_H
#define ZELT_SIM_LINK_ENDPOINT_H

#include <cctype>
#include <string>

namespace zelt::sim::link {

struct Endpoint {
  std::string zmq;  // tcp://ADDR:PORT (port 0, to serve: tcp://ADDR:*, any free port)
  bool ipv6 = false;
};

// False with why when `text` is no ADDR:PORT; port 0 only where any_port.
inline bool parse_endpoint(const std::string &text, bool any_port, Endpoint &e, std::string &why) {
  const std::string shown = "'" + text.substr(0, 80) + "'";
  why = shown + " is no ADDR:PORT (ADDR a host name, an IPv4 address or an IPv6 one in brackets)";
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || text.size() > 120)
    return false;
  std::string addr = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  e.ipv6 = addr.front() == '[';
  if (e.ipv6 && (addr.size() < 3 || addr.back() != ']')) return false;
  for (const char c : e.ipv6 ? addr.substr(1, addr.size() - 2) : addr)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_' &&
        !(e.ipv6 && c == ':'))
      return false;
  unsigned long n = 0;
  for (const char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    n = n * 10 + static_cast<unsigned long>(c - '0');
    if (n > 65535) {
      why = shown + ": PORT must be " + (any_port ? "0" : "1") + "..65535";
      return false;
    }
  }
  if (n == 0 && !any_port) {
    why = shown + ": port 0 serves on any free port, it is nothing to reach";
    return false;
  }
  e.zmq = "tcp://" + addr + ":" + (n == 0 ? "*" : port);
  return true;
}

}  // namespace zelt::sim::link

#endif
