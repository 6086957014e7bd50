// The server of a shared system: it makes the system's memory, hands it to
// every process that attaches, keeps board time moving with the wall clock
// (or as told, with manual time), writes the system-wide trace and the
// waveform, frees what
// processes that are gone left open, and answers status, advance and stop.
#ifndef ZELT_SIM_SHARED_SERVER_H
#define ZELT_SIM_SHARED_SERVER_H

#include <string>

#include "zelt_sim.h"

namespace zelt::sim::shared {

// Runs system `name` in this process until it is stopped, SIGINT or
// SIGTERM. Once it accepts clients, "ok" goes down ready_fd (if >= 0);
// when it cannot start, the reason does (and is returned as false).
bool serve(const std::string &name, const Options &o, int ready_fd, std::string &why);

// Runs serve() in a new background process and returns once the system
// accepts clients; false with why when it cannot start (it runs already,
// say).
bool start_server(const std::string &name, const Options &o, std::string &why);

}  // namespace zelt::sim::shared

#endif
