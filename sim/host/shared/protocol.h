// What a shared system's server and its clients say to each other over the
// system's socket: one request line, and a reply. "attach" is answered with
// "ok" and the system's memory file (passed as a descriptor); "status" with
// the system's state; "advance TICKS" and "stop" with "ok" or an error.
#ifndef ZELT_SIM_SHARED_PROTOCOL_H
#define ZELT_SIM_SHARED_PROTOCOL_H

#include <sys/un.h>

#include <string>

namespace zelt::sim::shared {

// The address of the socket at path; false with why (and errno
// ENAMETOOLONG) when the path does not fit in one.
bool socket_address(const std::string &path, sockaddr_un &addr, std::string &why);

// A connection to the server of system `name`; -1 with why (and errno
// ENOENT when the system does not run).
int connect_to(const std::string &name, std::string &why);

// One line (a newline is added), with the descriptor pass_fd if >= 0.
bool send_line(int sock, const std::string &line, int pass_fd = -1);
// One line (without its newline), and a descriptor that came with it.
bool recv_line(int sock, std::string &line, int *got_fd = nullptr);
// Everything up to the end of the connection.
std::string recv_all(int sock);

}  // namespace zelt::sim::shared

#endif
