// Where the shared systems of a user live: one folder, mode 0700, holding a
// socket and a lock file per running system. Only its user can reach it;
// a folder that is not the user's own (or open to others) is refused.
#ifndef ZELT_SIM_SHARED_PATHS_H
#define ZELT_SIM_SHARED_PATHS_H

#include <string>
#include <vector>

namespace zelt::sim::shared {

constexpr std::size_t NAME_MAX_LEN = 64;

// What is wrong with a system's name, "" for none. A name is 1 to 64
// letters, digits, '.', '_' or '-', not starting with '.', and not
// "private" (which names the boards of one process). Every command, the
// server and the simulator check names with this.
std::string name_problem(const std::string &name);

// The user's folder ($XDG_RUNTIME_DIR/zelt-sim, or /tmp/zelt-sim-UID), made
// if needed; "" with why (and errno) when it cannot be used.
std::string folder(std::string &why);

std::string socket_path(const std::string &folder, const std::string &name);
std::string lock_path(const std::string &folder, const std::string &name);
// The names of the systems whose socket lies in the folder (a server that
// died may have left its socket), sorted.
std::vector<std::string> socket_names(const std::string &folder);

}  // namespace zelt::sim::shared

#endif
