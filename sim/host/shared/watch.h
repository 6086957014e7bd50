// A client's connection to its system's server, watched. A server that
// ends without stopping the system (killed) leaves the attached processes
// on boards that no new program reaches: a system started again under the
// name is another one. The process is told so once on standard error, at
// the moment the server goes, by a thread that blocks every signal.
#ifndef ZELT_SIM_SHARED_WATCH_H
#define ZELT_SIM_SHARED_WATCH_H

namespace zelt::sim {

class HostedSystem;

namespace shared {

// Watches link, the connection to the server of s (owned by s's region).
void watch(HostedSystem &s, int link);
// Stops watching s, if it is the system watched; before s is deleted.
void unwatch(const HostedSystem *s);
// Whether the server of s, watched, has gone.
bool server_gone(const HostedSystem &s);

}  // namespace shared
}  // namespace zelt::sim

#endif
