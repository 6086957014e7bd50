// The benchmarked operations: for each, the register contents that send it
// down its full path, and one run through the library and through the raw
// baseline with the same arguments. Shared by the timing benchmarks and the
// instruction counter, so both measure exactly the same calls.
#ifndef ZELT_BENCH_CASES_H
#define ZELT_BENCH_CASES_H

#include <cstdint>
#include <tuple>

#include "baseline.h"
#include "egapi.h"
#include "erapi.h"
#include "regblock.h"

namespace zelt::bench {

// The largest buffer the baseline accepts in either direction, and a multiple of 4 as sending
// requires.
constexpr int kDbufBytes = 2048;

// Register blocks in ordinary memory and the caller's own records.
struct Boards {
  // Both drivers build a new Boards for each case, so register contents left by one case do not
  // reach the next.
  RegBlock<ZeltEgRegs> eg;
  RegBlock<ZeltErRegs> er;
  // Source for SendDBuf and destination for GetDBuf; it must hold kDbufBytes, the size both pass.
  alignas(4) char buf[kDbufBytes];
  FIFOEvent fe;
  EvanStruct evan;
};

// What a run needs, held in registers across the benchmark loop.
struct Ctx {
  volatile ZeltEgRegs *eg;
  volatile ZeltErRegs *er;
  char *buf;
  FIFOEvent *fe;
  EvanStruct *evan;
};

// The result only points into b, so b must outlive it and stay where it is.
inline Ctx ctx(Boards &b) { return {b.eg.p(), b.er.p(), b.buf, &b.fe, &b.evan}; }

// Each case: name (the library operation), calls (operation calls per run),
// setup(), lib() and base().
// The generator -------------------------------------------------------------

struct SendDBuf {
  static constexpr const char *name = "EvgSendDBuf";
  static constexpr int calls = 1;
  static void setup(Boards &b) {
    // Both bits survive the baseline's own control stores, which leave 0x00170800 here, so every
    // later run passes the ready test again without another setup.
    b.eg.set32(0x020, 0x00110000);  // TXMODE, TXREADY
    // The cast keeps the low byte, giving a varied pattern: i = 37 yields 259, stored as 3.
    for (int i = 0; i < kDbufBytes; ++i) b.buf[i] = static_cast<char>(i * 7);
  }
  static void lib(const Ctx &c) { EvgSendDBuf(c.eg, c.buf, kDbufBytes); }
  static void base(const Ctx &c) { baseline_EvgSendDBuf(c.eg, c.buf, kDbufBytes); }
};

// A struct named EvgEnable would hide the library function inside lib(), so the type and the
// reported name differ.
struct EvgOn {
  static constexpr const char *name = "EvgEnable";
  static constexpr int calls = 1;
  static void setup(Boards &) {}
  static void lib(const Ctx &c) { EvgEnable(c.eg, 1); }
  static void base(const Ctx &c) { baseline_EvgEnable(c.eg, 1); }
};

struct SetACInput {
  static constexpr const char *name = "EvgSetACInput";
  static constexpr int calls = 1;
  static void setup(Boards &) {}
  // Each argument changes its field rather than being skipped: from a zero register the baseline
  // writes 0x0002FF01.
  static void lib(const Ctx &c) { EvgSetACInput(c.eg, 1, 0, 255, 1); }
  static void base(const Ctx &c) { baseline_EvgSetACInput(c.eg, 1, 0, 255, 1); }
};

struct SetMxcTrigMap {
  static constexpr const char *name = "EvgSetMxcTrigMap";
  static constexpr int calls = 1;
  static void setup(Boards &) {}
  // Map 7 is written as the single bit 0x80.
  static void lib(const Ctx &c) { EvgSetMxcTrigMap(c.eg, 3, 7); }
  static void base(const Ctx &c) { baseline_EvgSetMxcTrigMap(c.eg, 3, 7); }
};

struct SetDBusMap {
  static constexpr const char *name = "EvgSetDBusMap";
  static constexpr int calls = 1;
  static void setup(Boards &) {}
  // The highest bus and the largest map, both just inside the argument checks.
  static void lib(const Ctx &c) { EvgSetDBusMap(c.eg, 7, 3); }
  static void base(const Ctx &c) { baseline_EvgSetDBusMap(c.eg, 7, 3); }
};

// Both sequence RAMs filled, every position.
struct SetSeqRamEvent {
  static constexpr const char *name = "EvgSetSeqRamEvent";
  // Must equal the number of calls the loops below make, 4096, because the instruction count and
  // the reported counter rely on it to get from a run to a call.
  static constexpr int calls = 2 * 2048;
  static void setup(Boards &) {}
  static void lib(const Ctx &c) {
    // The code is masked to 0 to 255, so position 256 starts again at code 0. Unmasked, later
    // positions would fail the baseline's argument check and measure the short way out.
    for (int ram = 0; ram < 2; ++ram)
      for (int pos = 0; pos < 2048; ++pos) EvgSetSeqRamEvent(c.eg, ram, pos, pos * 16u, pos & 0xFF);
  }
  static void base(const Ctx &c) {
    for (int ram = 0; ram < 2; ++ram)
      for (int pos = 0; pos < 2048; ++pos)
        baseline_EvgSetSeqRamEvent(c.eg, ram, pos, pos * 16u, pos & 0xFF);
  }
};

struct SeqRamControl {
  static constexpr const char *name = "EvgSeqRamControl";
  static constexpr int calls = 1;
  static void setup(Boards &) {}
  // Enable, single and reset are set, recycle is cleared and trigger 3 chosen: the baseline makes
  // 0x00150003 from a zero register.
  static void lib(const Ctx &c) { EvgSeqRamControl(c.eg, 0, 1, 1, 0, 1, 3); }
  static void base(const Ctx &c) { baseline_EvgSeqRamControl(c.eg, 0, 1, 1, 0, 1, 3); }
};

struct EvanGetEvent {
  static constexpr const char *name = "EvgEvanGetEvent";
  static constexpr int calls = 1;
  // The baseline only loads this register, and memory does not clear the bit as a record is taken,
  // so each run finds one waiting.
  static void setup(Boards &b) { b.eg.set32(0x060, 0x00000008); }  // EVANRST: a record waits
  static void lib(const Ctx &c) { EvgEvanGetEvent(c.eg, c.evan); }
  static void base(const Ctx &c) { baseline_EvgEvanGetEvent(c.eg, c.evan); }
};

// The receiver --------------------------------------------------------------

struct EvrOn {
  // The type is named apart from the operation for the same reason as EvgOn.
  static constexpr const char *name = "EvrEnable";
  static constexpr int calls = 1;
  static void setup(Boards &) {}
  static void lib(const Ctx &c) { EvrEnable(c.er, 1); }
  static void base(const Ctx &c) { baseline_EvrEnable(c.er, 1); }
};

struct MapRamEnable {
  static constexpr const char *name = "EvrMapRamEnable";
  static constexpr int calls = 1;
  static void setup(Boards &) {}
  // Selects RAM 1 and enables it, so both control bits end up set, 0x300 in the baseline.
  static void lib(const Ctx &c) { EvrMapRamEnable(c.er, 1, 1); }
  static void base(const Ctx &c) { baseline_EvrMapRamEnable(c.er, 1, 1); }
};

// All three pulse words of the entry edited.
struct SetPulseMap {
  static constexpr const char *name = "EvrSetPulseMap";
  static constexpr int calls = 1;
  static void setup(Boards &) {}
  // Indexes 0, 1 and 2 put 1, 2 and 4 into the trigger, set and clear words. Repeated runs store
  // the same values but still do every load and store.
  static void lib(const Ctx &c) { EvrSetPulseMap(c.er, 0, 0x7D, 0, 1, 2); }
  static void base(const Ctx &c) { baseline_EvrSetPulseMap(c.er, 0, 0x7D, 0, 1, 2); }
};

struct SetFIFOEvent {
  static constexpr const char *name = "EvrSetFIFOEvent";
  static constexpr int calls = 1;
  static void setup(Boards &) {}
  static void lib(const Ctx &c) { EvrSetFIFOEvent(c.er, 0, 0x7D, 1); }
  static void base(const Ctx &c) { baseline_EvrSetFIFOEvent(c.er, 0, 0x7D, 1); }
};

struct GetFIFOEvent {
  static constexpr const char *name = "EvrGetFIFOEvent";
  static constexpr int calls = 1;
  // The flag stays set in ordinary memory, so one setup serves all runs; without it the baseline
  // would return -1 before reading the event.
  static void setup(Boards &b) { b.er.set32(0x008, 0x00000008); }  // EVENT: the FIFO holds one
  static void lib(const Ctx &c) { EvrGetFIFOEvent(c.er, c.fe); }
  static void base(const Ctx &c) { baseline_EvrGetFIFOEvent(c.er, c.fe); }
};

// The debug read-back off, for a generator it would check.
struct SetPulseParams {
  static constexpr const char *name = "EvrSetPulseParams";
  static constexpr int calls = 1;
  // Pulse 0 is one of those the baseline checks, so with its switch on each run would add loads
  // and printing to the measurement. Both switches are globals and remain 0 for the cases that
  // follow.
  static void setup(Boards &) { erapiDebug = 0, baselineDebug = 0; }
  static void lib(const Ctx &c) { EvrSetPulseParams(c.er, 0, 5, 100, 50); }
  static void base(const Ctx &c) { baseline_EvrSetPulseParams(c.er, 0, 5, 100, 50); }
};

struct SetFPOutMap {
  static constexpr const char *name = "EvrSetFPOutMap";
  static constexpr int calls = 1;
  static void setup(Boards &) {}
  // The one case whose baseline access is 16 bits wide.
  static void lib(const Ctx &c) { EvrSetFPOutMap(c.er, 5, 0x3F); }
  static void base(const Ctx &c) { baseline_EvrSetFPOutMap(c.er, 5, 0x3F); }
};

struct ClearIrqFlags {
  static constexpr const char *name = "EvrClearIrqFlags";
  static constexpr int calls = 1;
  static void setup(Boards &) {}
  // A store followed by a load of the same register, whose result is dropped here.
  static void lib(const Ctx &c) { EvrClearIrqFlags(c.er, 1); }
  static void base(const Ctx &c) { baseline_EvrClearIrqFlags(c.er, 1); }
};

// A full 2048-byte buffer waiting.
struct GetDBuf {
  static constexpr const char *name = "EvrGetDBuf";
  static constexpr int calls = 1;
  static void setup(Boards &b) {
    // Gives 0x00005800: the two status bits plus 2048 in the low 12 bits. The error bit 0x2000
    // stays clear, so the baseline returns the size and not -1.
    b.er.set32(0x020, 0x00005000 | kDbufBytes);  // RXMODE, RXSTOP, size
    // Written as bytes, so the pattern is the same on either byte order; values wrap at 256, as
    // with i = 52, which stores 4.
    for (int i = 0; i < kDbufBytes; ++i) b.er.bytes()[0x800 + i] = static_cast<std::uint8_t>(i * 5);
  }
  // The capacity equals the received length, the smallest that still passes the size check.
  static void lib(const Ctx &c) { EvrGetDBuf(c.er, c.buf, kDbufBytes); }
  static void base(const Ctx &c) { baseline_EvrGetDBuf(c.er, c.buf, kDbufBytes); }
};

struct SetExtEvent {
  static constexpr const char *name = "EvrSetExtEvent";
  static constexpr int calls = 1;
  static void setup(Boards &) {}
  // The baseline writes 0x01000040 and its read-back matches, so it returns 0.
  static void lib(const Ctx &c) { EvrSetExtEvent(c.er, 3, 0x40, 1); }
  static void base(const Ctx &c) { baseline_EvrSetExtEvent(c.er, 3, 0x40, 1); }
};

struct UnivDlySetDelay {
  static constexpr const char *name = "EvrUnivDlySetDelay";
  static constexpr int calls = 1;
  static void setup(Boards &) {}
  // The delays change the bits sent but not the amount of work: three frames of 24 bits take 222
  // stores in the baseline.
  static void lib(const Ctx &c) { EvrUnivDlySetDelay(c.er, 0, 709, 419); }
  static void base(const Ctx &c) { baseline_EvrUnivDlySetDelay(c.er, 0, 709, 419); }
};

using AllCases = std::tuple<SendDBuf, EvgOn, SetACInput, SetMxcTrigMap, SetDBusMap, SetSeqRamEvent,
                            SeqRamControl, EvanGetEvent, EvrOn, MapRamEnable, SetPulseMap,
                            SetFIFOEvent, GetFIFOEvent, SetPulseParams, SetFPOutMap, ClearIrqFlags,
                            GetDBuf, SetExtEvent, UnivDlySetDelay>;

// Calls f(Case{}) for every case, in table order.
template <class F>
void for_each_case(F &&f) {
  // The comma fold calls f from left to right. Each call passes a different type, so f has to be
  // generic, and callers recover the case with decltype. A new case runs only once it is listed in
  // AllCases.
  std::apply([&](auto... c) { (f(c), ...); }, AllCases{});
}

}  // namespace zelt::bench

#endif
