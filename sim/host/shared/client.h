// A process's side of a shared system: attaching to it (its memory mapped
// and the boards built over it) and asking its server for something.
#ifndef ZELT_SIM_SHARED_CLIENT_H
#define ZELT_SIM_SHARED_CLIENT_H

#include <csignal>
#include <string>

namespace zelt::sim {

class HostedSystem;

namespace shared {

// How long a server may take to answer a request other than advance.
constexpr int ANSWER_MS = 5000;

// The running system `name`, for this process; null with why, and errno
// ENOENT when it does not run (no server at its socket).
HostedSystem *attach_system(const std::string &name, std::string &why);

// One request to the server of system `name` and its whole reply; false
// with why in the reply when it was not answered (the system does not run,
// the request could not be sent, no answer within timeout_ms, an empty
// answer). See recv_all for timeout_ms < 0 and interrupted.
bool request(const std::string &name, const std::string &line, std::string &reply,
             int timeout_ms = ANSWER_MS, const volatile std::sig_atomic_t *interrupted = nullptr);

}  // namespace shared
}  // namespace zelt::sim

#endif
