// zelt-evr's monitor: every event the receiver saves in its FIFO, printed as
// it arrives, taken out when the receiver's interrupt says it is there.
#ifndef ZELT_TOOLS_MONITOR_H
#define ZELT_TOOLS_MONITOR_H

#include <erapi.h>

#include "cli.h"

namespace zelt::tools {

// Adds the monitor command; `er` and `fd` are the open receiver's register
// block and descriptor, set by the time the command runs.
void add_monitor(Command &root, volatile ZeltErRegs *const &er, const int &fd);

}  // namespace zelt::tools

#endif
