/**
 * @file egbits.h
 * @brief The bit names and counts of the event generator's registers.
 *
 * Every bit and field of every generator register that the library reads or writes, named after
 * its register and the name the board gives it (EVG_CONTROL_MASTEREN is bit MASTEREN of Control),
 * and the generator's counts. Masks apply to a register's value in host byte order, as the
 * operations take and return it (bit 0 the least significant); a field's mask comes with its
 * _SHIFT, the position of its lowest bit. Usable from C99 and C++, and in preprocessor conditions.
 * egapi.h includes this header.
 */
#ifndef ZELT_EGBITS_H
#define ZELT_EGBITS_H

/** @name Counts
 * The generator's geometry: sizes and the number of each repeated part.
 * @{
 */
#define EVG_WINDOW_SIZE 65536        /**< Bytes of the mapped register window, all of ZeltEgRegs. */
#define EVG_SEQRAM_COUNT 2           /**< Sequence RAMs (SeqRamControl[0..1]). */
#define EVG_SEQRAM_ENTRIES 2048      /**< Entries of a sequence RAM. */
#define EVG_MXC_COUNT 16             /**< MXC counters, MXC[0..15]. */
#define EVG_MXC_DUMPED 8             /**< Counters that EvgMXCDump prints. */
#define EVG_TRIGGER_EVENTS 16        /**< Trigger events, EventTrigger[0..15]; bit n of a map. */
#define EVG_TRIGGER_SETTABLE 8       /**< Trigger events that EvgSetTriggerEvent sets, 0..7. */
#define EVG_ACMAP_LAST 16            /**< The AC input maps onto trigger event 0..16. */
#define EVG_UNIVIN_COUNT 16          /**< Universal inputs, UnivInMap[0..15]. */
#define EVG_UNIVIN_DUMPED 10         /**< Inputs that EvgUnivinDump prints. */
#define EVG_UNIVOUT_COUNT 32         /**< Universal outputs, UnivOutMap[0..31]. */
#define EVG_DBUS_BITS 8              /**< Bits of the distributed bus. */
#define EVG_DBUF_BYTES 2048          /**< Bytes of the data buffer window. */
#define EVG_CODE_LAST 255            /**< Event codes are 8 bits. */
#define EVG_RFDIV_LAST 63            /**< Largest RF divider. */
#define EVG_ACCONTROL_FIELD_LAST 255 /**< Largest AC divider and delay. */
#define EVG_DBUSMAP_FIELD_BITS 4     /**< Bits of a DBusMap source field. */
/** @} */

/** @name Control (0x0004)
 * Generator control. MXCSYNC is an action bit: it acts when written as 1.
 * @{
 */
#define EVG_CONTROL_MASTEREN 0x80000000u /**< Master enable: events are sent. */
#define EVG_CONTROL_RXDIS 0x40000000u    /**< Receive function disabled. */
#define EVG_CONTROL_MXCSYNC 0x01000000u  /**< Action: synchronise the MXC counters. */
/** @} */

/** @name IrqFlag (0x0008)
 * Set by the board; writing 1 to a flag clears it.
 * @{
 */
#define EVG_IRQFLAG_VIOFLAG 0x00000001u /**< Violation. */
/** @} */

/** @name ACControl (0x0010)
 * AC input.
 * @{
 */
#define EVG_ACCONTROL_DELAY 0x000000FFu /**< Delay, 1..255 when set by the library. */
/** Bit position of the lowest bit of EVG_ACCONTROL_DELAY. */
#define EVG_ACCONTROL_DELAY_SHIFT 0
#define EVG_ACCONTROL_DIVIDER 0x0000FF00u /**< Divider, 1..255 when set by the library. */
/** Bit position of the lowest bit of EVG_ACCONTROL_DIVIDER. */
#define EVG_ACCONTROL_DIVIDER_SHIFT 8
#define EVG_ACCONTROL_SYNCMXC7 0x00010000u /**< Synchronise with MXC counter 7. */
#define EVG_ACCONTROL_BYPASS 0x00020000u   /**< Bypass. */
/** @} */

/** @name SWEvent (0x0018)
 * Software events.
 * @{
 */
#define EVG_SWEVENT_CODE 0x000000FFu /**< Writing a code sends it. */
/** Bit position of the lowest bit of EVG_SWEVENT_CODE. */
#define EVG_SWEVENT_CODE_SHIFT 0
#define EVG_SWEVENT_SWENA 0x00000100u /**< Software events enabled. */
/** @} */

/** @name DataBufControl (0x0020)
 * The generator's data-buffer transmitter.
 * @{
 */
#define EVG_DATABUFCONTROL_TXSIZE 0x00000FFFu /**< Bytes to send; a full buffer is 0x800. */
/** Bit position of the lowest bit of EVG_DATABUFCONTROL_TXSIZE. */
#define EVG_DATABUFCONTROL_TXSIZE_SHIFT 0
#define EVG_DATABUFCONTROL_TXMODE 0x00010000u  /**< Data-buffer mode on. */
#define EVG_DATABUFCONTROL_TXENA 0x00020000u   /**< Transmitter enabled. */
#define EVG_DATABUFCONTROL_TXTRIG 0x00040000u  /**< Written 1: start the transmission. */
#define EVG_DATABUFCONTROL_TXREADY 0x00100000u /**< The transmitter can take a buffer. */
/** @} */

/** @name DBusMap (0x0024)
 * A 4-bit source field per bus bit: bus bit b's field is
 * EVG_DBUSMAP_FIELD << (EVG_DBUSMAP_FIELD_BITS * b). The library sets only
 * the field's low two bits (EVG_DBUSMAP_SOURCE).
 * @{
 */
#define EVG_DBUSMAP_FIELD 0x0000000Fu  /**< Bus bit 0's field. */
#define EVG_DBUSMAP_SOURCE 0x00000003u /**< The part of a field the library sets. */
/** @} */

/** @name DBusSource (a DBusMap field)
 * Field values: where a bus bit comes from.
 * @{
 */
#define EVG_DBUSSOURCE_OFF 0x0u /**< Off. */
#define EVG_DBUSSOURCE_EXT 0x1u /**< External input. */
#define EVG_DBUSSOURCE_MXC 0x2u /**< MXC counter. */
#define EVG_DBUSSOURCE_FWD 0x3u /**< Forwarded. */
/** @} */

/** @name ClockControl (0x0050)
 * Event clock source.
 * @{
 */
#define EVG_CLOCKCONTROL_RFSEL 0x01000000u /**< RF input in use. */
#define EVG_CLOCKCONTROL_RFDIV 0x003F0000u /**< RF divider, 0..63. */
/** Bit position of the lowest bit of EVG_CLOCKCONTROL_RFDIV. */
#define EVG_CLOCKCONTROL_RFDIV_SHIFT 16
/** @} */

/** @name EvanControl (0x0060)
 * Evan event capture. EVANRSTCNT is an action bit.
 * @{
 */
#define EVG_EVANCONTROL_EVANRST 0x00000008u    /**< Read: a record waits; written 1: reset. */
#define EVG_EVANCONTROL_EVANENA 0x00000002u    /**< Evan enabled. */
#define EVG_EVANCONTROL_EVANRSTCNT 0x00000001u /**< Action: restart the timestamp count. */
/** @} */

/** @name SeqRamControl (SeqRamControl[ram])
 * Sequence RAM control. SWTRIG, SEQRST, SEQDIS and SEQEN act when written as
 * 1; RUN and ENA are the board's.
 * @{
 */
#define EVG_SEQRAMCONTROL_RUN 0x02000000u     /**< The RAM is running. */
#define EVG_SEQRAMCONTROL_ENA 0x01000000u     /**< The RAM is enabled. */
#define EVG_SEQRAMCONTROL_SWTRIG 0x00200000u  /**< Action: software trigger. */
#define EVG_SEQRAMCONTROL_SINGLE 0x00100000u  /**< Single: disabled after one run. */
#define EVG_SEQRAMCONTROL_RECYCLE 0x00080000u /**< Recycle: run again at the end. */
#define EVG_SEQRAMCONTROL_SEQRST 0x00040000u  /**< Action: reset. */
#define EVG_SEQRAMCONTROL_SEQDIS 0x00020000u  /**< Action: disable. */
#define EVG_SEQRAMCONTROL_SEQEN 0x00010000u   /**< Action: enable. */
#define EVG_SEQRAMCONTROL_TRIGSEL 0x0000001Fu /**< Trigger select, 0..31. */
/** Bit position of the lowest bit of EVG_SEQRAMCONTROL_TRIGSEL. */
#define EVG_SEQRAMCONTROL_TRIGSEL_SHIFT 0
/** @} */

/** @name EventTrigger (EventTrigger[n])
 * Trigger event n.
 * @{
 */
#define EVG_EVENTTRIGGER_CODE 0x000000FFu /**< The code the trigger event sends. */
/** Bit position of the lowest bit of EVG_EVENTTRIGGER_CODE. */
#define EVG_EVENTTRIGGER_CODE_SHIFT 0
#define EVG_EVENTTRIGGER_TRIGENA 0x00000100u /**< Trigger event enabled. */
/** @} */

/** @name MXCControl (MXC[n].Control)
 * MXC counter n: its trigger map, bit t for trigger event t, and its state.
 * @{
 */
#define EVG_MXCCONTROL_TRIGMAP 0x0000FFFFu /**< Trigger events the counter fires. */
/** Bit position of the lowest bit of EVG_MXCCONTROL_TRIGMAP. */
#define EVG_MXCCONTROL_TRIGMAP_SHIFT 0
#define EVG_MXCCONTROL_STATE 0x80000000u /**< The counter's output, read only. */
/** Bit position of the lowest bit of EVG_MXCCONTROL_STATE. */
#define EVG_MXCCONTROL_STATE_SHIFT 31
/** @} */

/** @name UnivInMap (UnivInMap[n])
 * Mapping of universal input n.
 * @{
 */
#define EVG_UNIVINMAP_TRIGMAP 0x0000FFFFu /**< Trigger events, bit t for trigger event t. */
/** Bit position of the lowest bit of EVG_UNIVINMAP_TRIGMAP. */
#define EVG_UNIVINMAP_TRIGMAP_SHIFT 0
#define EVG_UNIVINMAP_DBUSMAP 0x00FF0000u /**< DBus bits, bit 16 + b for bus bit b. */
/** Bit position of the lowest bit of EVG_UNIVINMAP_DBUSMAP. */
#define EVG_UNIVINMAP_DBUSMAP_SHIFT 16
/** @} */

#endif /* ZELT_EGBITS_H */
