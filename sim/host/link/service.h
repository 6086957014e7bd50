// The link's thread in a shared system's server: it serves the system's
// generator link to remote systems (a ZeroMQ ROUTER socket bound where
// --link-serve says; each receiving system is a DEALER that says UP now
// and then, and gets every DOWN message), takes the receivers' link from
// the system that --link-from names, relays what it takes to its own
// receiving systems (a fan-out tree), and sends upstream what the
// receivers send back. One link per server process.
#ifndef ZELT_SIM_LINK_SERVICE_H
#define ZELT_SIM_LINK_SERVICE_H

#include <string>

#include "zelt_sim.h"

namespace zelt::sim {
class HostedSystem;
}

namespace zelt::sim::link {

// Starts the link that the options ask for (nothing when they ask for
// none), with the server's system current; false with why.
bool start(HostedSystem &sys, const shared::Options &o, std::string &why);
// Says BYE to the receiving systems and ends the thread. Without the model lock.
void stop();
// The link's lines for zelt-sim status ("" without a link), with the model lock held.
std::string status();
// Board time follows a remote generator: it is not advanced here (why).
bool follows(std::string &why);
// With manual time: every linked system has taken what was sent until now
// (and sent what its receivers sent back), and stands at this time.
void settle();

}  // namespace zelt::sim::link

#endif
