// Bits and fields of the receiver's registers, named as the board names
// them. One namespace per register; values are on the register's own value
// (bit 0 the least significant), after byte-order conversion.
#ifndef ZELT_EVR_BITS_H
#define ZELT_EVR_BITS_H

#include <cstdint>

namespace zelt::evr {

namespace status {  // Status
constexpr std::uint32_t LEGVIO = 0x00010000;
constexpr std::uint32_t FIFOSTOP = 0x00000020;
}  // namespace status

namespace ctrl {  // Control
constexpr std::uint32_t MSEN = 0x80000000;
constexpr std::uint32_t FWD = 0x40000000;
constexpr std::uint32_t TXLP = 0x20000000;
constexpr std::uint32_t RXLP = 0x10000000;
constexpr std::uint32_t DSDBUS = 0x00004000;
constexpr std::uint32_t MAPENA = 0x00000200;
constexpr std::uint32_t MAPSEL = 0x00000100;
constexpr std::uint32_t FIFOEN = 0x00000040;   // action: start the FIFO
constexpr std::uint32_t FIFODIS = 0x00000020;  // action: stop the FIFO
constexpr std::uint32_t FIFOSTOPEN = 0x00000010;
constexpr std::uint32_t FIFORST = 0x00000008;  // action: empty the FIFO
}  // namespace ctrl

namespace irq {  // IrqFlag (write one to clear)
constexpr std::uint32_t IRQEN = 0x80000000;
constexpr std::uint32_t DBUF = 0x00000020;
constexpr std::uint32_t PULSE = 0x00000010;
constexpr std::uint32_t EVENT = 0x00000008;
constexpr std::uint32_t HB = 0x00000004;
constexpr std::uint32_t FF = 0x00000002;
constexpr std::uint32_t VIO = 0x00000001;
}  // namespace irq

namespace version {  // FPGAVersion
constexpr int FORMFACTOR_SHIFT = 24;
constexpr std::uint32_t FORMFACTOR = 0xF;
}  // namespace version

namespace intev {  // MapRam[ram][code].IntEvent
constexpr std::uint32_t SAVE = 0x80000000;
constexpr std::uint32_t LTS = 0x40000000;
constexpr std::uint32_t LED = 0x20000000;
constexpr std::uint32_t FWD = 0x10000000;
constexpr std::uint32_t STOPFIFO = 0x08000000;
constexpr std::uint32_t HB = 0x00000020;
constexpr std::uint32_t RESPRSC = 0x00000010;
constexpr std::uint32_t RESTS = 0x00000008;
constexpr std::uint32_t TSCLK = 0x00000004;
constexpr std::uint32_t SEC1 = 0x00000002;
constexpr std::uint32_t SEC0 = 0x00000001;
}  // namespace intev

namespace pulse {  // Pulse[n].Control
constexpr std::uint32_t OUTSTATE = 0x00000080;
constexpr std::uint32_t NEG = 0x00000010;
constexpr std::uint32_t MAPRES = 0x00000008;
constexpr std::uint32_t MAPSET = 0x00000004;
constexpr std::uint32_t MAPTRIG = 0x00000002;
constexpr std::uint32_t ENA = 0x00000001;
constexpr int COUNT = 32;
}  // namespace pulse

namespace rx {                                // DataBufControl (receive)
constexpr std::uint32_t RXSIZE = 0x00000FFF;  // 12 bits: a full buffer is 0x800
constexpr std::uint32_t RXMODE = 0x00001000;
constexpr std::uint32_t RXERR = 0x00002000;
constexpr std::uint32_t RXSTOP = 0x00004000;
constexpr std::uint32_t RXENA = 0x00008000;
}  // namespace rx

namespace fpin {  // FPInMap[n]
constexpr std::uint32_t EXTCODE = 0x000000FF;
constexpr std::uint32_t BACKCODE = 0x0000FF00;
constexpr int BACKCODE_SHIFT = 8;
constexpr std::uint32_t BACKDBUS = 0x00FF0000;
constexpr int BACKDBUS_SHIFT = 16;
constexpr std::uint32_t EXTEN = 0x01000000;
constexpr std::uint32_t BACKEN = 0x02000000;
}  // namespace fpin

namespace gpio {  // GPIOOut lines of the two universal delay modules
constexpr std::uint32_t DIR_OUTPUTS = 0x000000FF;  // GPIODir: lines 0-7 out
constexpr int MODULE_SHIFT = 4;                    // module 1 = module 0 << 4
constexpr std::uint32_t DIN = 0x00000001;
constexpr std::uint32_t SCLK = 0x00000002;
constexpr std::uint32_t LCLK = 0x00000004;
constexpr std::uint32_t ENABLE_N = 0x00000008;      // active low
constexpr std::uint32_t SERIAL_LINES = 0x00000077;  // din, sclk, lclk of both
}  // namespace gpio

namespace udm {  // shift word of a universal delay module, sent MSB first
constexpr int FRAME_BITS = 24;
constexpr std::uint32_t DELAY = 0x000003FF;         // 10-bit delay values
constexpr std::uint32_t SECOND_FRAME = 0x00000880;  // marks the second frame
}  // namespace udm

}  // namespace zelt::evr

#endif
