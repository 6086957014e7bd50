// What a waveform recording keeps in the system's memory, so that every
// process of a shared system records into the same file: the level of each
// signal as last recorded, the changes queued in time order until they are
// written, and what the signals that follow from board time (MXC counters,
// strobes that fall back to 0) need to be worked out between changes.
#ifndef ZELT_SIM_VCD_STATE_H
#define ZELT_SIM_VCD_STATE_H

#include <cstddef>
#include <cstdint>

#include "host/vcd/signals.h"

namespace zelt::sim::vcd {

constexpr std::uint16_t X = 0x100;  // the level of a signal not followed
constexpr std::uint16_t UNSET = 0xFFFF;
constexpr std::uint64_t NEVER = ~std::uint64_t{0};

enum Kind : std::uint8_t { BIT, CODE, PULSE_AND_OUTPUTS };

struct Change {
  std::uint64_t tick;
  std::uint32_t signal;
  std::uint16_t level;
  Kind kind;
  std::uint8_t pad;
};
// A pulse generator's change is followed in the queue by the outputs
// (bit k: output signal FP_OUT + k of its receiver) that change with it.
struct Outputs {
  std::uint64_t bits[2];
};
union Entry {
  Change change;
  Outputs outputs;
};

// An MXC counter as the recording follows it, from its last change on.
struct MxcTrack {
  std::uint64_t period, start;
  std::uint64_t next;  // its next change of level; NEVER while not followed
  std::uint32_t mapped;
  std::uint32_t dbus;  // its DBus bit follows it
};

// Signals shown for one tick: the generator's event, ac_in and ac_out,
// then each receiver's event.
constexpr int STROBE_EVG_EVENT = 0, STROBE_AC_IN = 1, STROBE_AC_OUT = 2, STROBE_EVR_EVENT = 3;
constexpr int STROBES = STROBE_EVR_EVENT + MAX_RECEIVERS;

constexpr std::size_t QUEUE = std::size_t{1} << 16;
constexpr std::size_t PATH_MAX_LEN = 4096;

struct State {
  std::uint32_t on;
  std::uint32_t pad;
  std::uint64_t id;       // this recording, among all (each process's file follows it)
  std::uint64_t queued;   // changes queued since the start
  std::uint64_t written;  // of those, written to the file
  std::uint64_t time;     // the time step the file has reached
  std::uint64_t next;     // the earliest change that follows from time; NEVER for none
  std::uint64_t strobe_next, mxc_next;
  std::uint64_t strobe_due[STROBES];  // back to 0 at this tick; 0: is 0
  MxcTrack mxc[EVG_MXC_COUNT];
  // Per receiver and pulse generator, the outputs whose maps point at it.
  Outputs followers[MAX_RECEIVERS][EVR_PULSE_COUNT];
  std::uint16_t level[MAX_SIGNALS];  // an output that follows a generator: see Recorder
  char path[PATH_MAX_LEN];
  Entry queue[QUEUE];
};

static_assert(evr_signal::OUTPUTS == 128);

}  // namespace zelt::sim::vcd

#endif
