// Bits and fields of the generator's registers, named as the board names
// them. One namespace per register; values are on the register's own value
// (bit 0 the least significant), after byte-order conversion.
#ifndef ZELT_EVG_BITS_H
#define ZELT_EVG_BITS_H

#include <cstdint>

namespace zelt::evg {

constexpr unsigned LAST_CODE = 255;  // event codes are 8 bits
constexpr int TRIGGER_EVENTS = 16;   // bits 0..15 of a trigger map

namespace ctrl {  // Control
constexpr std::uint32_t MASTEREN = 0x80000000;
constexpr std::uint32_t RXDIS = 0x40000000;
constexpr std::uint32_t MXCSYNC = 0x01000000;
}  // namespace ctrl

namespace irq {  // IrqFlag
constexpr std::uint32_t VIOFLAG = 0x00000001;
}

namespace swev {  // SWEvent
constexpr std::uint32_t CODE = 0x000000FF;
constexpr std::uint32_t SWENA = 0x00000100;
}  // namespace swev

namespace clk {  // ClockControl
constexpr std::uint32_t RFSEL = 0x01000000;
constexpr std::uint32_t RFDIV = 0x003F0000;
constexpr int RFDIV_SHIFT = 16;
}  // namespace clk

namespace ac {  // ACControl
constexpr std::uint32_t DELAY = 0x000000FF;
constexpr std::uint32_t DIVIDER = 0x0000FF00;
constexpr int DIVIDER_SHIFT = 8;
constexpr std::uint32_t SYNCMXC7 = 0x00010000;
constexpr std::uint32_t BYPASS = 0x00020000;
constexpr int MAP_LAST = 16;  // ACMap: one bit per trigger event, 0..16
}  // namespace ac

namespace mxc {  // MXC[n].Control
constexpr std::uint32_t TRIGMAP = 0x0000FFFF;
constexpr std::uint32_t STATE = 0x80000000;
constexpr int STATE_SHIFT = 31;
constexpr int COUNTERS = 16;
constexpr int DUMPED = 8;  // the print shows counters 0..7
}  // namespace mxc

namespace trig {  // EventTrigger[n]
constexpr std::uint32_t CODE = 0x000000FF;
constexpr std::uint32_t TRIGENA = 0x00000100;
constexpr int TRIGGERS = 8;  // EventTrigger[0..7] are in use
}  // namespace trig

namespace univin {  // UnivInMap[n]
constexpr std::uint32_t TRIGMAP = 0x0000FFFF;
constexpr std::uint32_t DBUSMAP = 0x00FF0000;
constexpr int DBUSMAP_SHIFT = 16;
constexpr int INPUTS = 16;
constexpr int DUMPED = 10;  // the print shows inputs 0..9
}  // namespace univin

namespace univout {  // UnivOutMap[n]
constexpr int OUTPUTS = 32;
}

namespace dbus {  // DBusMap: a 4-bit source field per bus bit
constexpr std::uint32_t OFF = 0;
constexpr std::uint32_t EXT = 1;
constexpr std::uint32_t MXC = 2;
constexpr std::uint32_t FWD = 3;
constexpr int FIELD_BITS = 4;
constexpr std::uint32_t FIELD = 0xF;   // a source field as the board decodes it
constexpr std::uint32_t SOURCE = 0x3;  // the part of a field that is set here
constexpr int BITS = 8;
}  // namespace dbus

namespace seq {  // SeqRamControl[r]
constexpr std::uint32_t RUN = 0x02000000;
constexpr std::uint32_t ENA = 0x01000000;
constexpr std::uint32_t SWTRIG = 0x00200000;
constexpr std::uint32_t SINGLE = 0x00100000;
constexpr std::uint32_t RECYCLE = 0x00080000;
constexpr std::uint32_t SEQRST = 0x00040000;
constexpr std::uint32_t SEQDIS = 0x00020000;
constexpr std::uint32_t SEQEN = 0x00010000;
constexpr std::uint32_t TRIGSEL = 0x0000001F;
constexpr int RAMS = 2;
constexpr int ENTRIES = 2048;
}  // namespace seq

namespace evan {  // EvanControl
constexpr std::uint32_t EVANRST = 0x00000008;
constexpr std::uint32_t EVANENA = 0x00000002;
constexpr std::uint32_t EVANRSTCNT = 0x00000001;
}  // namespace evan

}  // namespace zelt::evg

#endif
