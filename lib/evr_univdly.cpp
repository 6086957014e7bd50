// The universal delay modules, loaded bit by bit over the receiver's
// general-purpose output lines.
#include "erapi.h"
#include "regs.h"

using namespace zelt;
using reg::write32;

namespace {

// Module 1 uses module 0's lines moved up.
std::uint32_t module_line(int dlymod, std::uint32_t line) {
  return line << (dlymod * EVR_GPIOOUT_MODULE_SHIFT);
}

// The two 10-bit delays as the module shifts them in.
std::uint32_t shift_word(unsigned int dly0, unsigned int dly1) {
  return (dly1 & 0xFF) << 16 | (dly0 & 0xF) << 12 | (dly1 & 0x300) |
         (dly0 & EVR_UDMWORD_DELAY) >> 4;
}

// Each bit: data set up while sclk is low, then a clock pulse around it.
void send_frame(volatile unsigned int &out, std::uint32_t base, std::uint32_t din,
                std::uint32_t sclk, std::uint32_t word) {
  for (int bit = EVR_UDMWORD_BITS - 1; bit >= 0; --bit) {
    const std::uint32_t v = (word >> bit & 1) ? base | din : base;
    write32(out, v);
    write32(out, v | sclk);
    write32(out, v);
  }
}

void latch(volatile unsigned int &out, std::uint32_t base, std::uint32_t lclk) {
  write32(out, base | lclk);
  write32(out, base);
}

bool module_ok(int dlymod) { return in_range(dlymod, 0, EVR_DELAY_MODULES - 1); }

}  // namespace

// The enable line is active low.
ZELT_API int EvrUnivDlyEnable(volatile ZeltErRegs *pEr, int dlymod, int enable) {
  if (!module_ok(dlymod)) return -1;
  write32(pEr->GPIODir, EVR_GPIODIR_DELAY_LINES);
  const std::uint32_t en_n = module_line(dlymod, EVR_GPIOOUT_ENABLE_N);
  reg::modify32(pEr->GPIOOut, [&](std::uint32_t w) { return with_flag(w, en_n, !enable); });
  return 0;
}

// Three frames, each latched; the middle one carries the second-frame marks.
// The serial lines of both modules start low, the enable lines stay as read.
ZELT_API int EvrUnivDlySetDelay(volatile ZeltErRegs *pEr, int dlymod, unsigned int dly0,
                                unsigned int dly1) {
  if (!module_ok(dlymod)) return -1;
  const std::uint32_t din = module_line(dlymod, EVR_GPIOOUT_DIN);
  const std::uint32_t sclk = module_line(dlymod, EVR_GPIOOUT_SCLK);
  const std::uint32_t lclk = module_line(dlymod, EVR_GPIOOUT_LCLK);
  volatile unsigned int &out = pEr->GPIOOut;
  const std::uint32_t base = reg::read32(out) & ~EVR_GPIOOUT_SERIAL_LINES;
  const std::uint32_t word = shift_word(dly0, dly1);
  const std::uint32_t frames[] = {word, word | EVR_UDMWORD_SECOND_FRAME, word};
  for (const std::uint32_t frame : frames) {
    send_frame(out, base, din, sclk, frame);
    latch(out, base, lclk);
  }
  return 0;
}
