// Where a web view listens: "PORT", ":PORT" or "ADDRESS:PORT" (an IPv6
// address in brackets), the address 127.0.0.1 unless given. It binds only
// to a loopback address unless told that others may reach it, since the
// view shows every board of the user.
#ifndef ZELT_SIM_WEB_ADDRESS_H
#define ZELT_SIM_WEB_ADDRESS_H

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace zelt::sim::web {

struct Address {
  std::string host;  // numeric
  int port = 0;
};

// False with why for a malformed address, or one outside loopback unless
// public_ok.
inline bool parse_address(const std::string &text, bool public_ok, Address &out, std::string &why) {
  const std::size_t colon = text.rfind(':');
  std::string host = colon == std::string::npos ? "" : text.substr(0, colon);
  const std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host.empty() || host == "localhost") host = "127.0.0.1";
  char *end = nullptr;
  const long p = std::strtol(port.c_str(), &end, 10);
  if (port.empty() || *end != '\0' || p < 1 || p > 65535) {
    why = "--web needs [ADDRESS:]PORT with PORT 1..65535, got '" + text.substr(0, 60) + "'";
    return false;
  }
  unsigned char bytes[16];
  bool loopback;
  if (inet_pton(AF_INET, host.c_str(), bytes) == 1) {
    loopback = bytes[0] == 127;
  } else if (inet_pton(AF_INET6, host.c_str(), bytes) == 1) {
    static const unsigned char one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    loopback = std::memcmp(bytes, one, sizeof one) == 0;
  } else {
    why = "--web: '" + host.substr(0, 60) + "' is no numeric IPv4 or IPv6 address";
    return false;
  }
  if (!loopback && !public_ok) {
    why = "--web " + text.substr(0, 60) +
          ": the view shows every board of this user to whoever reaches it, so it binds only "
          "to a loopback address (127.0.0.1, ::1) unless --web-public is given";
    return false;
  }
  out = {host, static_cast<int>(p)};
  return true;
}

}  // namespace zelt::sim::web

#endif
