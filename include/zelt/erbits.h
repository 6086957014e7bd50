/**
 * @file erbits.h
 * @brief The bit names and counts of the event receiver's registers.
 *
 * Every bit and field of every receiver register that the library reads or writes, named after
 * its register and the name the board gives it (EVR_CONTROL_MSEN is bit MSEN of Control), and the
 * receiver's counts. Masks apply to a register's value in host byte order, as the operations take
 * and return it (bit 0 the least significant); a field's mask comes with its _SHIFT, the position
 * of its lowest bit. Usable from C99 and C++, and in preprocessor conditions. erapi.h includes
 * this header.
 */
#ifndef ZELT_ERBITS_H
#define ZELT_ERBITS_H

/** @name Counts
 * The receiver's geometry: sizes and the number of each repeated part.
 * @{
 */
#define EVR_WINDOW_SIZE 32768   /**< Bytes of the mapped register window. */
#define EVR_BLOCK_SIZE 24576    /**< Bytes of ZeltErRegs, the start of the window. */
#define EVR_PULSE_COUNT 32      /**< Pulse generators, Pulse[0..31]. */
#define EVR_PRESCALER_COUNT 64  /**< Stand-alone prescalers, Prescaler[0..63]. */
#define EVR_MAPRAM_COUNT 2      /**< Event mapping RAMs. */
#define EVR_MAPRAM_CODES 256    /**< Entries of a mapping RAM, one per event code. */
#define EVR_FPOUT_COUNT 32      /**< FP outputs, FPOutMap[0..31]. */
#define EVR_UNIVOUT_COUNT 32    /**< Universal outputs, UnivOutMap[0..31]. */
#define EVR_TBOUT_COUNT 64      /**< TB outputs, TBOutMap[0..63]. */
#define EVR_FPIN_COUNT 16       /**< FP inputs, FPInMap[0..15]. */
#define EVR_DIAG_COUNT 32       /**< Diagnostic counters, DiagCounter[0..31]. */
#define EVR_DELAY_MODULES 2     /**< Universal delay modules on the I/O lines. */
#define EVR_DBUF_BYTES 2048     /**< Bytes of a data buffer window. */
#define EVR_CODE_LAST 255       /**< Event codes are 8 bits. */
#define EVR_PULSE_CHECKED 3     /**< Generators whose prescaler EvrSetPulseParams reads back. */
#define EVR_HEXDUMP_BYTES 0x600 /**< EvrDumpHex lists offsets 0x0000 to 0x05FF. */
#define EVR_UDMWORD_BITS 24     /**< Bits of a delay module frame. */
/** @} */

/** @name Status (0x0000)
 * Read only.
 * @{
 */
#define EVR_STATUS_LEGVIO 0x00010000u   /**< Shown by EvrDumpStatus. */
#define EVR_STATUS_FIFOSTOP 0x00000020u /**< The event FIFO is stopped. */
/** @} */

/** @name Control (0x0004)
 * Receiver control.
 * FIFOEN, FIFODIS and FIFORST are action bits: they act when written as 1.
 * @{
 */
#define EVR_CONTROL_MSEN 0x80000000u       /**< Receiver enable. */
#define EVR_CONTROL_FWD 0x40000000u        /**< Event forwarding enable. */
#define EVR_CONTROL_TXLP 0x20000000u       /**< Shown by EvrDumpStatus. */
#define EVR_CONTROL_RXLP 0x10000000u       /**< Shown by EvrDumpStatus. */
#define EVR_CONTROL_DSDBUS 0x00004000u     /**< Timestamp from the DBus. */
#define EVR_CONTROL_MAPENA 0x00000200u     /**< Mapping RAM enable. */
#define EVR_CONTROL_MAPSEL 0x00000100u     /**< Mapping RAM select: 0 RAM 0, 1 RAM 1. */
#define EVR_CONTROL_FIFOEN 0x00000040u     /**< Action: start the event FIFO. */
#define EVR_CONTROL_FIFODIS 0x00000020u    /**< Action: stop the event FIFO. */
#define EVR_CONTROL_FIFOSTOPEN 0x00000010u /**< Mapped events may stop the FIFO. */
#define EVR_CONTROL_FIFORST 0x00000008u    /**< Action: empty the event FIFO. */
/** @} */

/** @name IrqFlag (0x0008)
 * Interrupt flags, set by the board.
 * Writing 1 to a flag clears it; 0 bits leave their flags as they are.
 * @{
 */
#define EVR_IRQFLAG_IRQEN 0x80000000u /**< Interrupts enabled (shown by EvrDumpStatus). */
#define EVR_IRQFLAG_DBUF 0x00000020u  /**< A data buffer was received. */
#define EVR_IRQFLAG_PULSE 0x00000010u /**< A pulse generator of PulseIrqMap became active. */
#define EVR_IRQFLAG_EVENT 0x00000008u /**< The event FIFO holds an event. */
#define EVR_IRQFLAG_HB 0x00000004u    /**< Heartbeat. */
#define EVR_IRQFLAG_FF 0x00000002u    /**< The event FIFO was full. */
#define EVR_IRQFLAG_VIO 0x00000001u   /**< Violation. */
/** @} */

/** @name IrqEnable (0x000C)
 * Interrupt enables.
 * The library writes this register whole and gives its bits no meaning; these
 * are the meanings the simulated board gives them: IRQEN is the master enable
 * and each other bit enables the IrqFlag flag at its own position.
 * @{
 */
#define EVR_IRQENABLE_IRQEN 0x80000000u /**< Master enable. */
#define EVR_IRQENABLE_DBUF 0x00000020u  /**< Interrupt on IrqFlag DBUF. */
#define EVR_IRQENABLE_PULSE 0x00000010u /**< Interrupt on IrqFlag PULSE. */
#define EVR_IRQENABLE_EVENT 0x00000008u /**< Interrupt on IrqFlag EVENT. */
#define EVR_IRQENABLE_HB 0x00000004u    /**< Interrupt on IrqFlag HB. */
#define EVR_IRQENABLE_FF 0x00000002u    /**< Interrupt on IrqFlag FF. */
#define EVR_IRQENABLE_VIO 0x00000001u   /**< Interrupt on IrqFlag VIO. */
/** @} */

/** @name DataBufControl (0x0020)
 * Data-buffer reception.
 * @{
 */
#define EVR_DATABUFCONTROL_RXSIZE 0x00000FFFu /**< Bytes received; a full buffer is 0x800. */
/** Bit position of the lowest bit of EVR_DATABUFCONTROL_RXSIZE. */
#define EVR_DATABUFCONTROL_RXSIZE_SHIFT 0
#define EVR_DATABUFCONTROL_RXMODE 0x00001000u /**< Data-buffer reception on. */
#define EVR_DATABUFCONTROL_RXERR 0x00002000u  /**< The received buffer is flagged bad. */
#define EVR_DATABUFCONTROL_RXSTOP 0x00004000u /**< Reception stopped: a buffer can be taken. */
#define EVR_DATABUFCONTROL_RXENA 0x00008000u  /**< Written 1: start reception. */
/** @} */

/** @name TxDataBufControl (0x0024)
 * The receiver's data-buffer transmitter.
 * @{
 */
#define EVR_TXDATABUFCONTROL_TXSIZE 0x00000FFFu /**< Bytes to send; a full buffer is 0x800. */
/** Bit position of the lowest bit of EVR_TXDATABUFCONTROL_TXSIZE. */
#define EVR_TXDATABUFCONTROL_TXSIZE_SHIFT 0
#define EVR_TXDATABUFCONTROL_TXMODE 0x00010000u  /**< Data-buffer mode on. */
#define EVR_TXDATABUFCONTROL_TXENA 0x00020000u   /**< Transmitter enabled. */
#define EVR_TXDATABUFCONTROL_TXTRIG 0x00040000u  /**< Written 1: start the transmission. */
#define EVR_TXDATABUFCONTROL_TXREADY 0x00100000u /**< The transmitter can take a buffer. */
/** @} */

/** @name FPGAVersion (0x002C)
 * Read only.
 * @{
 */
#define EVR_FPGAVERSION_FORMFACTOR 0x0F000000u /**< The board's form factor. */
/** Bit position of the lowest bit of EVR_FPGAVERSION_FORMFACTOR. */
#define EVR_FPGAVERSION_FORMFACTOR_SHIFT 24
/** @} */

/** @name GPIODir (0x0090)
 * I/O line directions, bit n for line n.
 * @{
 */
#define EVR_GPIODIR_DELAY_LINES \
  0x000000FFu /**< Lines 0..7, the delay modules' lines, as outputs. */
/** @} */

/** @name GPIOOut (0x0098)
 * I/O line levels, bit n for line n.
 * Delay module 0 uses lines 0..3; module 1 the same lines moved up by
 * EVR_GPIOOUT_MODULE_SHIFT.
 * @{
 */
#define EVR_GPIOOUT_DIN 0x00000001u          /**< Module 0 serial data. */
#define EVR_GPIOOUT_SCLK 0x00000002u         /**< Module 0 shift clock. */
#define EVR_GPIOOUT_LCLK 0x00000004u         /**< Module 0 latch clock. */
#define EVR_GPIOOUT_ENABLE_N 0x00000008u     /**< Module 0 enable, active low. */
#define EVR_GPIOOUT_SERIAL_LINES 0x00000077u /**< din, sclk and lclk of both modules. */
#define EVR_GPIOOUT_MODULE_SHIFT 4           /**< Module 1's lines: module 0's shifted up. */
/** @} */

/** @name UdmWord (delay module frame)
 * The 24-bit word shifted into a universal delay module,
 * most significant bit first, three frames per load.
 * @{
 */
#define EVR_UDMWORD_DELAY 0x000003FFu        /**< The 10 bits of each delay that are sent. */
#define EVR_UDMWORD_SECOND_FRAME 0x00000880u /**< Marks the second frame of a load. */
/** @} */

/** @name PulseControl (Pulse[n].Control)
 * Control of pulse generator n.
 * @{
 */
#define EVR_PULSECONTROL_OUTSTATE 0x00000080u /**< Output level, read only. */
#define EVR_PULSECONTROL_NEG 0x00000010u      /**< Negative output polarity. */
#define EVR_PULSECONTROL_MAPRES 0x00000008u   /**< Accept clear requests of the mapping RAM. */
#define EVR_PULSECONTROL_MAPSET 0x00000004u   /**< Accept set requests of the mapping RAM. */
#define EVR_PULSECONTROL_MAPTRIG 0x00000002u  /**< Accept trigger requests of the mapping RAM. */
#define EVR_PULSECONTROL_ENA 0x00000001u      /**< Generator enabled. */
/** @} */

/** @name FPInMap (FPInMap[n])
 * Mapping of FP input n.
 * @{
 */
#define EVR_FPINMAP_EXTCODE 0x000000FFu /**< External event code. */
/** Bit position of the lowest bit of EVR_FPINMAP_EXTCODE. */
#define EVR_FPINMAP_EXTCODE_SHIFT 0
#define EVR_FPINMAP_BACKCODE 0x0000FF00u /**< Back event code. */
/** Bit position of the lowest bit of EVR_FPINMAP_BACKCODE. */
#define EVR_FPINMAP_BACKCODE_SHIFT 8
#define EVR_FPINMAP_BACKDBUS 0x00FF0000u /**< Back DBus bits, bit 16 + b for bus bit b. */
/** Bit position of the lowest bit of EVR_FPINMAP_BACKDBUS. */
#define EVR_FPINMAP_BACKDBUS_SHIFT 16
#define EVR_FPINMAP_EXTEN 0x01000000u  /**< External event enabled. */
#define EVR_FPINMAP_BACKEN 0x02000000u /**< Back event enabled. */
/** @} */

/** @name IntEvent (MapRam[ram][code].IntEvent)
 * Internal events of one event code.
 * @{
 */
#define EVR_INTEVENT_SAVE 0x80000000u     /**< Save the event in the event FIFO. */
#define EVR_INTEVENT_LTS 0x40000000u      /**< Latch the timestamp. */
#define EVR_INTEVENT_LED 0x20000000u      /**< Show the event on the event LED. */
#define EVR_INTEVENT_FWD 0x10000000u      /**< Forward the event. */
#define EVR_INTEVENT_STOPFIFO 0x08000000u /**< Stop the event FIFO (with FIFOSTOPEN). */
#define EVR_INTEVENT_HB 0x00000020u       /**< Heartbeat. */
#define EVR_INTEVENT_RESPRSC 0x00000010u  /**< Reset the prescalers. */
#define EVR_INTEVENT_RESTS 0x00000008u    /**< Reset the timestamp counter. */
#define EVR_INTEVENT_TSCLK 0x00000004u    /**< Timestamp clock. */
#define EVR_INTEVENT_SEC1 0x00000002u     /**< Seconds bit 1. */
#define EVR_INTEVENT_SEC0 0x00000001u     /**< Seconds bit 0. */
/** @} */

#endif /* ZELT_ERBITS_H */
