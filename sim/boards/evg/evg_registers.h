// The generator's register map: each register once, with its declared bits
// and what the board does with it (the parts in boards/evg/ hold the
// behaviour).
#ifndef ZELT_SIM_EVG_REGISTERS_H
#define ZELT_SIM_EVG_REGISTERS_H

#include "boards/layout.h"
#include "boards/register_map.h"
#include "dbuf.h"
#include "egbits.h"

namespace zelt::sim {

namespace evg_map {

namespace off = layout::evg;
using databuf::tx::TXREADY;
using databuf::tx::TXTRIG;

// Used as the reset value of a row whose bits are all read-only, so software reads it back
// whatever it writes there.
constexpr std::uint32_t FPGA_VERSION = 0x21000001;
// Software can read these bits but its writes leave them alone; the board alone sets and clears
// them.
constexpr std::uint32_t SEQ_BOARD_BITS = EVG_SEQRAMCONTROL_RUN | EVG_SEQRAMCONTROL_ENA;
// These bits act when written and are not kept, so a later read-modify-write of the control word
// does not repeat the action.
constexpr std::uint32_t SEQ_ACTIONS = EVG_SEQRAMCONTROL_SWTRIG | EVG_SEQRAMCONTROL_SEQRST |
                                      EVG_SEQRAMCONTROL_SEQDIS | EVG_SEQRAMCONTROL_SEQEN;
// The distance in bytes between the same register of neighbouring counters. Control and Prescaler
// share one struct, so a stride of 4 would run from one into the other.
constexpr std::uint32_t MXC = sizeof(MXCStruct);
// The Timestamp and EventCode rows each step by a whole entry, starting from their own offset
// within it.
constexpr std::uint32_t SEQ = sizeof(SeqRamItemStruct);
// Both RAMs are mapped as one run of entries, so entry pos of RAM 1 is element EVG_SEQRAM_ENTRIES
// + pos of the row. This relies on the RAMs lying back to back in the window.
constexpr int SEQ_ENTRIES = EVG_SEQRAM_COUNT * EVG_SEQRAM_ENTRIES;
// The buffer is mapped as 32-bit words, so 2048 bytes make 512 elements. Its size has to stay a
// multiple of 4, or the last bytes would belong to no element.
constexpr int DBUF_WORDS = EVG_DBUF_BYTES / 4;

// Registers only held: no part needs their offset but the map.
#define AT(field) static_cast<std::uint32_t>(offsetof(ZeltEgRegs, field))

// A row gives the name, the offset of the first element, the number of elements, the stride in
// bytes, the width in bits, the bits with a special role and a note. A read-only bit can still
// have an effect: EVANRST keeps the board's value, yet the Evan unit acts on a written 1 because
// its write hook gets the value as written. SeqRamControl needs two rows, as only the elements
// with a RAM have special bits; with two RAMs the second row starts 8 bytes on and covers n = 2
// and 3.
inline constexpr RegisterInfo REGISTERS[] = {
    {"Status", AT(Status), 1, 4, 32, {}, ""},
    {"Control",
     off::Control,
     1,
     4,
     32,
     {.action = EVG_CONTROL_MXCSYNC},
     "events are sent only while MASTEREN is set; RXDIS stops what the receivers send "
     "upstream; MXCSYNC restarts every MXC counter"},
    {"IrqFlag",
     off::IrqFlag,
     1,
     4,
     32,
     {.reset = EVG_IRQFLAG_VIOFLAG, .w1c = 0xFFFFFFFF},
     "VIOFLAG is set at power-on; writing 1 clears a flag"},
    {"IrqEnable", AT(IrqEnable), 1, 4, 32, {}, ""},
    {"ACControl",
     off::ACControl,
     1,
     4,
     32,
     {},
     "the AC input's divider (bits 15..8), delay in 0.1 ms steps (bits 7..0), SYNCMXC7 and "
     "BYPASS"},
    {"ACMap", off::ACMap, 1, 4, 32, {}, "trigger events a pulse of the AC input fires"},
    {"SWEvent",
     off::SWEvent,
     1,
     4,
     32,
     {},
     "writing the code field while SWENA is set sends the code (0 sends nothing)"},
    {"DataBufControl",
     off::DataBufControl,
     1,
     4,
     32,
     {.reset = TXREADY, .read_only = TXREADY, .action = TXTRIG},
     "TXTRIG with TXMODE, TXENA and TXREADY sends Databuf to every receiver in reception, one "
     "tick per byte; TXREADY is the board's"},
    {"DBusMap",
     off::DBusMap,
     1,
     4,
     32,
     {},
     "the source of each DBus bit, 4 bits a bit: OFF, EXT, MXC, FWD"},
    {"FPGAVersion",
     off::FPGAVersion,
     1,
     4,
     32,
     {.reset = FPGA_VERSION, .read_only = 0xFFFFFFFF},
     "read only"},
    {"UsecDiv", AT(UsecDiv), 1, 4, 32, {}, ""},
    {"ClockControl", AT(ClockControl), 1, 4, 32, {}, ""},
    {"EvanControl",
     off::EvanControl,
     1,
     4,
     32,
     {.read_only = EVG_EVANCONTROL_EVANRST, .action = EVG_EVANCONTROL_EVANRSTCNT},
     "EVANENA records every event sent; EVANRST reads 1 while a record is available and "
     "written 1 empties the queue (1024 records); EVANRSTCNT restarts the timestamp"},
    {"EvanCode", off::EvanCode, 1, 4, 32, {}, "the oldest record's code"},
    {"EvanTimeH", off::EvanTimeH, 1, 4, 32, {}, "the oldest record's time, bits 63..32"},
    {"EvanTimeL",
     off::EvanTimeL,
     1,
     4,
     32,
     {},
     "the oldest record's time, bits 31..0; a read takes the record out"},
    {"SeqRamControl[n]",
     off::SeqRamControl(0),
     EVG_SEQRAM_COUNT,
     4,
     32,
     {.read_only = SEQ_BOARD_BITS, .action = SEQ_ACTIONS},
     "SEQRST, SEQDIS, SEQEN and SWTRIG act (in that order); RUN and ENA are the board's; "
     "SINGLE and RECYCLE end a run; TRIGSEL only held"},
    {"SeqRamControl[n], n >= 2",
     AT(SeqRamControl) + 4 * EVG_SEQRAM_COUNT,
     4 - EVG_SEQRAM_COUNT,
     4,
     32,
     {},
     "no sequence RAM behind them"},
    {"FracDiv", AT(FracDiv), 1, 4, 32, {}, ""},
    {"RxInitPS", AT(RxInitPS), 1, 4, 32, {}, ""},
    {"EventTrigger[n]",
     off::EventTrigger(0),
     EVG_TRIGGER_EVENTS,
     4,
     32,
     {},
     "the code trigger event n sends while TRIGENA is set"},
    {"MXC[n].Control",
     off::MXCControl(0),
     EVG_MXC_COUNT,
     MXC,
     32,
     {.read_only = EVG_MXCCONTROL_STATE},
     "trigger map in bits 15..0; STATE is the counter's output, high the first half of each "
     "period"},
    {"MXC[n].Prescaler",
     off::MXCPrescaler(0),
     EVG_MXC_COUNT,
     MXC,
     32,
     {},
     "the counter's period in ticks (0 stops it); a write restarts the counter"},
    {"FPOutMap[n]", AT(FPOutMap), 32, 2, 16, {}, ""},
    {"UnivOutMap[n]", AT(UnivOutMap), EVG_UNIVOUT_COUNT, 2, 16, {}, ""},
    {"TBOutMap[n]", AT(TBOutMap), 64, 2, 16, {}, ""},
    {"FPInMap[n]", AT(FPInMap), 16, 4, 32, {}, ""},
    {"UnivInMap[n]",
     off::UnivInMap(0),
     EVG_UNIVIN_COUNT,
     4,
     32,
     {},
     "a rising edge on universal input n fires the trigger events of bits 15..0; while high "
     "it drives the EXT DBus bits of bits 23..16"},
    {"TBInMap[n]", AT(TBInMap), 64, 4, 32, {}, ""},
    {"Databuf[n]", off::Databuf, DBUF_WORDS, 4, 32, {}, "the data buffer to send"},
    {"SeqRam[ram][pos].Timestamp",
     off::SeqTimestamp(0, 0),
     SEQ_ENTRIES,
     SEQ,
     32,
     {},
     "ticks after the run's start at which the entry plays"},
    {"SeqRam[ram][pos].EventCode",
     off::SeqEventCode(0, 0),
     SEQ_ENTRIES,
     SEQ,
     32,
     {},
     "the code the entry sends (bits 7..0); code 0 ends the run"},
};

#undef AT

// Evaluated while compiling, so a row that well_formed rejects for this window size stops the
// build rather than showing up at run time.
static_assert(well_formed<EVG_WINDOW_SIZE>(REGISTERS));

}  // namespace evg_map

}  // namespace zelt::sim

#endif
