/*
 * Checks an ADDR:PORT text and builds its ZeroMQ TCP endpoint; why is filled before the first
 * test, so early returns have a reason, and e.zmq is written only on success.
 */
#include "host/link/endpoint.h"

#include <cctype>

namespace zelt::sim::link {

bool parse_endpoint(const std::string &text, bool any_port, Endpoint &e, std::string &why) {
  why = "'" + text.substr(0, 80) + "' is no ADDR:PORT";
  // The last colon splits: "[::1]:5000" gives "[::1]" and "5000".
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
    // Tested after each digit, so a long row of digits cannot overflow n.
    if (n > 65535) return false;
  }
  if (n == 0 && !any_port) {
    why = "'" + text.substr(0, 80) + "': port 0 serves on any free port, it is nothing to reach";
    return false;
  }
  e.zmq = "tcp://" + addr + ":" + (n == 0 ? "*" : port);
  return true;
}

}  // namespace zelt::sim::link
