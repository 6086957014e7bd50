// Which system a process's boards belong to. ZELT_SIM_SYSTEM names it:
// "private" for boards of this process alone; NAME for the shared system of
// that name, which must be running; unset, the shared system "default" when
// it runs, otherwise private boards. The choice is made at the first open
// of a board's node; the simulation API's reset() makes a private system.
#ifndef ZELT_SIM_SYSTEMS_H
#define ZELT_SIM_SYSTEMS_H

#include <sys/types.h>

#include <string>

namespace zelt::sim {

class HostedSystem;

constexpr const char *DEFAULT_SYSTEM = "default";
constexpr const char *PRIVATE_SYSTEM = "private";

// The current system; null before the first one is made.
HostedSystem *current_system();

// The system a device open finds: the current one, or the one the
// environment chooses. Null, with errno set and one line on standard error,
// when the system it names does not run.
HostedSystem *system_for_open();

// Makes s (a new system) the current one; the previous one is deleted.
void replace_system(HostedSystem *s);

// The system's name the environment chooses ("private" included).
std::string chosen_system();

// This process's pid, without a system call (a forked child has its own).
pid_t self_pid();

}  // namespace zelt::sim

#endif
