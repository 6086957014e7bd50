// Waveform recordings: started and stopped for a system, written out as
// time passes. A private system's process writes its own file; a shared
// system's changes are written by whichever process drains them (its
// server every 100 ms, or one whose change finds the queue full).
#ifndef ZELT_SIM_VCD_RECORDING_H
#define ZELT_SIM_VCD_RECORDING_H

#include <string>

namespace zelt::sim {

class HostedSystem;

namespace vcd {

// With the model lock held, or on a system no other thread reaches yet.

// Records every signal of sys in a new file at path from now on; a
// recording already running ends first. False with why when the file
// cannot be made.
bool start(HostedSystem &sys, const std::string &path, std::string &why);
// Writes everything up to now and closes the file.
void stop(HostedSystem &sys);
// Writes the time steps that are complete: those before now.
void flush(HostedSystem &sys);

}  // namespace vcd
}  // namespace zelt::sim

#endif
