/**
 * @file cpp/bits.hpp
 * @brief The registers' bit names as typed constants: one scoped enumeration per register.
 *
 * Each register of egbits.h and erbits.h is an enumeration over std::uint32_t whose members are
 * the header's names without their prefix, with the header's values: zelt::bits::EvrControl::MSEN
 * is EVR_CONTROL_MSEN. A register word that an operation returns has its register's type, so a
 * word of one register cannot be tested with the bits of another. The operators |, &, ^ and ~
 * combine bits of one register; zelt::bits::has(), zelt::bits::word() and zelt::bits::field()
 * read a word. Python's zelt.bits has the same names (zelt.bits.EvrControl.MSEN).
 */
#ifndef ZELT_CPP_BITS_HPP
#define ZELT_CPP_BITS_HPP

#include <bit>
#include <cstdint>
#include <type_traits>

#include <zelt/egbits.h>
#include <zelt/erbits.h>

/** The registers' bit names and what reads and combines them. */
namespace zelt::bits {

/** The generator's Control (0x0004): a word of it, or some of its bits (EVG_CONTROL_*). */
enum class EvgControl : std::uint32_t {
  MASTEREN = EVG_CONTROL_MASTEREN,  ///< EVG_CONTROL_MASTEREN
  RXDIS = EVG_CONTROL_RXDIS,        ///< EVG_CONTROL_RXDIS
  MXCSYNC = EVG_CONTROL_MXCSYNC,    ///< EVG_CONTROL_MXCSYNC
};

/** The generator's IrqFlag (0x0008): a word of it, or some of its bits (EVG_IRQFLAG_*). */
enum class EvgIrqFlag : std::uint32_t {
  VIOFLAG = EVG_IRQFLAG_VIOFLAG,  ///< EVG_IRQFLAG_VIOFLAG
};

/** The generator's ACControl (0x0010): a word of it, or some of its bits (EVG_ACCONTROL_*). */
enum class EvgACControl : std::uint32_t {
  DELAY = EVG_ACCONTROL_DELAY,        ///< EVG_ACCONTROL_DELAY
  DIVIDER = EVG_ACCONTROL_DIVIDER,    ///< EVG_ACCONTROL_DIVIDER
  SYNCMXC7 = EVG_ACCONTROL_SYNCMXC7,  ///< EVG_ACCONTROL_SYNCMXC7
  BYPASS = EVG_ACCONTROL_BYPASS,      ///< EVG_ACCONTROL_BYPASS
};

/** The generator's SWEvent (0x0018): a word of it, or some of its bits (EVG_SWEVENT_*). */
enum class EvgSWEvent : std::uint32_t {
  CODE = EVG_SWEVENT_CODE,    ///< EVG_SWEVENT_CODE
  SWENA = EVG_SWEVENT_SWENA,  ///< EVG_SWEVENT_SWENA
};

/** The generator's DataBufControl (0x0020): a word of it, or some of its bits
 * (EVG_DATABUFCONTROL_*). */
enum class EvgDataBufControl : std::uint32_t {
  TXSIZE = EVG_DATABUFCONTROL_TXSIZE,    ///< EVG_DATABUFCONTROL_TXSIZE
  TXMODE = EVG_DATABUFCONTROL_TXMODE,    ///< EVG_DATABUFCONTROL_TXMODE
  TXENA = EVG_DATABUFCONTROL_TXENA,      ///< EVG_DATABUFCONTROL_TXENA
  TXTRIG = EVG_DATABUFCONTROL_TXTRIG,    ///< EVG_DATABUFCONTROL_TXTRIG
  TXREADY = EVG_DATABUFCONTROL_TXREADY,  ///< EVG_DATABUFCONTROL_TXREADY
};

/** The generator's DBusMap (0x0024): a word of it, or some of its bits (EVG_DBUSMAP_*). */
enum class EvgDBusMap : std::uint32_t {
  FIELD = EVG_DBUSMAP_FIELD,    ///< EVG_DBUSMAP_FIELD
  SOURCE = EVG_DBUSMAP_SOURCE,  ///< EVG_DBUSMAP_SOURCE
};

/** The generator's DBusSource (a DBusMap field): a word of it, or some of its bits
 * (EVG_DBUSSOURCE_*). */
enum class EvgDBusSource : std::uint32_t {
  OFF = EVG_DBUSSOURCE_OFF,  ///< EVG_DBUSSOURCE_OFF
  EXT = EVG_DBUSSOURCE_EXT,  ///< EVG_DBUSSOURCE_EXT
  MXC = EVG_DBUSSOURCE_MXC,  ///< EVG_DBUSSOURCE_MXC
  FWD = EVG_DBUSSOURCE_FWD,  ///< EVG_DBUSSOURCE_FWD
};

/** The generator's ClockControl (0x0050): a word of it, or some of its bits (EVG_CLOCKCONTROL_*).
 */
enum class EvgClockControl : std::uint32_t {
  RFSEL = EVG_CLOCKCONTROL_RFSEL,  ///< EVG_CLOCKCONTROL_RFSEL
  RFDIV = EVG_CLOCKCONTROL_RFDIV,  ///< EVG_CLOCKCONTROL_RFDIV
};

/** The generator's EvanControl (0x0060): a word of it, or some of its bits (EVG_EVANCONTROL_*). */
enum class EvgEvanControl : std::uint32_t {
  EVANRST = EVG_EVANCONTROL_EVANRST,        ///< EVG_EVANCONTROL_EVANRST
  EVANENA = EVG_EVANCONTROL_EVANENA,        ///< EVG_EVANCONTROL_EVANENA
  EVANRSTCNT = EVG_EVANCONTROL_EVANRSTCNT,  ///< EVG_EVANCONTROL_EVANRSTCNT
};

/** The generator's SeqRamControl (SeqRamControl[ram]): a word of it, or some of its bits
 * (EVG_SEQRAMCONTROL_*). */
enum class EvgSeqRamControl : std::uint32_t {
  RUN = EVG_SEQRAMCONTROL_RUN,          ///< EVG_SEQRAMCONTROL_RUN
  ENA = EVG_SEQRAMCONTROL_ENA,          ///< EVG_SEQRAMCONTROL_ENA
  SWTRIG = EVG_SEQRAMCONTROL_SWTRIG,    ///< EVG_SEQRAMCONTROL_SWTRIG
  SINGLE = EVG_SEQRAMCONTROL_SINGLE,    ///< EVG_SEQRAMCONTROL_SINGLE
  RECYCLE = EVG_SEQRAMCONTROL_RECYCLE,  ///< EVG_SEQRAMCONTROL_RECYCLE
  SEQRST = EVG_SEQRAMCONTROL_SEQRST,    ///< EVG_SEQRAMCONTROL_SEQRST
  SEQDIS = EVG_SEQRAMCONTROL_SEQDIS,    ///< EVG_SEQRAMCONTROL_SEQDIS
  SEQEN = EVG_SEQRAMCONTROL_SEQEN,      ///< EVG_SEQRAMCONTROL_SEQEN
  TRIGSEL = EVG_SEQRAMCONTROL_TRIGSEL,  ///< EVG_SEQRAMCONTROL_TRIGSEL
};

/** The generator's EventTrigger (EventTrigger[n]): a word of it, or some of its bits
 * (EVG_EVENTTRIGGER_*). */
enum class EvgEventTrigger : std::uint32_t {
  CODE = EVG_EVENTTRIGGER_CODE,        ///< EVG_EVENTTRIGGER_CODE
  TRIGENA = EVG_EVENTTRIGGER_TRIGENA,  ///< EVG_EVENTTRIGGER_TRIGENA
};

/** The generator's MXCControl (MXC[n].Control): a word of it, or some of its bits
 * (EVG_MXCCONTROL_*). */
enum class EvgMXCControl : std::uint32_t {
  TRIGMAP = EVG_MXCCONTROL_TRIGMAP,  ///< EVG_MXCCONTROL_TRIGMAP
  STATE = EVG_MXCCONTROL_STATE,      ///< EVG_MXCCONTROL_STATE
};

/** The generator's UnivInMap (UnivInMap[n]): a word of it, or some of its bits (EVG_UNIVINMAP_*).
 */
enum class EvgUnivInMap : std::uint32_t {
  TRIGMAP = EVG_UNIVINMAP_TRIGMAP,  ///< EVG_UNIVINMAP_TRIGMAP
  DBUSMAP = EVG_UNIVINMAP_DBUSMAP,  ///< EVG_UNIVINMAP_DBUSMAP
};

/** The receiver's Status (0x0000): a word of it, or some of its bits (EVR_STATUS_*). */
enum class EvrStatus : std::uint32_t {
  LEGVIO = EVR_STATUS_LEGVIO,      ///< EVR_STATUS_LEGVIO
  FIFOSTOP = EVR_STATUS_FIFOSTOP,  ///< EVR_STATUS_FIFOSTOP
};

/** The receiver's Control (0x0004): a word of it, or some of its bits (EVR_CONTROL_*). */
enum class EvrControl : std::uint32_t {
  MSEN = EVR_CONTROL_MSEN,              ///< EVR_CONTROL_MSEN
  FWD = EVR_CONTROL_FWD,                ///< EVR_CONTROL_FWD
  TXLP = EVR_CONTROL_TXLP,              ///< EVR_CONTROL_TXLP
  RXLP = EVR_CONTROL_RXLP,              ///< EVR_CONTROL_RXLP
  DSDBUS = EVR_CONTROL_DSDBUS,          ///< EVR_CONTROL_DSDBUS
  MAPENA = EVR_CONTROL_MAPENA,          ///< EVR_CONTROL_MAPENA
  MAPSEL = EVR_CONTROL_MAPSEL,          ///< EVR_CONTROL_MAPSEL
  FIFOEN = EVR_CONTROL_FIFOEN,          ///< EVR_CONTROL_FIFOEN
  FIFODIS = EVR_CONTROL_FIFODIS,        ///< EVR_CONTROL_FIFODIS
  FIFOSTOPEN = EVR_CONTROL_FIFOSTOPEN,  ///< EVR_CONTROL_FIFOSTOPEN
  FIFORST = EVR_CONTROL_FIFORST,        ///< EVR_CONTROL_FIFORST
};

/** The receiver's IrqFlag (0x0008): a word of it, or some of its bits (EVR_IRQFLAG_*). */
enum class EvrIrqFlag : std::uint32_t {
  IRQEN = EVR_IRQFLAG_IRQEN,  ///< EVR_IRQFLAG_IRQEN
  DBUF = EVR_IRQFLAG_DBUF,    ///< EVR_IRQFLAG_DBUF
  PULSE = EVR_IRQFLAG_PULSE,  ///< EVR_IRQFLAG_PULSE
  EVENT = EVR_IRQFLAG_EVENT,  ///< EVR_IRQFLAG_EVENT
  HB = EVR_IRQFLAG_HB,        ///< EVR_IRQFLAG_HB
  FF = EVR_IRQFLAG_FF,        ///< EVR_IRQFLAG_FF
  VIO = EVR_IRQFLAG_VIO,      ///< EVR_IRQFLAG_VIO
};

/** The receiver's IrqEnable (0x000C): a word of it, or some of its bits (EVR_IRQENABLE_*). */
enum class EvrIrqEnable : std::uint32_t {
  IRQEN = EVR_IRQENABLE_IRQEN,  ///< EVR_IRQENABLE_IRQEN
  DBUF = EVR_IRQENABLE_DBUF,    ///< EVR_IRQENABLE_DBUF
  PULSE = EVR_IRQENABLE_PULSE,  ///< EVR_IRQENABLE_PULSE
  EVENT = EVR_IRQENABLE_EVENT,  ///< EVR_IRQENABLE_EVENT
  HB = EVR_IRQENABLE_HB,        ///< EVR_IRQENABLE_HB
  FF = EVR_IRQENABLE_FF,        ///< EVR_IRQENABLE_FF
  VIO = EVR_IRQENABLE_VIO,      ///< EVR_IRQENABLE_VIO
};

/** The receiver's DataBufControl (0x0020): a word of it, or some of its bits
 * (EVR_DATABUFCONTROL_*). */
enum class EvrDataBufControl : std::uint32_t {
  RXSIZE = EVR_DATABUFCONTROL_RXSIZE,  ///< EVR_DATABUFCONTROL_RXSIZE
  RXMODE = EVR_DATABUFCONTROL_RXMODE,  ///< EVR_DATABUFCONTROL_RXMODE
  RXERR = EVR_DATABUFCONTROL_RXERR,    ///< EVR_DATABUFCONTROL_RXERR
  RXSTOP = EVR_DATABUFCONTROL_RXSTOP,  ///< EVR_DATABUFCONTROL_RXSTOP
  RXENA = EVR_DATABUFCONTROL_RXENA,    ///< EVR_DATABUFCONTROL_RXENA
};

/** The receiver's TxDataBufControl (0x0024): a word of it, or some of its bits
 * (EVR_TXDATABUFCONTROL_*). */
enum class EvrTxDataBufControl : std::uint32_t {
  TXSIZE = EVR_TXDATABUFCONTROL_TXSIZE,    ///< EVR_TXDATABUFCONTROL_TXSIZE
  TXMODE = EVR_TXDATABUFCONTROL_TXMODE,    ///< EVR_TXDATABUFCONTROL_TXMODE
  TXENA = EVR_TXDATABUFCONTROL_TXENA,      ///< EVR_TXDATABUFCONTROL_TXENA
  TXTRIG = EVR_TXDATABUFCONTROL_TXTRIG,    ///< EVR_TXDATABUFCONTROL_TXTRIG
  TXREADY = EVR_TXDATABUFCONTROL_TXREADY,  ///< EVR_TXDATABUFCONTROL_TXREADY
};

/** The receiver's FPGAVersion (0x002C): a word of it, or some of its bits (EVR_FPGAVERSION_*). */
enum class EvrFPGAVersion : std::uint32_t {
  FORMFACTOR = EVR_FPGAVERSION_FORMFACTOR,  ///< EVR_FPGAVERSION_FORMFACTOR
};

/** The receiver's GPIODir (0x0090): a word of it, or some of its bits (EVR_GPIODIR_*). */
enum class EvrGPIODir : std::uint32_t {
  DELAY_LINES = EVR_GPIODIR_DELAY_LINES,  ///< EVR_GPIODIR_DELAY_LINES
};

/** The receiver's GPIOOut (0x0098): a word of it, or some of its bits (EVR_GPIOOUT_*). */
enum class EvrGPIOOut : std::uint32_t {
  DIN = EVR_GPIOOUT_DIN,                    ///< EVR_GPIOOUT_DIN
  SCLK = EVR_GPIOOUT_SCLK,                  ///< EVR_GPIOOUT_SCLK
  LCLK = EVR_GPIOOUT_LCLK,                  ///< EVR_GPIOOUT_LCLK
  ENABLE_N = EVR_GPIOOUT_ENABLE_N,          ///< EVR_GPIOOUT_ENABLE_N
  SERIAL_LINES = EVR_GPIOOUT_SERIAL_LINES,  ///< EVR_GPIOOUT_SERIAL_LINES
};

/** The receiver's UdmWord (delay module frame): a word of it, or some of its bits (EVR_UDMWORD_*).
 */
enum class EvrUdmWord : std::uint32_t {
  DELAY = EVR_UDMWORD_DELAY,                ///< EVR_UDMWORD_DELAY
  SECOND_FRAME = EVR_UDMWORD_SECOND_FRAME,  ///< EVR_UDMWORD_SECOND_FRAME
};

/** The receiver's PulseControl (Pulse[n].Control): a word of it, or some of its bits
 * (EVR_PULSECONTROL_*). */
enum class EvrPulseControl : std::uint32_t {
  OUTSTATE = EVR_PULSECONTROL_OUTSTATE,  ///< EVR_PULSECONTROL_OUTSTATE
  NEG = EVR_PULSECONTROL_NEG,            ///< EVR_PULSECONTROL_NEG
  MAPRES = EVR_PULSECONTROL_MAPRES,      ///< EVR_PULSECONTROL_MAPRES
  MAPSET = EVR_PULSECONTROL_MAPSET,      ///< EVR_PULSECONTROL_MAPSET
  MAPTRIG = EVR_PULSECONTROL_MAPTRIG,    ///< EVR_PULSECONTROL_MAPTRIG
  ENA = EVR_PULSECONTROL_ENA,            ///< EVR_PULSECONTROL_ENA
};

/** The receiver's FPInMap (FPInMap[n]): a word of it, or some of its bits (EVR_FPINMAP_*). */
enum class EvrFPInMap : std::uint32_t {
  EXTCODE = EVR_FPINMAP_EXTCODE,    ///< EVR_FPINMAP_EXTCODE
  BACKCODE = EVR_FPINMAP_BACKCODE,  ///< EVR_FPINMAP_BACKCODE
  BACKDBUS = EVR_FPINMAP_BACKDBUS,  ///< EVR_FPINMAP_BACKDBUS
  EXTEN = EVR_FPINMAP_EXTEN,        ///< EVR_FPINMAP_EXTEN
  BACKEN = EVR_FPINMAP_BACKEN,      ///< EVR_FPINMAP_BACKEN
};

/** The receiver's IntEvent (MapRam[ram][code].IntEvent): a word of it, or some of its bits
 * (EVR_INTEVENT_*). */
enum class EvrIntEvent : std::uint32_t {
  SAVE = EVR_INTEVENT_SAVE,          ///< EVR_INTEVENT_SAVE
  LTS = EVR_INTEVENT_LTS,            ///< EVR_INTEVENT_LTS
  LED = EVR_INTEVENT_LED,            ///< EVR_INTEVENT_LED
  FWD = EVR_INTEVENT_FWD,            ///< EVR_INTEVENT_FWD
  STOPFIFO = EVR_INTEVENT_STOPFIFO,  ///< EVR_INTEVENT_STOPFIFO
  HB = EVR_INTEVENT_HB,              ///< EVR_INTEVENT_HB
  RESPRSC = EVR_INTEVENT_RESPRSC,    ///< EVR_INTEVENT_RESPRSC
  RESTS = EVR_INTEVENT_RESTS,        ///< EVR_INTEVENT_RESTS
  TSCLK = EVR_INTEVENT_TSCLK,        ///< EVR_INTEVENT_TSCLK
  SEC1 = EVR_INTEVENT_SEC1,          ///< EVR_INTEVENT_SEC1
  SEC0 = EVR_INTEVENT_SEC0,          ///< EVR_INTEVENT_SEC0
};

/** A register's enumeration: one of the types of this namespace. */
template <class E>
concept Register = std::is_enum_v<E> && std::is_same_v<std::underlying_type_t<E>, std::uint32_t>;

/** @brief The word as a number. @param value a word or some bits. @return its 32 bits. */
template <Register E>
constexpr std::uint32_t word(E value) noexcept {
  return static_cast<std::uint32_t>(value);
}
/** @brief Whether every bit of @p bits is set in @p value. @param value a register word.
 * @param bits the bits to test, one or more. @return true when all of them are set. */
template <Register E>
constexpr bool has(E value, E bits) noexcept {
  return (word(value) & word(bits)) == word(bits);
}
/** @brief A field of a word, shifted down (field(w, EvrDataBufControl::RXSIZE) is the size).
 * @param value a register word. @param mask the field's mask, not 0.
 * @return the field's value. */
template <Register E>
constexpr std::uint32_t field(E value, E mask) noexcept {
  return (word(value) & word(mask)) >> std::countr_zero(word(mask));
}
/** @brief The bits of either. @param a bits. @param b bits. @return their union. */
template <Register E>
constexpr E operator|(E a, E b) noexcept {
  return E{word(a) | word(b)};
}
/** @brief The bits of both. @param a bits. @param b bits. @return their intersection. */
template <Register E>
constexpr E operator&(E a, E b) noexcept {
  return E{word(a) & word(b)};
}
/** @brief The bits of one of them only. @param a bits. @param b bits. @return a xor b. */
template <Register E>
constexpr E operator^(E a, E b) noexcept {
  return E{word(a) ^ word(b)};
}
/** @brief Every other bit. @param a bits. @return the complement of @p a. */
template <Register E>
constexpr E operator~(E a) noexcept {
  return E{~word(a)};
}

}  // namespace zelt::bits

#endif  // ZELT_CPP_BITS_HPP
