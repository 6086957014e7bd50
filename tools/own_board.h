// Whether a tool runs on simulated boards that are its process's own: no
// shared system ran when it opened them, and nobody asked for private ones.
#ifndef ZELT_TOOLS_OWN_BOARD_H
#define ZELT_TOOLS_OWN_BOARD_H

#include <string>

namespace zelt::tools {

// True when `device` is a simulated node served by boards of this process
// alone, chosen because no shared system runs (ZELT_SIM_SYSTEM is not
// "private"). Asked after the open, which has chosen the system.
bool own_simulated_board(const std::string &device);

}  // namespace zelt::tools

#endif
