// Manual time of a shared system moved forward: by its server for a
// program that asks over a connection, or by a program attached to the
// system in its own process, under the system's lock. Either way in steps
// that hold the boards a few milliseconds at a time, so that other
// programs and status requests get in between.
#ifndef ZELT_SIM_SHARED_ADVANCE_H
#define ZELT_SIM_SHARED_ADVANCE_H

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <string>

namespace zelt::sim {

class HostedSystem;

namespace shared {

// Why an advance of `ticks` cannot start at board time `now` ("" when it
// can). With the model lock held.
std::string advance_refused(const HostedSystem &sys, std::uint64_t now, std::uint64_t ticks);

// Advances run one after the other: the turn of this thread of this
// process, taken (false while another live one has it) and given back. With
// the model lock held.
bool take_advance_turn(HostedSystem &sys);
void give_advance_turn(HostedSystem &sys);

// One step towards board time `to`: at most a few milliseconds of the
// boards' work, with the model lock held; true once board time is `to`.
bool advance_step(HostedSystem &sys, std::uint64_t to);

// Whether this process may advance the system itself: it is attached to
// it, the system runs (not stopped, its server still there: a system
// started again under the name is another one, which its server advances),
// and no link to other hosts must settle around an advance (its server
// does that).
bool advances_here(const HostedSystem &sys, const std::string &name);

// The advance in this process: the ticks moved (fewer once *interrupted is
// set, at a whole tick). Throws std::runtime_error with the server's words
// when it is refused or the system stops meanwhile.
std::uint64_t advance_here(HostedSystem &sys, std::uint64_t ticks,
                           const volatile std::sig_atomic_t *interrupted);

// The advances attached programs run in their own process, one status line
// each ("advance: 100 ticks for pid 42, 10 done"). With the model lock held.
std::string advances_listed(const HostedSystem &sys);

}  // namespace shared
}  // namespace zelt::sim

#endif
