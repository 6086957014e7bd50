// What a shared system's server and its clients say to each other over the
// system's socket: one request line, and a reply. "attach" is answered with
// "ok" and the system's memory file (passed as a descriptor), and the
// connection stays open while the client is attached; "status" with the
// system's state; "advance TICKS" with "ok TICK DONE" (the board time
// reached and the ticks advanced) or, when the client closes its side
// first, "stopped TICK DONE"; "stop" with
// "ok". Errors are "error: WHY". A request carries no descriptor.
#ifndef ZELT_SIM_SHARED_PROTOCOL_H
#define ZELT_SIM_SHARED_PROTOCOL_H

#include <sys/types.h>
#include <sys/un.h>

#include <csignal>
#include <string>

namespace zelt::sim::shared {

// The longest request line a server takes, newline included.
constexpr std::size_t REQUEST_MAX = 256;

// The address of the socket at path; false with why (and errno
// ENAMETOOLONG) when the path does not fit in one.
bool socket_address(const std::string &path, sockaddr_un &addr, std::string &why);

// A connection to the server of system `name`; -1 with why, and errno
// ENOENT when no server runs (no socket, or nobody listening at it).
int connect_to(const std::string &name, std::string &why);

// One line (a newline is added), with the descriptor pass_fd if >= 0.
bool send_line(int sock, const std::string &line, int pass_fd = -1);

// One line (without its newline) within timeout_ms, and the one descriptor
// that came with it (-1 for none). A reply with more descriptors is refused
// (each closed, errno EPROTO); so is a line longer than 4 KiB.
bool recv_line(int sock, std::string &line, int *got_fd, int timeout_ms);

// Everything up to the end of the connection. timeout_ms < 0 waits as long
// as it takes; then, once *interrupted is set, this side of the connection
// is closed (the server's cue to call the request off) and the rest of the
// reply is still read. Signals in between are no end.
bool recv_all(int sock, std::string &out, int timeout_ms,
              const volatile std::sig_atomic_t *interrupted = nullptr);

// Bytes of a request, without blocking: like recv(), but every descriptor
// that came with them is closed and counted in *passed (which a message
// whose descriptors did not all fit counts as more).
ssize_t recv_closing_fds(int sock, char *buf, std::size_t size, int *passed);

}  // namespace zelt::sim::shared

#endif
