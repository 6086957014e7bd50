/*
 * Tells private simulated boards picked by default from other devices, a shared system, and
 * private boards requested through the environment.
 */
#include "own_board.h"

#include <cstdlib>
#include <cstring>

#include "open_problem.h"

namespace zelt::tools {

bool own_simulated_board(const std::string &device) {
  if (device.rfind(ZELT_SIM_NODES, 0) != 0) return false;
  char name[64];
  if (zelt_op_which_system(name, sizeof name) != ZELT_OP_PRIVATE) return false;
  const char *asked = std::getenv("ZELT_SIM_SYSTEM");
  return !asked || std::strcmp(asked, "private") != 0;
}

}  // namespace zelt::tools
