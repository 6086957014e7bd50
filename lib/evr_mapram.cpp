// The receiver's event mapping RAMs.
#include <cstdio>

#include "bit_names.h"
#include "erapi.h"
#include "regs.h"

using namespace zelt;
using reg::read32;

namespace {

bool ram_ok(int ram) { return in_range(ram, 0, EVR_MAPRAM_COUNT - 1); }
// Editors never write code 0: the board gives it no mapping of its own.
bool code_ok(int code) { return in_range(code, 1, EVR_MAPRAM_CODES - 1); }

// One bit of IntEvent on or off, every other bit as read.
int set_int_event(volatile ZeltErRegs *pEr, int ram, int code, std::uint32_t bit, int enable) {
  if (!ram_ok(ram) || !code_ok(code)) return -1;
  reg::modify32(pEr->MapRam[ram][code].IntEvent,
                [&](std::uint32_t w) { return with_flag(w, bit, enable); });
  return 0;
}

// Adds (on) or removes one generator bit of a pulse word; a word whose
// argument is not a generator number is not touched.
template <bool On>
void edit_pulse_bit(volatile unsigned int &word, int gen) {
  if (in_range(gen, 0, EVR_PULSE_COUNT - 1)) {
    const std::uint32_t mask = 1u << gen;
    reg::modify32(word, [&](std::uint32_t w) { return with_flag(w, mask, On); });
  }
}

template <bool On>
int edit_pulse_map(volatile ZeltErRegs *pEr, int ram, int code, int trig, int set, int clear) {
  if (!ram_ok(ram) || !code_ok(code)) return -1;
  volatile MapRamItemStruct &e = pEr->MapRam[ram][code];
  edit_pulse_bit<On>(e.PulseTrigger, trig);
  edit_pulse_bit<On>(e.PulseSet, set);
  edit_pulse_bit<On>(e.PulseClear, clear);
  return 0;
}

}  // namespace

// Selects the RAM the board uses; mapping is on only for enable == 1.
// Returns the Control word written.
ZELT_API int EvrMapRamEnable(volatile ZeltErRegs *pEr, int ram, int enable) {
  if (!ram_ok(ram)) return -1;
  return static_cast<int>(reg::modify32(pEr->Control, [&](std::uint32_t c) {
    c &= ~(EVR_CONTROL_MAPSEL | EVR_CONTROL_MAPENA);
    if (ram == 1) c |= EVR_CONTROL_MAPSEL;
    if (enable == 1) c |= EVR_CONTROL_MAPENA;
    return c;
  }));
}

ZELT_API int EvrSetPulseMap(volatile ZeltErRegs *pEr, int ram, int code, int trig, int set,
                            int clear) {
  return edit_pulse_map<true>(pEr, ram, code, trig, set, clear);
}

ZELT_API int EvrClearPulseMap(volatile ZeltErRegs *pEr, int ram, int code, int trig, int set,
                              int clear) {
  return edit_pulse_map<false>(pEr, ram, code, trig, set, clear);
}

ZELT_API int EvrSetFIFOEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable) {
  return set_int_event(pEr, ram, code, EVR_INTEVENT_SAVE, enable);
}

ZELT_API int EvrSetLatchEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable) {
  return set_int_event(pEr, ram, code, EVR_INTEVENT_LTS, enable);
}

ZELT_API int EvrSetLedEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable) {
  return set_int_event(pEr, ram, code, EVR_INTEVENT_LED, enable);
}

ZELT_API int EvrSetForwardEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable) {
  return set_int_event(pEr, ram, code, EVR_INTEVENT_FWD, enable);
}

ZELT_API int EvrSetFIFOStopEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable) {
  return set_int_event(pEr, ram, code, EVR_INTEVENT_STOPFIFO, enable);
}

// One line per code whose entry is not all zero, code 0 included.
ZELT_API int EvrDumpMapRam(volatile ZeltErRegs *pEr, int ram) {
  if (!ram_ok(ram)) return -1;
  for (unsigned code = 0; code < EVR_MAPRAM_CODES; ++code) {
    volatile MapRamItemStruct &e = pEr->MapRam[ram][code];
    const std::uint32_t ev = read32(e.IntEvent);
    const std::uint32_t trig = read32(e.PulseTrigger);
    const std::uint32_t set = read32(e.PulseSet);
    const std::uint32_t clear = read32(e.PulseClear);
    if (!(ev | trig | set | clear)) continue;
    std::printf("Code 0x%02x (%3d): ", code, code);
    print_bits(ev, bit_names::EVR_INTEVENT);
    if (trig) std::printf("Trig %08x", trig);
    if (set) std::printf("Set %08x", set);
    if (clear) std::printf("Clear %08x", clear);
    std::printf("\n");
  }
  return 0;
}
