/*
 * Turns writes to GPIODir and GPIOOut into edges on the delay modules' lines: each write
 * recomputes the levels, compares them with those kept per module, and shifts or latches on what
 * rose.
 */
#include "boards/evr/evr_udm.h"

#include "boards/evr/evr_model.h"
#include "boards/layout.h"

namespace zelt::sim {

namespace off = layout::evr;

namespace {
constexpr std::uint32_t kModuleLines =
    EVR_GPIOOUT_DIN | EVR_GPIOOUT_SCLK | EVR_GPIOOUT_LCLK | EVR_GPIOOUT_ENABLE_N;
constexpr std::uint32_t kWord = (1u << EVR_UDMWORD_BITS) - 1;
}  // namespace

EvrUdm::EvrUdm(Evr &evr, State &state) : evr_(evr), state_(state) {
  const auto changed = [this](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    lines_changed();
  };
  evr.regs.on_write(off::GPIODir, changed);
  evr.regs.on_write(off::GPIOOut, changed);
}

void EvrUdm::power_on() {
  // Starting high keeps lines that still float at the first write from counting as rising edges.
  for (Module &m : state_.modules) m.lines = kModuleLines;
}

void EvrUdm::lines_changed() {
  const std::uint32_t dir = evr_.regs.get32(off::GPIODir);
  const std::uint32_t levels = (evr_.regs.get32(off::GPIOOut) & dir) | ~dir;
  for (int i = 0; i < MODULES; ++i) {
    Module &m = state_.modules[i];
    const std::uint32_t now = levels >> (EVR_GPIOOUT_MODULE_SHIFT * i) & kModuleLines;
    const std::uint32_t rose = now & ~m.lines;
    m.lines = now;
    // Shifting comes before latching, so if both clocks rise in one write the latched word
    // includes the new bit.
    if (rose & EVR_GPIOOUT_SCLK) m.shift = (m.shift << 1 | (now & EVR_GPIOOUT_DIN)) & kWord;
    if (rose & EVR_GPIOOUT_LCLK) {
      const std::uint32_t w = m.shift;
      m.word = w;
      // For w = 0x5003 this is 3 << 4 | 5, or 53.
      m.dly0 = (w & 0x3F) << 4 | (w >> 12 & 0xF);
      m.dly1 = (w >> 16 & 0xFF) | (w & 0x300);
      ++m.latches;
    }
    m.enabled = !(now & EVR_GPIOOUT_ENABLE_N);
  }
}

}  // namespace zelt::sim
