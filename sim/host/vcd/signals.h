// The signals a waveform recording shows, numbered: the generator's first,
// then each receiver's, every board's in the order of its list below. The
// first signal of each board is its event code (8 bits); the others are
// one bit each.
#ifndef ZELT_SIM_VCD_SIGNALS_H
#define ZELT_SIM_VCD_SIGNALS_H

#include <array>
#include <cstdint>
#include <string>

#include "egbits.h"
#include "erbits.h"

namespace zelt::sim::vcd {

namespace evg_signal {
constexpr int EVENT = 0;                         // the code sent, for one tick
constexpr int SEQ_RUN = 1;                       // + RAM: RUN
constexpr int MXC = SEQ_RUN + EVG_SEQRAM_COUNT;  // + counter: its state, while mapped
constexpr int DBUS = MXC + EVG_MXC_COUNT;        // + bit
constexpr int AC_IN = DBUS + EVG_DBUS_BITS;      // a mains pulse, for one tick
constexpr int AC_OUT = AC_IN + 1;                // a pulse that came through, for one tick
constexpr int UNIV_IN = AC_OUT + 1;              // + input
constexpr int COUNT = UNIV_IN + EVG_UNIVIN_COUNT;
}  // namespace evg_signal

namespace evr_signal {
constexpr int EVENT = 0;                              // the code arrived, for one tick
constexpr int PULSE = 1;                              // + generator: OUTSTATE
constexpr int FP_OUT = PULSE + EVR_PULSE_COUNT;       // + output
constexpr int UNIV_OUT = FP_OUT + EVR_FPOUT_COUNT;    // + output
constexpr int TB_OUT = UNIV_OUT + EVR_UNIVOUT_COUNT;  // + output
constexpr int OUTPUTS = TB_OUT + EVR_TBOUT_COUNT - FP_OUT;
constexpr int FP_IN = TB_OUT + EVR_TBOUT_COUNT;  // + input
constexpr int IRQ = FP_IN + EVR_FPIN_COUNT;      // the interrupt request
constexpr int COUNT = IRQ + 1;
}  // namespace evr_signal

constexpr int MAX_RECEIVERS = 64;
constexpr std::uint32_t MAX_SIGNALS = evg_signal::COUNT + MAX_RECEIVERS * evr_signal::COUNT;

// Signal k of board `board` (0 the generator, n + 1 receiver n).
constexpr std::uint32_t signal(int board, int k) {
  return static_cast<std::uint32_t>(
      board == 0 ? k : evg_signal::COUNT + (board - 1) * evr_signal::COUNT + k);
}

// An event code (8 bits), not a bit.
constexpr bool wide(std::uint32_t signal) {
  return signal == 0 ||
         (signal >= evg_signal::COUNT && (signal - evg_signal::COUNT) % evr_signal::COUNT == 0);
}

// Its name within its board's scope: "event", "pulse3", "fp_out0", ...
std::string name(int board, int k);

// Its identifier in the file: 1 to 3 printable characters, "!" for signal 0;
// as a line of a bit's change, the level's place first: " !\n" (size 3).
struct Id {
  char text[3];
  std::uint8_t size;
  char line[7];
  std::uint8_t line_size;
};
extern const std::array<Id, MAX_SIGNALS> IDS;
inline const Id &id(std::uint32_t signal) { return IDS[signal]; }

}  // namespace zelt::sim::vcd

#endif
