// Event receiver operations.
#include "erapi.h"

#include <cstddef>
#include <cstdio>
#include <type_traits>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "board_window.h"
#include "dbuf.h"
#include "evr_bits.h"
#include "regs.h"

using namespace zelt;
using namespace zelt::evr;
using reg::read32;
using reg::write32;

// The block layout is the board's; every offset is pinned here.
static_assert(sizeof(ZeltErRegs) == 0x6000);
// Pulse and MapRam are arrays of these 16-byte blocks; a changed size would move each element
// after the first.
static_assert(sizeof(PulseStruct) == 16 && sizeof(MapRamItemStruct) == 16);
static_assert(sizeof(CMLStruct) == 32);
static_assert(offsetof(ZeltErRegs, Control) == 0x0004);
static_assert(offsetof(ZeltErRegs, IrqFlag) == 0x0008);
static_assert(offsetof(ZeltErRegs, IrqEnable) == 0x000C);
static_assert(offsetof(ZeltErRegs, PulseIrqMap) == 0x0010);
static_assert(offsetof(ZeltErRegs, DataBufControl) == 0x0020);
static_assert(offsetof(ZeltErRegs, TxDataBufControl) == 0x0024);
static_assert(offsetof(ZeltErRegs, FPGAVersion) == 0x002C);
static_assert(offsetof(ZeltErRegs, EvCntPresc) == 0x0040);
static_assert(offsetof(ZeltErRegs, EvCntControl) == 0x0044);
static_assert(offsetof(ZeltErRegs, UsecDiv) == 0x004C);
static_assert(offsetof(ZeltErRegs, ClockControl) == 0x0050);
static_assert(offsetof(ZeltErRegs, SecondsShift) == 0x005C);
static_assert(offsetof(ZeltErRegs, SecondsCounter) == 0x0060);
static_assert(offsetof(ZeltErRegs, TimestampEventCounter) == 0x0064);
static_assert(offsetof(ZeltErRegs, SecondsLatch) == 0x0068);
static_assert(offsetof(ZeltErRegs, TimestampLatch) == 0x006C);
static_assert(offsetof(ZeltErRegs, FIFOSeconds) == 0x0070);
static_assert(offsetof(ZeltErRegs, FIFOTimestamp) == 0x0074);
static_assert(offsetof(ZeltErRegs, FIFOEvent) == 0x0078);
static_assert(offsetof(ZeltErRegs, FracDiv) == 0x0080);
static_assert(offsetof(ZeltErRegs, RxInitPS) == 0x0088);
static_assert(offsetof(ZeltErRegs, GPIODir) == 0x0090);
static_assert(offsetof(ZeltErRegs, GPIOIn) == 0x0094);
static_assert(offsetof(ZeltErRegs, GPIOOut) == 0x0098);
static_assert(offsetof(ZeltErRegs, Resv0x009Cto0x00FC) == 0x009C);
static_assert(offsetof(ZeltErRegs, Prescaler) == 0x0100);
static_assert(offsetof(ZeltErRegs, Pulse) == 0x0200);
// Checks the far end of the array: 0x0200 + 31 * 16 + 12 = 0x03FC. The 32 generators therefore
// fill the space up to FPOutMap.
static_assert(offsetof(ZeltErRegs, Pulse[31].Width) == 0x03FC);
static_assert(offsetof(ZeltErRegs, FPOutMap) == 0x0400);
static_assert(offsetof(ZeltErRegs, UnivOutMap) == 0x0440);
static_assert(offsetof(ZeltErRegs, TBOutMap) == 0x0480);
// Output maps are 16-bit entries: 0x0480 + 63 * 2 = 0x04FE, the last one before FPInMap.
static_assert(offsetof(ZeltErRegs, TBOutMap[63]) == 0x04FE);
static_assert(offsetof(ZeltErRegs, FPInMap) == 0x0500);
static_assert(offsetof(ZeltErRegs, UnivInMap) == 0x0540);
static_assert(offsetof(ZeltErRegs, Resv0x0580) == 0x0580);
static_assert(offsetof(ZeltErRegs, CML) == 0x0600);
static_assert(offsetof(ZeltErRegs, Resv0x0700) == 0x0700);
static_assert(offsetof(ZeltErRegs, Databuf) == 0x0800);
static_assert(offsetof(ZeltErRegs, DiagIn) == 0x1000);
static_assert(offsetof(ZeltErRegs, DiagCE) == 0x1004);
static_assert(offsetof(ZeltErRegs, DiagReset) == 0x1008);
static_assert(offsetof(ZeltErRegs, Resv0x100C) == 0x100C);
static_assert(offsetof(ZeltErRegs, DiagCounter) == 0x1080);
static_assert(offsetof(ZeltErRegs, Resv0x1100) == 0x1100);
static_assert(offsetof(ZeltErRegs, TxDatabuf) == 0x1800);
static_assert(offsetof(ZeltErRegs, Resv0x2000) == 0x2000);
static_assert(offsetof(ZeltErRegs, MapRam) == 0x4000);
// The last word of the structure: 0x4000 + 256 * 16 + 255 * 16 + 12 = 0x5FFC. The structure ends
// at 0x6000, while EvrOpen maps 0x8000 bytes, so each register in it lies inside the mapping.
static_assert(offsetof(ZeltErRegs, MapRam[1][255].PulseClear) == 0x5FFC);

// C linkage comes from the header's declaration.
__attribute__((visibility("default"))) unsigned int erapiDebug = 1;

// ---- Board opening --------------------------------------------------------

ZELT_API int EvrOpen(volatile ZeltErRegs **pEr, const char *device_name) {
  // Same path as the generator with a shorter window: the recorded length is 0x8000 / 0x8000 = 1
  // unit. The result is the descriptor, or -1; EvrIrqAssignHandler and EvrClose need that
  // descriptor later.
  return window::open_board(pEr, device_name, window::EVR_WINDOW);
}

// Ends the use of both the descriptor and the register pointer. The length to unmap comes from the
// record made by EvrOpen, so the caller does not pass it.
ZELT_API int EvrClose(int fd) { return window::close_board(fd); }

// ---- Data buffer transmitter ----------------------------------------------

ZELT_API int EvrGetTxDBufStatus(volatile ZeltErRegs *pEr) {
  // This is the transmitter's register; the receiving side has its own, read by EvrGetDBufStatus.
  return static_cast<int>(read32(pEr->TxDataBufControl));
}

ZELT_API int EvrSetTxDBufMode(volatile ZeltErRegs *pEr, int enable) {
  return dbuf::set_tx_mode(pEr->TxDataBufControl, enable);
}

// Data goes to TxDatabuf at 0x1800, apart from the reception buffer at 0x0800, so sending does not
// overwrite a received buffer.
ZELT_API int EvrSendTxDBuf(volatile ZeltErRegs *pEr, const char *dbuf, int size) {
  return dbuf::send(pEr->TxDataBufControl, pEr->TxDatabuf, dbuf, size);
}

// ---- Control and status ---------------------------------------------------

ZELT_API int EvrGetEnable(volatile ZeltErRegs *pEr) {
  // Nonzero means enabled, but the value is that of the MSEN bit rather than 1.
  return static_cast<int>(read32(pEr->Control) & ctrl::MSEN);
}

ZELT_API int EvrEnable(volatile ZeltErRegs *pEr, int state) {
  // Control is shared by forwarding, FIFO, mapping RAM and timestamp settings, so the other bits
  // have to go back as read.
  reg::modify32(pEr->Control,
                [&](std::uint32_t c) { return reg::with_flag(c, ctrl::MSEN, state); });
  return EvrGetEnable(pEr);
}

ZELT_API int EvrGetViolation(volatile ZeltErRegs *pEr, int clear) {
  const int vio = (read32(pEr->IrqFlag) & irq::VIO) ? 1 : 0;
  // Writing 1 clears the flag. Writing just VIO leaves event, heartbeat and other pending flags
  // alone.
  if (clear && vio) write32(pEr->IrqFlag, irq::VIO);
  return vio;
}

ZELT_API int EvrGetEventForwarding(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->Control) & ctrl::FWD);
}

ZELT_API int EvrEnableEventForwarding(volatile ZeltErRegs *pEr, int enable) {
  reg::modify32(pEr->Control,
                [&](std::uint32_t c) { return reg::with_flag(c, ctrl::FWD, enable); });
  // Read back from the board, so the result is the FWD bit as the register holds it.
  return EvrGetEventForwarding(pEr);
}

ZELT_API int EvrGetFormFactor(volatile ZeltErRegs *pEr) {
  // Shifted first and masked second, so FORMFACTOR is a mask that starts at bit 0.
  return static_cast<int>((read32(pEr->FPGAVersion) >> version::FORMFACTOR_SHIFT) &
                          version::FORMFACTOR);
}

ZELT_API int EvrSetFracDiv(volatile ZeltErRegs *pEr, int fracdiv) {
  // The value is not checked; comparing the result with the argument shows whether the register
  // took it.
  write32(pEr->FracDiv, static_cast<std::uint32_t>(fracdiv));
  return static_cast<int>(read32(pEr->FracDiv));
}

ZELT_API int EvrGetFracDiv(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->FracDiv));
}

namespace {

// One row of a flag table: the bit to test and the text to print. The dump functions share
// print_bits and differ just in their tables.
struct BitName {
  std::uint32_t mask;
  const char *name;
};

// Prints every name whose bit of v is set, in table order, each through fmt
// ("NAME " unless told otherwise).
template <std::size_t N>
void print_bits(std::uint32_t v, const BitName (&names)[N], const char *fmt = "%s ") {
  // The array is passed by reference so that its length is known at compile time. The format must
  // contain exactly one %s; a flag that is not set prints nothing.
  for (const BitName &b : names)
    if (v & b.mask) std::printf(fmt, b.name);
}

// The order of rows in these tables is the order of names in the printed lines, so moving a row
// changes the dump's text.
constexpr BitName kStatusNames[] = {{status::LEGVIO, "LEGVIO"}, {status::FIFOSTOP, "FIFOSTOP"}};
constexpr BitName kControlNames[] = {{ctrl::MSEN, "MSEN"},     {ctrl::FWD, "FWD"},
                                     {ctrl::TXLP, "TXLP"},     {ctrl::RXLP, "RXLP"},
                                     {ctrl::DSDBUS, "DSDBUS"}, {ctrl::MAPENA, "MAPENA"},
                                     {ctrl::MAPSEL, "MAPSEL"}};
constexpr BitName kIrqNames[] = {{irq::IRQEN, "IRQEN"}, {irq::DBUF, "DBUF"}, {irq::PULSE, "PULSE"},
                                 {irq::EVENT, "EVENT"}, {irq::HB, "HB"},     {irq::FF, "FF"},
                                 {irq::VIO, "VIO"}};

}  // namespace

ZELT_API void EvrDumpStatus(volatile ZeltErRegs *pEr) {
  // Each register is read once and kept, so the hex word and the names printed after it describe
  // the same value.
  const std::uint32_t st = read32(pEr->Status);
  std::printf("Status %08x ", st);
  print_bits(st, kStatusNames);
  std::printf("\n");
  const std::uint32_t c = read32(pEr->Control);
  std::printf("Control %08x: ", c);
  print_bits(c, kControlNames);
  std::printf("\n");
  const std::uint32_t f = read32(pEr->IrqFlag);
  std::printf("IRQ Flag %08x: ", f);
  print_bits(f, kIrqNames);
  std::printf("\n");
  std::printf("DataBufControl %08x\n", read32(pEr->DataBufControl));
}

// Rows of eight words over 0x000..0x5FF, every word read as one 32-bit
// register (the 16-bit output maps included, two entries per word).
ZELT_API void EvrDumpHex(volatile ZeltErRegs *pEr) {
  const volatile unsigned int *words = reinterpret_cast<const volatile unsigned int *>(pEr);
  // 0x600 / 0x20 gives 48 rows of 32 bytes. The row is a byte offset, while the index counts
  // words: row 0x20 starts at words[8].
  for (unsigned row = 0; row < 0x600; row += 0x20) {
    std::printf("%08x: ", row);
    for (unsigned w = 0; w < 8; ++w) std::printf("%08x ", read32(words[row / 4 + w]));
    std::printf("\n");
  }
}

// ---- Event mapping RAM ----------------------------------------------------

namespace {

// The limits are taken from the register structure, so the range checks follow the declared array
// sizes. The first dimension is the RAM, the second the event code.
constexpr unsigned kMapRams = std::extent_v<decltype(ZeltErRegs::MapRam), 0>;
constexpr unsigned kCodes = std::extent_v<decltype(ZeltErRegs::MapRam), 1>;
constexpr unsigned kMaskBits = 32;  // pulse generators per entry word

// Editors never write code 0: the board gives it no mapping of its own.
bool code_ok(int code) { return static_cast<unsigned>(code) - 1u <= kCodes - 2; }

// One bit of IntEvent on or off, every other bit as read.
int set_int_event(volatile ZeltErRegs *pEr, int ram, int code, std::uint32_t bit, int enable) {
  // code_ok subtracts 1 as unsigned: code 0 wraps to 0xFFFFFFFF and is refused, while 1 to 255
  // become 0 to 254 and pass. The check has to come first, as ram and code index straight into the
  // window.
  if (!reg::within(ram, kMapRams - 1) || !code_ok(code)) return -1;
  reg::modify32(pEr->MapRam[ram][code].IntEvent,
                [&](std::uint32_t w) { return reg::with_flag(w, bit, enable); });
  return 0;
}

// Adds (on) or removes one generator bit of a pulse word; a word whose
// argument is not a generator number is not touched.
template <bool On>
void edit_pulse_bit(volatile unsigned int &word, int gen) {
  // Callers use this to skip a word: passing -1 for a generator means no change.
  if (reg::within(gen, kMaskBits - 1)) {
    const std::uint32_t mask = 1u << gen;
    reg::modify32(word, [&](std::uint32_t w) { return reg::with_flag(w, mask, On); });
  }
}

// One body for setting and clearing, with the direction fixed at compile time. The three words are
// edited one after another, each with its own read and write. Generator numbers outside 0..31 are
// skipped without an error, so the result is 0 even if nothing was changed.
template <bool On>
int edit_pulse_map(volatile ZeltErRegs *pEr, int ram, int code, int trig, int set, int clear) {
  if (!reg::within(ram, kMapRams - 1) || !code_ok(code)) return -1;
  volatile MapRamItemStruct &e = pEr->MapRam[ram][code];
  edit_pulse_bit<On>(e.PulseTrigger, trig);
  edit_pulse_bit<On>(e.PulseSet, set);
  edit_pulse_bit<On>(e.PulseClear, clear);
  return 0;
}

// Names for the bits of IntEvent. The table covers more bits than the setters below can change;
// EvrDumpMapRam uses it.
constexpr BitName kIntEventNames[] = {
    {intev::SAVE, "SAVE"},       {intev::LTS, "LTS"},           {intev::LED, "LED"},
    {intev::FWD, "FWD"},         {intev::STOPFIFO, "STOPFIFO"}, {intev::HB, "HB"},
    {intev::RESPRSC, "RESPRSC"}, {intev::RESTS, "RESTS"},       {intev::TSCLK, "TSCLK"},
    {intev::SEC1, "SEC1"},       {intev::SEC0, "SEC0"}};

}  // namespace

// Selects the RAM the board uses; mapping is on only for enable == 1.
// Returns the Control word written.
ZELT_API int EvrMapRamEnable(volatile ZeltErRegs *pEr, int ram, int enable) {
  if (!reg::within(ram, kMapRams - 1)) return -1;
  // Both bits are dropped and rebuilt inside one write, so the board does not run with the new RAM
  // and the old enable state in between. With ram 1 and enable 0, RAM 1 is selected but mapping is
  // off.
  return static_cast<int>(reg::modify32(pEr->Control, [&](std::uint32_t c) {
    c &= ~(ctrl::MAPSEL | ctrl::MAPENA);
    if (ram == 1) c |= ctrl::MAPSEL;
    if (enable == 1) c |= ctrl::MAPENA;
    return c;
  }));
}

// Bits are added to what the entry already has. Mapping a code to generator 2 and then to
// generator 5 leaves 0x24 in the word; to replace a mapping, call EvrClearPulseMap for the old
// generator.
ZELT_API int EvrSetPulseMap(volatile ZeltErRegs *pEr, int ram, int code, int trig, int set,
                            int clear) {
  return edit_pulse_map<true>(pEr, ram, code, trig, set, clear);
}

// Removes just the named generators; other generators mapped to the same code stay. Clearing a bit
// that is not set changes nothing.
ZELT_API int EvrClearPulseMap(volatile ZeltErRegs *pEr, int ram, int code, int trig, int set,
                              int clear) {
  return edit_pulse_map<false>(pEr, ram, code, trig, set, clear);
}

// This and the four setters after it differ just in the IntEvent bit they pass on. They return -1
// for a bad ram or for code 0, and they keep the other actions of the same code.
ZELT_API int EvrSetFIFOEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable) {
  return set_int_event(pEr, ram, code, intev::SAVE, enable);
}

ZELT_API int EvrSetLatchEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable) {
  return set_int_event(pEr, ram, code, intev::LTS, enable);
}

ZELT_API int EvrSetLedEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable) {
  return set_int_event(pEr, ram, code, intev::LED, enable);
}

ZELT_API int EvrSetForwardEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable) {
  return set_int_event(pEr, ram, code, intev::FWD, enable);
}

// Marks a code in the mapping RAM. The FIFOSTOPEN bit in Control is a separate setting, made with
// EvrEnableFIFOStopEvent.
ZELT_API int EvrSetFIFOStopEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable) {
  return set_int_event(pEr, ram, code, intev::STOPFIFO, enable);
}

// One line per code whose entry is not all zero, code 0 included.
ZELT_API int EvrDumpMapRam(volatile ZeltErRegs *pEr, int ram) {
  if (!reg::within(ram, kMapRams - 1)) return -1;
  for (unsigned code = 0; code < kCodes; ++code) {
    volatile MapRamItemStruct &e = pEr->MapRam[ram][code];
    // The four words are read once and kept, so the test for an empty entry and the printed values
    // agree.
    const std::uint32_t ev = read32(e.IntEvent);
    const std::uint32_t trig = read32(e.PulseTrigger);
    const std::uint32_t set = read32(e.PulseSet);
    const std::uint32_t clear = read32(e.PulseClear);
    if (!(ev | trig | set | clear)) continue;
    std::printf("Code 0x%02x (%3d): ", code, code);
    print_bits(ev, kIntEventNames);
    if (trig) std::printf("Trig %08x", trig);
    if (set) std::printf("Set %08x", set);
    if (clear) std::printf("Clear %08x", clear);
    std::printf("\n");
  }
  return 0;
}

// ---- Event FIFO and timestamping ------------------------------------------

ZELT_API int EvrClearFIFO(volatile ZeltErRegs *pEr) {
  // The reset is requested by setting FIFORST among the bits as read. The result is the whole
  // Control word, not a success code.
  reg::modify32(pEr->Control, [](std::uint32_t c) { return c | ctrl::FIFORST; });
  return static_cast<int>(read32(pEr->Control));
}

ZELT_API int EvrGetFIFOState(volatile ZeltErRegs *pEr) {
  // The bit tells that the FIFO is stopped, so a nonzero result means stopped and 0 means running.
  return static_cast<int>(read32(pEr->Status) & status::FIFOSTOP);
}

// FIFOEN and FIFODIS are action bits: only the one asked for is written as 1.
ZELT_API int EvrEnableFIFO(volatile ZeltErRegs *pEr, int enable) {
  const std::uint32_t action = enable ? ctrl::FIFOEN : ctrl::FIFODIS;
  reg::modify32(pEr->Control, [&](std::uint32_t c) { return c | action; });
  // The returned value is the stop bit, not the enable argument: after a successful enable it is
  // 0.
  return EvrGetFIFOState(pEr);
}

ZELT_API int EvrGetFIFOStopEvent(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->Control) & ctrl::FIFOSTOPEN);
}

ZELT_API int EvrEnableFIFOStopEvent(volatile ZeltErRegs *pEr, int enable) {
  // FIFOSTOPEN is an ordinary setting, unlike FIFOEN and FIFODIS, so it is both set and cleared
  // here.
  reg::modify32(pEr->Control,
                [&](std::uint32_t c) { return reg::with_flag(c, ctrl::FIFOSTOPEN, enable); });
  return EvrGetFIFOStopEvent(pEr);
}

// Reading FIFOEvent pops the event; its seconds and timestamp are read after
// it, so the order of the three reads is the board's.
ZELT_API int EvrGetFIFOEvent(volatile ZeltErRegs *pEr, FIFOEvent *fe) {
  // The flag is checked first because reading FIFOEvent takes an entry out. With no event waiting
  // the function returns -1 and leaves *fe untouched.
  if (!(read32(pEr->IrqFlag) & irq::EVENT)) return -1;
  fe->EventCode = read32(pEr->FIFOEvent);
  fe->TimestampHigh = read32(pEr->FIFOSeconds);
  fe->TimestampLow = read32(pEr->FIFOTimestamp);
  return 0;
}

ZELT_API int EvrDumpFIFO(volatile ZeltErRegs *pEr) {
  FIFOEvent fe;
  // Printing consumes the events: they are gone from the FIFO afterwards. The loop ends when the
  // EVENT flag reads 0, so it goes on for as long as new events keep the flag up.
  while (EvrGetFIFOEvent(pEr, &fe) == 0)
    std::printf("Code %08x, %08x:%08x\n", fe.EventCode, fe.TimestampHigh, fe.TimestampLow);
  return 0;
}

// The divider is written as given, and the result is the register read back.
ZELT_API int EvrSetTimestampDivider(volatile ZeltErRegs *pEr, int div) {
  write32(pEr->EvCntPresc, static_cast<std::uint32_t>(div));
  return static_cast<int>(read32(pEr->EvCntPresc));
}

ZELT_API int EvrSetTimestampDBus(volatile ZeltErRegs *pEr, int enable) {
  reg::modify32(pEr->Control,
                [&](std::uint32_t c) { return reg::with_flag(c, ctrl::DSDBUS, enable); });
  // Returns the whole Control word, so callers have to mask DSDBUS themselves.
  return static_cast<int>(read32(pEr->Control));
}

// This getter and the next three convert an unsigned register to int: a count above 0x7FFFFFFF
// comes back negative, and a cast to unsigned restores it.
ZELT_API int EvrGetTimestampCounter(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->TimestampEventCounter));
}

ZELT_API int EvrGetSecondsCounter(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->SecondsCounter));
}

// Reads the latched value, which stays apart from the running counter. The seconds part is a
// separate read in EvrGetSecondsLatch, so the pair is not taken in one access.
ZELT_API int EvrGetTimestampLatch(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->TimestampLatch));
}

ZELT_API int EvrGetSecondsLatch(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->SecondsLatch));
}

// ---- Pulse generators and prescalers --------------------------------------

namespace {

// Limits taken from the structure, so the checks below follow the size of its arrays.
constexpr unsigned kPulses = std::extent_v<decltype(ZeltErRegs::Pulse)>;
constexpr unsigned kPrescalers = std::extent_v<decltype(ZeltErRegs::Prescaler)>;
constexpr int kCheckedPulses = 3;  // generators whose prescaler is read back

// OUTSTATE is missing here because EvrDumpPulses prints it as a number of its own.
constexpr BitName kPulseNames[] = {{pulse::NEG, "NEG"},
                                   {pulse::MAPRES, "MAPRES"},
                                   {pulse::MAPSET, "MAPSET"},
                                   {pulse::MAPTRIG, "MAPTRIG"},
                                   {pulse::ENA, "ENA"}};

}  // namespace

// Sets the three timing words and leaves the generator's Control alone; polarity, mapping and
// enable are set by EvrSetPulseProperties. The words are written one by one, so a running
// generator can see a mix of old and new values for a moment.
ZELT_API int EvrSetPulseParams(volatile ZeltErRegs *pEr, int pulse, unsigned int presc,
                               unsigned int delay, unsigned int width) {
  if (!reg::within(pulse, kPulses - 1)) return -1;
  volatile PulseStruct &p = pEr->Pulse[pulse];
  write32(p.Prescaler, presc);
  write32(p.Delay, delay);
  write32(p.Width, width);
  // Generators 0 to 2 are checked, and just while erapiDebug is nonzero, which it is from the
  // start. A mismatch is printed but does not change the result, and a prescaler of 0 that was
  // stored correctly prints nothing.
  if (erapiDebug && pulse < kCheckedPulses) {
    if (read32(p.Prescaler) != presc)
      std::printf("%s Pulse %d: Unable to update prescaler from %d to %d\n", __func__, pulse,
                  static_cast<int>(read32(p.Prescaler)), static_cast<int>(presc));
    else if (presc)
      std::printf("%s Pulse %d: Success! prescaler is now %d\n", __func__, pulse,
                  static_cast<int>(presc));
  }
  return 0;
}

ZELT_API int EvrSetPulseProperties(volatile ZeltErRegs *pEr, int pulse, int polarity,
                                   int map_reset_ena, int map_set_ena, int map_trigger_ena,
                                   int enable) {
  if (!reg::within(pulse, kPulses - 1)) return -1;
  // All five settings change in one write. The parameter named pulse does not hide the namespace,
  // because a name before :: is looked up among namespaces and types, not variables.
  reg::modify32(pEr->Pulse[pulse].Control, [&](std::uint32_t c) {
    c = reg::with_tristate(c, pulse::NEG, polarity);
    c = reg::with_tristate(c, pulse::MAPRES, map_reset_ena);
    c = reg::with_tristate(c, pulse::MAPSET, map_set_ena);
    c = reg::with_tristate(c, pulse::MAPTRIG, map_trigger_ena);
    return reg::with_tristate(c, pulse::ENA, enable);
  });
  return 0;
}

// The board has 32 generators; a larger count prints those 32.
ZELT_API void EvrDumpPulses(volatile ZeltErRegs *pEr, int pulses) {
  // The size is cast to int so that the comparison stays signed. With an unsigned one, a count of
  // -1 would become 4294967295 and print all 32; as written it prints none.
  const int n = pulses < static_cast<int>(kPulses) ? pulses : static_cast<int>(kPulses);
  for (int i = 0; i < n; ++i) {
    volatile PulseStruct &p = pEr->Pulse[i];
    const std::uint32_t width = read32(p.Width);
    const std::uint32_t delay = read32(p.Delay);
    const std::uint32_t presc = read32(p.Prescaler);
    std::printf("Pulse %02x Presc %08x Delay %08x Width %08x", i, presc, delay, width);
    // One read gives both the output state and the flag names, so they match.
    const std::uint32_t c = read32(p.Control);
    std::printf(" Output %d", (c & pulse::OUTSTATE) ? 1 : 0);
    print_bits(c, kPulseNames, " %s");
    std::printf("\n");
  }
}

// Stores the divider unchecked and returns it as read back. -1 means a bad index, but a register
// that reads 0xFFFFFFFF gives the same result.
ZELT_API int EvrSetPrescaler(volatile ZeltErRegs *pEr, int presc, unsigned int div) {
  if (!reg::within(presc, kPrescalers - 1)) return -1;
  write32(pEr->Prescaler[presc], div);
  return static_cast<int>(read32(pEr->Prescaler[presc]));
}

// ---- Output routing -------------------------------------------------------

namespace {

// One 16-bit store of the map code's low half; neighbours are not touched.
template <std::size_t N>
int set_out_map(volatile unsigned short (&maps)[N], int output, int map) {
  // N is deduced from the register array passed in, so each output group is checked against its
  // own size without a separate constant.
  if (!reg::within(output, N - 1)) return -1;
  reg::write16(maps[output], static_cast<std::uint16_t>(map));
  return 0;
}

// A count beyond the group's size prints the whole group.
template <std::size_t N>
void dump_out_map(const volatile unsigned short (&maps)[N], int outputs, const char *fmt) {
  // The signed comparison makes a negative count print nothing. The format has to take the output
  // number first and the map value second.
  const int n = outputs < static_cast<int>(N) ? outputs : static_cast<int>(N);
  for (int i = 0; i < n; ++i) std::printf(fmt, i, reg::read16(maps[i]));
}

}  // namespace

// The output setters differ just in the register group. The map value itself is not checked, so
// the result 0 says that the output number was valid, not that the map code exists.
ZELT_API int EvrSetFPOutMap(volatile ZeltErRegs *pEr, int output, int map) {
  return set_out_map(pEr->FPOutMap, output, map);
}

ZELT_API int EvrSetUnivOutMap(volatile ZeltErRegs *pEr, int output, int map) {
  return set_out_map(pEr->UnivOutMap, output, map);
}

ZELT_API int EvrSetTBOutMap(volatile ZeltErRegs *pEr, int output, int map) {
  return set_out_map(pEr->TBOutMap, output, map);
}

ZELT_API void EvrDumpFPOutMap(volatile ZeltErRegs *pEr, int outputs) {
  dump_out_map(pEr->FPOutMap, outputs, "FPOut[%d] %02x\n");
}

ZELT_API void EvrDumpUnivOutMap(volatile ZeltErRegs *pEr, int outputs) {
  dump_out_map(pEr->UnivOutMap, outputs, "UnivOut[%d] %02x\n");
}

ZELT_API void EvrDumpTBOutMap(volatile ZeltErRegs *pEr, int outputs) {
  dump_out_map(pEr->TBOutMap, outputs, "TBOut[%d] %02x\n");
}

// ---- Interrupts -----------------------------------------------------------

ZELT_API int EvrIrqEnable(volatile ZeltErRegs *pEr, int mask) {
  // Replaces the whole enable mask: a bit that is 0 in the argument is switched off. To add one
  // interrupt, pass the earlier mask with the new bit included.
  write32(pEr->IrqEnable, static_cast<std::uint32_t>(mask));
  return static_cast<int>(read32(pEr->IrqEnable));
}

// The returned word can be passed straight to EvrClearIrqFlags, which then clears the flags seen
// here and leaves those raised since.
ZELT_API int EvrGetIrqFlags(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->IrqFlag));
}

// Flags clear where mask has a 1; a plain write, never read-modify-write.
ZELT_API int EvrClearIrqFlags(volatile ZeltErRegs *pEr, int mask) {
  write32(pEr->IrqFlag, static_cast<std::uint32_t>(mask));
  return static_cast<int>(read32(pEr->IrqFlag));
}

ZELT_API int EvrSetPulseIrqMap(volatile ZeltErRegs *pEr, int map) {
  // The whole map is replaced, and the value is not read back.
  write32(pEr->PulseIrqMap, static_cast<std::uint32_t>(map));
  return 0;
}

// Tells the driver that the interrupt has been dealt with. The request has no argument and its
// result is dropped.
ZELT_API void EvrIrqHandled(int fd) { ioctl(fd, EVR_IRQ_HANDLED); }

// The driver signals board interrupts with SIGIO to the descriptor's owner
// once the descriptor is in asynchronous mode.
ZELT_API void EvrIrqAssignHandler(volatile ZeltErRegs *, int fd, void (*handler)(int)) {
  // Signal handlers belong to the process, so a second call, even for another board, replaces the
  // handler of the first. With sa_flags 0 the handler gets just the signal number, and a system
  // call that SIGIO interrupts may fail with EINTR.
  struct sigaction act {};
  act.sa_handler = handler;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;
  std::printf("sigaction returned %d\n", sigaction(SIGIO, &act, nullptr));
  // The handler is already installed at this point and the owner is set before O_ASYNC. In the
  // other order a SIGIO could arrive with its default action, which ends the process on Linux, or
  // have no process to go to.
  fcntl(fd, F_SETOWN, getpid());
  // F_SETFL replaces the status flags, so the current ones are read and O_ASYNC is added to them.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_ASYNC);
  // Comes last, when the handler, the owner and asynchronous mode are all in place.
  EvrIrqHandled(fd);
}

// ---- Data buffer reception ------------------------------------------------

ZELT_API int EvrGetDBufStatus(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->DataBufControl));
}

ZELT_API int EvrSetDBufMode(volatile ZeltErRegs *pEr, int enable) {
  // A plain write: turning the mode on or off also writes 0 to each other bit of the register, so
  // call this before EvrReceiveDBuf, not after it.
  write32(pEr->DataBufControl, enable ? rx::RXMODE : 0);
  return EvrGetDBufStatus(pEr);
}

// RXENA starts and RXSTOP stops reception; the rest goes back as read.
ZELT_API int EvrReceiveDBuf(volatile ZeltErRegs *pEr, int enable) {
  // Two separate request bits, so stopping means writing a 1 to RXSTOP rather than clearing RXENA.
  const std::uint32_t action = enable ? rx::RXENA : rx::RXSTOP;
  reg::modify32(pEr->DataBufControl, [&](std::uint32_t w) { return w | action; });
  return EvrGetDBufStatus(pEr);
}

// A buffer is there to take while reception is on and stopped. A size field
// beyond the window's 2048 bytes is refused rather than read past the window.
ZELT_API int EvrGetDBuf(volatile ZeltErRegs *pEr, char *dbuf, int size) {
  // Mode, stop flag, size and error bit all come from this one read, so they describe the same
  // buffer.
  const std::uint32_t st = static_cast<std::uint32_t>(EvrGetDBufStatus(pEr));
  if (!(st & rx::RXMODE) || !(st & rx::RXSTOP)) return -1;
  const int received = static_cast<int>(st & rx::RXSIZE);
  // A buffer larger than the caller's is refused whole, not cut short. A negative size is refused
  // too, because the received size is at least 0.
  if (received > dbuf::DBUF_BYTES || received > size) return -1;
  dbuf::copy_out(dbuf, pEr->Databuf, received);
  // The error bit is looked at after the copy, so on this -1 the caller's buffer has already been
  // overwritten and its content should be dropped. The earlier refusals leave it untouched.
  return (st & rx::RXERR) ? -1 : received;
}

// ---- Input events and diagnostic counters ---------------------------------

namespace {

// Input and counter limits come from the structure's arrays; kCodeMax is the largest value an
// 8-bit code or bus field takes.
constexpr unsigned kInputs = std::extent_v<decltype(ZeltErRegs::FPInMap)>;
constexpr unsigned kDiagCounters = std::extent_v<decltype(ZeltErRegs::DiagCounter)>;
constexpr int kCodeMax = 0xFF;
constexpr std::uint32_t kAllCounters = 0xFFFFFFFF;

// Writes an input's mapping word and confirms it by reading it back.
int write_checked(volatile unsigned int &r, std::uint32_t w) {
  write32(r, w);
  // The whole word is compared, so a difference in one bit gives -1. Callers cannot tell this from
  // a bad index, which returns the same value.
  return read32(r) == w ? 0 : -1;
}

// An event code field (kept when code is not 0..255) and its enable bit.
int set_input_event(volatile ZeltErRegs *pEr, int ttlin, std::uint32_t field, int shift, int code,
                    std::uint32_t en, int enable) {
  if (!reg::within(ttlin, kInputs - 1)) return -1;
  // The word is built in a local variable and stored once, so code and enable bit change together
  // and the other half of the input's settings stays as read.
  std::uint32_t w = read32(pEr->FPInMap[ttlin]);
  if (reg::within(code, kCodeMax))
    w = reg::with_field(w, field, static_cast<std::uint32_t>(code) << shift);
  return write_checked(pEr->FPInMap[ttlin], reg::with_flag(w, en, enable));
}

}  // namespace

// The code sits at bit 0 of the input's word, hence shift 0. A code outside 0..255, such as -1,
// changes just the enable bit.
ZELT_API int EvrSetExtEvent(volatile ZeltErRegs *pEr, int ttlin, int code, int enable) {
  return set_input_event(pEr, ttlin, fpin::EXTCODE, 0, code, fpin::EXTEN, enable);
}

// Works on the same word as EvrSetExtEvent but on its own field and enable bit, so one input can
// have both kinds of event.
ZELT_API int EvrSetBackEvent(volatile ZeltErRegs *pEr, int ttlin, int code, int enable) {
  return set_input_event(pEr, ttlin, fpin::BACKCODE, fpin::BACKCODE_SHIFT, code, fpin::BACKEN,
                         enable);
}

ZELT_API int EvrSetBackDBus(volatile ZeltErRegs *pEr, int ttlin, int dbus) {
  if (!reg::within(ttlin, kInputs - 1) || !reg::within(dbus, kCodeMax)) return -1;
  const std::uint32_t w = read32(pEr->FPInMap[ttlin]);
  // The argument replaces the whole bus field: 0x05 sets its bits 0 and 2, and 0 clears the field.
  // There is no enable bit to go with it.
  return write_checked(
      pEr->FPInMap[ttlin],
      reg::with_field(w, fpin::BACKDBUS, static_cast<std::uint32_t>(dbus) << fpin::BACKDBUS_SHIFT));
}

// The counters reset while DiagReset holds ones and count again once it is 0.
ZELT_API void EvrClearDiagCounters(volatile ZeltErRegs *pEr) {
  // Both writes are needed: without the second one the counters would be held in reset.
  write32(pEr->DiagReset, kAllCounters);
  write32(pEr->DiagReset, 0);
}

ZELT_API void EvrEnableDiagCounters(volatile ZeltErRegs *pEr, int enable) {
  // The enable is all or nothing for the counters. Their counts are not cleared here; that is left
  // to EvrClearDiagCounters.
  write32(pEr->DiagCE, enable ? kAllCounters : 0);
}

// A counter number the board does not have reads as 0, with no access.
ZELT_API unsigned int EvrGetDiagCounter(volatile ZeltErRegs *pEr, int idx) {
  if (!reg::within(idx, kDiagCounters - 1)) return 0;
  return read32(pEr->DiagCounter[idx]);
}

// ---- Universal delay modules ----------------------------------------------

namespace {

// Bounds dlymod in both public functions, which keeps the shift in module_line to 0 or 4.
constexpr int kDelayModules = 2;

// Module 1 uses module 0's lines moved up by four.
std::uint32_t module_line(int dlymod, std::uint32_t line) {
  // For module 0 the shift is 0 and the line is unchanged; for module 1 a line at bit 1 moves to
  // bit 5.
  return line << (dlymod * gpio::MODULE_SHIFT);
}

// The two 10-bit delays as the module shifts them in.
std::uint32_t shift_word(unsigned int dly0, unsigned int dly1) {
  // The low byte of dly1 goes to bits 23..16, the low four bits of dly0 to 15..12, the top two
  // bits of dly1 stay at 9..8, and the upper six bits of dly0 go to 5..0. With dly0 0x155 and dly1
  // 0x2AA the parts are 0xAA0000, 0x5000, 0x200 and 0x15, together 0xAA5215.
  return (dly1 & 0xFF) << 16 | (dly0 & 0xF) << 12 | (dly1 & 0x300) | (dly0 & udm::DELAY) >> 4;
}

// Each bit: data set up while sclk is low, then a clock pulse around it.
void send_frame(volatile unsigned int &out, std::uint32_t base, std::uint32_t din,
                std::uint32_t sclk, std::uint32_t word) {
  // The highest bit goes first. The word base is written with each step, so the lines it carries
  // keep their level during the whole frame.
  for (int bit = udm::FRAME_BITS - 1; bit >= 0; --bit) {
    const std::uint32_t v = (word >> bit & 1) ? base | din : base;
    write32(out, v);
    write32(out, v | sclk);
    // Drops the clock while the data stays put, so data does not change while the clock is high.
    // The next round then starts from a low clock.
    write32(out, v);
  }
}

// A pulse on the latch line with data and clock low. It follows each complete frame, so the bits
// have all been shifted in by then.
void latch(volatile unsigned int &out, std::uint32_t base, std::uint32_t lclk) {
  write32(out, base | lclk);
  write32(out, base);
}

}  // namespace

// The enable line is active low.
ZELT_API int EvrUnivDlyEnable(volatile ZeltErRegs *pEr, int dlymod, int enable) {
  if (!reg::within(dlymod, kDelayModules - 1)) return -1;
  // The pins are made outputs here, and EvrUnivDlySetDelay does not do it, so this function has to
  // be called before the first delay is set.
  write32(pEr->GPIODir, gpio::DIR_OUTPUTS);
  const std::uint32_t en_n = module_line(dlymod, gpio::ENABLE_N);
  // Because the line is active low, enable 1 clears the bit and enable 0 sets it. The other
  // module's lines go back as read.
  reg::modify32(pEr->GPIOOut, [&](std::uint32_t w) { return reg::with_flag(w, en_n, !enable); });
  return 0;
}

// Three frames, each latched; the middle one carries the second-frame marks.
// The serial lines of both modules start low, the enable lines stay as read.
ZELT_API int EvrUnivDlySetDelay(volatile ZeltErRegs *pEr, int dlymod, unsigned int dly0,
                                unsigned int dly1) {
  // Checked before the lines are computed, since the module number becomes a shift count.
  if (!reg::within(dlymod, kDelayModules - 1)) return -1;
  const std::uint32_t din = module_line(dlymod, gpio::DIN);
  const std::uint32_t sclk = module_line(dlymod, gpio::SCLK);
  const std::uint32_t lclk = module_line(dlymod, gpio::LCLK);
  volatile unsigned int &out = pEr->GPIOOut;
  // Read once and reused for each write of the transfer. A change made to GPIOOut by other code in
  // the meantime would be overwritten, so nothing else may write this register until the call
  // returns.
  const std::uint32_t base = read32(out) & ~gpio::SERIAL_LINES;
  const std::uint32_t word = shift_word(dly0, dly1);
  // All three frames carry the same two delays; the middle one differs just in its added marks.
  const std::uint32_t frames[] = {word, word | udm::SECOND_FRAME, word};
  for (const std::uint32_t frame : frames) {
    // A frame is shifted in completely before its latch pulse, and the next one starts after that
    // pulse. After the third latch the register holds base again, with the serial lines low.
    send_frame(out, base, din, sclk, frame);
    latch(out, base, lclk);
  }
  return 0;
}
