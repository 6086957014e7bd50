// The register blocks are the boards': every offset is pinned here. The
// counts of the bit headers are checked against the arrays they size, their
// shifts and combined masks against the bits they come from.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "egapi.h"
#include "erapi.h"
#include "field.h"

// ---- Generator --------------------------------------------------------------

static_assert(sizeof(ZeltEgRegs) == 0x10000);
// The item sizes fix the stride of the arrays below. MXC[1].Prescaler, for one, lands at 0x018C
// because the second item starts at 0x0180 + 8 and the member lies 4 bytes into it.
static_assert(sizeof(SeqRamItemStruct) == 8 && sizeof(MXCStruct) == 8);
// Offsets are bytes from the start of the window. A pin also fixes the total size of what is
// declared before it, so a member added or resized above shows up at the next pinned name unless
// padding absorbs it.
static_assert(offsetof(ZeltEgRegs, Control) == 0x0004);
static_assert(offsetof(ZeltEgRegs, IrqFlag) == 0x0008);
static_assert(offsetof(ZeltEgRegs, IrqEnable) == 0x000C);
static_assert(offsetof(ZeltEgRegs, ACControl) == 0x0010);
static_assert(offsetof(ZeltEgRegs, ACMap) == 0x0014);
static_assert(offsetof(ZeltEgRegs, SWEvent) == 0x0018);
static_assert(offsetof(ZeltEgRegs, DataBufControl) == 0x0020);
static_assert(offsetof(ZeltEgRegs, DBusMap) == 0x0024);
static_assert(offsetof(ZeltEgRegs, FPGAVersion) == 0x002C);
static_assert(offsetof(ZeltEgRegs, Resv0x0030) == 0x0030);
static_assert(offsetof(ZeltEgRegs, UsecDiv) == 0x004C);
static_assert(offsetof(ZeltEgRegs, ClockControl) == 0x0050);
static_assert(offsetof(ZeltEgRegs, EvanControl) == 0x0060);
static_assert(offsetof(ZeltEgRegs, EvanCode) == 0x0064);
static_assert(offsetof(ZeltEgRegs, EvanTimeH) == 0x0068);
static_assert(offsetof(ZeltEgRegs, EvanTimeL) == 0x006C);
static_assert(offsetof(ZeltEgRegs, SeqRamControl) == 0x0070);
static_assert(offsetof(ZeltEgRegs, FracDiv) == 0x0080);
static_assert(offsetof(ZeltEgRegs, RxInitPS) == 0x0088);
static_assert(offsetof(ZeltEgRegs, Resv0x008Cto0x0100) == 0x008C);
static_assert(offsetof(ZeltEgRegs, EventTrigger) == 0x0100);
static_assert(offsetof(ZeltEgRegs, Resv0x0140to0x017F) == 0x0140);
static_assert(offsetof(ZeltEgRegs, MXC) == 0x0180);
static_assert(offsetof(ZeltEgRegs, MXC[1].Prescaler) == 0x018C);
static_assert(offsetof(ZeltEgRegs, Resv0x01C0to0x03FC) == 0x0200);
static_assert(offsetof(ZeltEgRegs, FPOutMap) == 0x0400);
static_assert(offsetof(ZeltEgRegs, UnivOutMap) == 0x0440);
// The second entry lies 2 bytes after the first, so the maps are packed 16-bit values, the width
// set_out_map stores.
static_assert(offsetof(ZeltEgRegs, UnivOutMap[1]) == 0x0442);
static_assert(offsetof(ZeltEgRegs, TBOutMap) == 0x0480);
static_assert(offsetof(ZeltEgRegs, FPInMap) == 0x0500);
static_assert(offsetof(ZeltEgRegs, UnivInMap) == 0x0540);
static_assert(offsetof(ZeltEgRegs, Resv0x0580) == 0x0580);
static_assert(offsetof(ZeltEgRegs, TBInMap) == 0x0600);
static_assert(offsetof(ZeltEgRegs, Resv0x0700) == 0x0700);
static_assert(offsetof(ZeltEgRegs, Databuf) == 0x0800);
static_assert(offsetof(ZeltEgRegs, Resv0x1000) == 0x1000);
static_assert(offsetof(ZeltEgRegs, SeqRam) == 0x8000);
// The last item checks the inner dimension and the stride at once: 0x8000 + 2048 * 8 for the
// second RAM, + 2047 * 8 for its last item, + 4 for the member gives 0xFFFC, the final word of the
// 0x10000-byte window.
static_assert(offsetof(ZeltEgRegs, SeqRam[1][2047].EventCode) == 0xFFFC);
static_assert(sizeof(ZeltEgRegs) == EVG_WINDOW_SIZE);
// At least, not exactly: the array may hold more entries than the count names, but an index below
// the count must stay inside it. Too large a count fails here instead of reaching the next
// register at run time.
static_assert(std::extent_v<decltype(ZeltEgRegs::SeqRamControl)> >= EVG_SEQRAM_COUNT);
static_assert(std::extent_v<decltype(ZeltEgRegs::EventTrigger)> >= EVG_TRIGGER_SETTABLE);

// The header spells these fields twice, as a mask and as a shift. field_shift counts the zero bits
// below the mask, so a mask of 0x300 would demand a shift of 8. Passing the mask through Mask also
// refuses one that is zero or has holes.
static_assert(zelt::field_shift(EVG_ACCONTROL_DELAY) == EVG_ACCONTROL_DELAY_SHIFT);
static_assert(zelt::field_shift(EVG_ACCONTROL_DIVIDER) == EVG_ACCONTROL_DIVIDER_SHIFT);
static_assert(zelt::field_shift(EVG_SWEVENT_CODE) == EVG_SWEVENT_CODE_SHIFT);
static_assert(zelt::field_shift(EVG_DATABUFCONTROL_TXSIZE) == EVG_DATABUFCONTROL_TXSIZE_SHIFT);
static_assert(zelt::field_shift(EVG_CLOCKCONTROL_RFDIV) == EVG_CLOCKCONTROL_RFDIV_SHIFT);
static_assert(zelt::field_shift(EVG_SEQRAMCONTROL_TRIGSEL) == EVG_SEQRAMCONTROL_TRIGSEL_SHIFT);
static_assert(zelt::field_shift(EVG_EVENTTRIGGER_CODE) == EVG_EVENTTRIGGER_CODE_SHIFT);
static_assert(zelt::field_shift(EVG_MXCCONTROL_TRIGMAP) == EVG_MXCCONTROL_TRIGMAP_SHIFT);
static_assert(zelt::field_shift(EVG_MXCCONTROL_STATE) == EVG_MXCCONTROL_STATE_SHIFT);
static_assert(zelt::field_shift(EVG_UNIVINMAP_TRIGMAP) == EVG_UNIVINMAP_TRIGMAP_SHIFT);
static_assert(zelt::field_shift(EVG_UNIVINMAP_DBUSMAP) == EVG_UNIVINMAP_DBUSMAP_SHIFT);

// ---- Receiver ---------------------------------------------------------------

static_assert(sizeof(ZeltErRegs) == 0x6000);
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
// 0x0200 + 31 * 16 + 12 = 0x03FC: the last word of entry 31 ends just where FPOutMap starts.
static_assert(offsetof(ZeltErRegs, Pulse[31].Width) == 0x03FC);
static_assert(offsetof(ZeltErRegs, FPOutMap) == 0x0400);
static_assert(offsetof(ZeltErRegs, UnivOutMap) == 0x0440);
static_assert(offsetof(ZeltErRegs, TBOutMap) == 0x0480);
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
// 0x4000 + 256 * 16 for the second map, + 255 * 16 + 12 for the last word of its last entry, gives
// 0x5FFC, which leaves no tail before the block's end at 0x6000.
static_assert(offsetof(ZeltErRegs, MapRam[1][255].PulseClear) == 0x5FFC);
// The generator's registers fill their window exactly, but the receiver's block may be smaller
// than its window. It must not be larger, or the last registers would lie outside.
static_assert(sizeof(ZeltErRegs) == EVR_BLOCK_SIZE && EVR_BLOCK_SIZE <= EVR_WINDOW_SIZE);
// This count runs from the start of the block to the end of the reserved range at 0x0580, so it
// has to follow that range if its size changes. CML at 0x0600 stays beyond it.
static_assert(offsetof(ZeltErRegs, Resv0x0580) + sizeof(ZeltErRegs::Resv0x0580) ==
              EVR_HEXDUMP_BYTES);
// Each board has its own constant. Both buffers start at 0x0800 and the next pinned member is at
// 0x1000, so neither can exceed 2048 bytes.
static_assert(sizeof(ZeltErRegs::Databuf) == EVR_DBUF_BYTES &&
              sizeof(ZeltEgRegs::Databuf) == EVG_DBUF_BYTES);

static_assert(zelt::field_shift(EVR_DATABUFCONTROL_RXSIZE) == EVR_DATABUFCONTROL_RXSIZE_SHIFT);
static_assert(zelt::field_shift(EVR_TXDATABUFCONTROL_TXSIZE) == EVR_TXDATABUFCONTROL_TXSIZE_SHIFT);
static_assert(zelt::field_shift(EVR_FPGAVERSION_FORMFACTOR) == EVR_FPGAVERSION_FORMFACTOR_SHIFT);
static_assert(zelt::field_shift(EVR_FPINMAP_EXTCODE) == EVR_FPINMAP_EXTCODE_SHIFT);
static_assert(zelt::field_shift(EVR_FPINMAP_BACKCODE) == EVR_FPINMAP_BACKCODE_SHIFT);
static_assert(zelt::field_shift(EVR_FPINMAP_BACKDBUS) == EVR_FPINMAP_BACKDBUS_SHIFT);

// The delay modules' lines: module 0's below the shift, module 1's the same
// moved up, both together the delay lines; the serial lines are all but the
// enables.
constexpr std::uint32_t kModule0Serial = EVR_GPIOOUT_DIN | EVR_GPIOOUT_SCLK | EVR_GPIOOUT_LCLK;
constexpr std::uint32_t kModule0Lines = kModule0Serial | EVR_GPIOOUT_ENABLE_N;
static_assert(kModule0Lines >> EVR_GPIOOUT_MODULE_SHIFT == 0);
// EvrUnivDlyEnable writes this constant to GPIODir whichever module it is asked for, so it has to
// cover the lines of both.
static_assert((kModule0Lines | kModule0Lines << EVR_GPIOOUT_MODULE_SHIFT) ==
              EVR_GPIODIR_DELAY_LINES);
// EvrUnivDlySetDelay clears these lines in the word it starts from. An enable bit among them would
// be cleared too and, as enable is active low, setting a delay would switch a module on.
static_assert((kModule0Serial | kModule0Serial << EVR_GPIOOUT_MODULE_SHIFT) ==
              EVR_GPIOOUT_SERIAL_LINES);
