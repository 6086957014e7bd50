#include "own_board.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace zelt::tools {

bool own_simulated_board(const std::string &device) {
  // The simulator's name for the system of this process's boards, when the
  // simulator is in the process.
  using SystemName = int (*)(char *, std::size_t);
  auto system_name = reinterpret_cast<SystemName>(dlsym(RTLD_DEFAULT, "zelt_sim_system"));
  if (!system_name || device.rfind("/dev/zelt-sim/", 0) != 0) return false;
  char name[64];
  if (system_name(name, sizeof name) < 0 || std::strcmp(name, "private") != 0) return false;
  const char *asked = std::getenv("ZELT_SIM_SYSTEM");
  return !asked || std::strcmp(asked, "private") != 0;
}

}  // namespace zelt::tools
