// The waveform file: a Value Change Dump (IEEE 1364) with a scope per
// board, board time in ticks of the event clock. Each process that writes
// to it appends, with the model lock held, whole time steps at a time, so
// that a file whose writer was killed ends at its last complete time step.
#ifndef ZELT_SIM_VCD_FILE_H
#define ZELT_SIM_VCD_FILE_H

#include <cstdint>
#include <string>

#include "host/vcd/state.h"

namespace zelt::sim::vcd::file {

// A new file at s.path: the declarations of the signals of a system of
// this many receivers and the levels of s at s.time. False with why.
bool create(State &s, int receivers, std::string &why);

// Writes the queued changes before tick `limit`; forced (the queue is
// full), all of them when none is before it. A file that cannot be written
// is said once on standard error, and the recording ends.
void drain(State &s, std::uint64_t limit, bool forced = false);

// Writes the rest and the end time, and closes the file.
void finish(State &s, std::uint64_t end);

}  // namespace zelt::sim::vcd::file

#endif
