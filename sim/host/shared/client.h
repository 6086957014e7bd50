// A process's side of a shared system: attaching to it (its memory mapped
// and the boards built over it) and asking its server for something.
#ifndef ZELT_SIM_SHARED_CLIENT_H
#define ZELT_SIM_SHARED_CLIENT_H

#include <string>

namespace zelt::sim {

class HostedSystem;

namespace shared {

// The running system `name`, for this process; null with why, and errno
// ENOENT when it does not run.
HostedSystem *attach_system(const std::string &name, std::string &why);

// One request to the server of system `name` and its whole reply; false
// with why in the reply when the system does not run.
bool request(const std::string &name, const std::string &line, std::string &reply);

}  // namespace shared
}  // namespace zelt::sim

#endif
