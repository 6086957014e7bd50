// The time discipline of a receiving system, with the model lock held: what
// it does with each message from its generator's server, and when its link
// is lost.
//
// Board time follows the generator's as heard: with manual time it stands
// at the time heard, with the wall clock it runs on from it, and never
// past the time heard plus the delay (Port::bound), so every event, due at
// its send tick plus the delay, is there before its tick comes. Silent for
// longer than the delay (half a second while the generator's time is
// manual: then no time passes while it is silent), the link is lost: every
// receiver's VIO flag sets and board time runs free on the wall clock.
// Heard again, it locks again; the events it did not hear meanwhile are
// counted lost (each message carries the generator's count), events heard
// too late for their tick are counted late and dropped. A generator that
// started again (another run, its time behind ours) is followed a whole
// number of seconds later than its own time: board time never goes back,
// and the timestamp counters stay in step with the generator's seconds.
#ifndef ZELT_SIM_LINK_DISCIPLINE_H
#define ZELT_SIM_LINK_DISCIPLINE_H

#include <cstdint>
#include <string>

#include "host/link/messages.h"
#include "host/wallclock.h"
#include "zelt_sim.h"

namespace zelt::sim {
class HostedSystem;
}

namespace zelt::sim::link {

using wallclock::NS_PER_TICK;
constexpr std::uint64_t MANUAL_SILENCE_NS = 500000000;

// A DOWN message heard at monotonic time ns.
void take(HostedSystem &sys, const Message &m, std::uint64_t ns);
// The link is lost when it has been silent for longer than it may be.
void check(HostedSystem &sys, std::uint64_t ns);
void lose(HostedSystem &sys);

// A tick of this system as the generator's tick at which an item sent
// upstream now is due there (the delay applies both ways).
std::uint64_t upstream_due(const HostedSystem &sys, std::uint64_t tick);

// The receiving end's lines for zelt-sim status.
std::string describe(const HostedSystem &sys);

}  // namespace zelt::sim::link

#endif
