/**
 * @file egapi.h
 * @brief The event generator: its register window, the Evan record and the Evg* operations.
 *
 * EvgOpen() maps a generator's register window and stores the address of its register block;
 * every other operation takes that pointer. Values passed in and returned are in host byte order;
 * the library converts them to and from the board's big-endian registers, one bus access at a
 * time, with no system call. Rejected arguments return -1 and touch no register. The bit names
 * of the registers are in egbits.h, which this header includes. The conventions that every
 * operation follows (flag and tri-state arguments, results, threads) are on the Conventions page.
 */
#ifndef ZELT_EGAPI_H
#define ZELT_EGAPI_H

#include "egbits.h"

#ifdef __cplusplus
extern "C" {
#endif

/** One entry of a sequence RAM (SeqRam[ram][pos], 8 bytes). */
typedef struct SeqRamItemStruct {
  /** When the entry's event is sent: event-clock ticks after the RAM's run started. */
  unsigned int Timestamp;
  /** The event code to send, in bits 7..0; an entry whose code is 0 ends the run. */
  unsigned int EventCode;
} SeqRamItemStruct;

/** One MXC counter (MXC[n], 8 bytes): a counter of event-clock ticks that fires trigger events. */
typedef struct MXCStruct {
  /** Trigger map in bits 15..0 (bit t fires trigger event t) and, read only, the counter's
   * output in bit 31 (EVG_MXCCONTROL_TRIGMAP, EVG_MXCCONTROL_STATE). */
  unsigned int Control;
  /** The counter's period in event-clock ticks; 0 stops the counter. */
  unsigned int Prescaler;
} MXCStruct;

/**
 * The generator's register window: 65536 bytes (EVG_WINDOW_SIZE), mapped by EvgOpen().
 *
 * Every register is big-endian on the board: read through the operations, which convert to and
 * from host byte order. A program that reads or writes a member directly gets the board's byte
 * order and must convert it itself (be32toh, htobe32; be16toh for the 16-bit output maps), and
 * each direct access is one bus access. Data-buffer words are byte streams and are not converted.
 * Members named Resv are reserved: the library never touches them. The register names given
 * with each operation are the members' names.
 */
typedef struct ZeltEgRegs {
  /** 0x0000: board status. Not used by the library. */
  unsigned int Status; /* 0x0000 */
  /** 0x0004: generator control: EVG_CONTROL_MASTEREN, EVG_CONTROL_RXDIS and the action bit
   * EVG_CONTROL_MXCSYNC. Written by EvgEnable(), EvgRxEnable() and EvgSyncMxc(). */
  unsigned int Control; /* 0x0004 */
  /** 0x0008: interrupt flags, set by the board; writing 1 clears a flag
   * (EVG_IRQFLAG_VIOFLAG, EvgGetViolation()). */
  unsigned int IrqFlag; /* 0x0008 */
  /** 0x000C: interrupt enables. Not used by the library. */
  unsigned int IrqEnable; /* 0x000C */
  /** 0x0010: AC input: divider, delay, EVG_ACCONTROL_SYNCMXC7 and EVG_ACCONTROL_BYPASS
   * (EvgSetACInput(), EvgACDump()). */
  unsigned int ACControl; /* 0x0010 */
  /** 0x0014: the trigger events the AC input fires, bit t for trigger event t; bit 16 fires
   * none (EvgSetACMap()). */
  unsigned int ACMap; /* 0x0014 */
  /** 0x0018: software events: the code field and EVG_SWEVENT_SWENA (EvgSWEventEnable(),
   * EvgSendSWEvent()). */
  unsigned int SWEvent; /* 0x0018 */
  /** 0x001C: reserved. */
  unsigned int Resv0x001C; /* 0x001C */
  /** 0x0020: the data-buffer transmitter: size, mode, enable, trigger and ready
   * (EVG_DATABUFCONTROL_TXSIZE and the other EVG_DATABUFCONTROL bits). */
  unsigned int DataBufControl; /* 0x0020 */
  /** 0x0024: the source of each of the 8 DBus bits, a 4-bit field per bit (EVG_DBUSMAP_FIELD,
   * EvgSetDBusMap(), EvgDBusDump()). */
  unsigned int DBusMap; /* 0x0024 */
  /** 0x0028: reserved. */
  unsigned int Resv0x0028; /* 0x0028 */
  /** 0x002C: the board's firmware version, read only. Not used by the library. */
  unsigned int FPGAVersion; /* 0x002C */
  /** 0x0030 to 0x004B: reserved. */
  unsigned int Resv0x0030[7]; /* 0x0030 */
  /** 0x004C: microsecond divider. Not used by the library. */
  unsigned int UsecDiv; /* 0x004C */
  /** 0x0050: the event clock's source: EVG_CLOCKCONTROL_RFSEL and the RF divider
   * (EvgSetRFInput()). */
  unsigned int ClockControl; /* 0x0050 */
  /** 0x0054 to 0x005F: reserved. */
  unsigned int Resv0x0054[3]; /* 0x0054 */
  /** 0x0060: Evan event capture: EVG_EVANCONTROL_EVANENA, EVG_EVANCONTROL_EVANRST (reads 1
   * while a record waits) and the action bit EVG_EVANCONTROL_EVANRSTCNT. */
  unsigned int EvanControl; /* 0x0060 */
  /** 0x0064: the event code of the oldest Evan record. */
  unsigned int EvanCode; /* 0x0064 */
  /** 0x0068: the high 32 bits of the oldest Evan record's 64-bit timestamp. */
  unsigned int EvanTimeH; /* 0x0068 */
  /** 0x006C: the low 32 bits of the oldest Evan record's timestamp; reading it takes the
   * record out. */
  unsigned int EvanTimeL; /* 0x006C */
  /** 0x0070: control of sequence RAM n at 0x0070 + 4 n (EVG_SEQRAMCONTROL_RUN and the other
   * EVG_SEQRAMCONTROL bits); the board has EVG_SEQRAM_COUNT RAMs, and the library uses
   * SeqRamControl[0] and SeqRamControl[1] only. */
  unsigned int SeqRamControl[4]; /* 0x0070 */
  /** 0x0080: the control word of the event clock's fractional divider (EvgSetFracDiv()). */
  unsigned int FracDiv; /* 0x0080 */
  /** 0x0084: reserved. */
  unsigned int Resv0x0084; /* 0x0084 */
  /** 0x0088: not used by the library. */
  unsigned int RxInitPS; /* 0x0088 */
  /** 0x008C to 0x00FF: reserved. */
  unsigned int Resv0x008Cto0x0100[29]; /* 0x008C */
  /** 0x0100: trigger event n at 0x0100 + 4 n: its code and EVG_EVENTTRIGGER_TRIGENA
   * (EvgSetTriggerEvent(), which sets 0..7, and EvgTriggerEventDump()). */
  unsigned int EventTrigger[EVG_TRIGGER_EVENTS]; /* 0x0100 */
  /** 0x0140 to 0x017F: reserved. */
  unsigned int Resv0x0140to0x017F[16]; /* 0x0140 */
  /** 0x0180: MXC counter n at 0x0180 + 8 n: its Control, then its Prescaler. */
  MXCStruct MXC[EVG_MXC_COUNT]; /* 0x0180 */
  /** 0x0200 to 0x03FF: reserved. */
  unsigned int Resv0x01C0to0x03FC[128]; /* 0x0200 */
  /** 0x0400: FP output maps, 16 bits each. Not used by the library. */
  unsigned short int FPOutMap[32]; /* 0x0400 */
  /** 0x0440: universal output n's map at 0x0440 + 2 n, 16 bits each (EvgSetUnivOutMap()). */
  unsigned short int UnivOutMap[EVG_UNIVOUT_COUNT]; /* 0x0440 */
  /** 0x0480: TB output maps, 16 bits each. Not used by the library. */
  unsigned short int TBOutMap[64]; /* 0x0480 */
  /** 0x0500: FP input maps. Not used by the library. */
  unsigned int FPInMap[16]; /* 0x0500 */
  /** 0x0540: universal input n's map at 0x0540 + 4 n: trigger events in bits 15..0, DBus bits
   * in bits 23..16 (EvgSetUnivinMap(), EvgUnivinDump()). */
  unsigned int UnivInMap[EVG_UNIVIN_COUNT]; /* 0x0540 */
  /** 0x0580 to 0x05FF: reserved. */
  unsigned int Resv0x0580[32]; /* 0x0580 */
  /** 0x0600: TB input maps. Not used by the library. */
  unsigned int TBInMap[64]; /* 0x0600 */
  /** 0x0700 to 0x07FF: reserved. */
  unsigned int Resv0x0700[64]; /* 0x0700 */
  /** 0x0800: the data buffer to send, EVG_DBUF_BYTES bytes: byte k of the buffer is byte k of
   * the window, with no byte-order conversion (EvgSendDBuf()). */
  unsigned int Databuf[EVG_DBUF_BYTES / 4]; /* 0x0800 */
  /** 0x1000 to 0x7FFF: reserved. */
  unsigned int Resv0x1000[7168]; /* 0x1000 */
  /** 0x8000: the sequence RAMs, EVG_SEQRAM_ENTRIES entries of 8 bytes each: RAM 0 from 0x8000,
   * RAM 1 from 0xC000 (EvgSetSeqRamEvent(), EvgSeqRamDump()). */
  SeqRamItemStruct SeqRam[EVG_SEQRAM_COUNT][EVG_SEQRAM_ENTRIES]; /* 0x8000 */
} ZeltEgRegs;

/** One event taken out of the Evan capture unit by EvgEvanGetEvent(). */
typedef struct EvanStruct {
  /** The high 32 bits of the event's 64-bit timestamp, as read from EvanTimeH. */
  unsigned int TimestampHigh;
  /** The low 32 bits of the timestamp, as read from EvanTimeL. */
  unsigned int TimestampLow;
  /** The event code, as read from EvanCode. */
  unsigned int EventCode;
} EvanStruct;

/** @name Board opening
 * A board is opened once, used through the register-block pointer that its Open stored, and
 * closed with its descriptor.
 * @{
 */

/**
 * @brief Opens a generator: its device node, and its register window mapped into the process.
 *
 * Opens @p device_name read-write (O_RDWR) and maps EVG_WINDOW_SIZE (65536) bytes of it,
 * readable, writable and shared, at offset 0; the mapping's address goes to @p *pEg. A character
 * device is taken as a board's node; a regular file at least 65536 bytes long is accepted as an
 * image of a board's registers (byte N of the file is offset N). The library records the window
 * with the descriptor, so that the Close of either board releases exactly this mapping. No
 * register is accessed.
 *
 * @param[out] pEg where the register block's address is stored: the window on success;
 *             MAP_FAILED when the node opened but was refused or could not be mapped; left as
 *             it was when the node could not be opened.
 * @param device_name the node's path, for example "/dev/zelt-sim/evg0" on the simulated boards.
 * @return the board's descriptor (0 or more), which EvgClose() takes; or -1 with errno set and
 *         nothing left open: errno from open(2) or mmap(2), EINVAL for a regular file shorter
 *         than the window, ENODEV for a node that is neither a character device nor a regular
 *         file, ENOMEM when the window could not be recorded (the mapping is then released).
 * @note The record is the library's one allocation: the first Open of a descriptor in each range
 *       of 1024 numbers allocates a table for that range, kept until the process ends. Threads
 *       may open and close different boards at the same time.
 */
int EvgOpen(volatile ZeltEgRegs **pEg, const char *device_name);
/**
 * @brief Closes a board: stops its interrupt signal, releases its window, closes its descriptor.
 *
 * First takes O_ASYNC off the descriptor (when it is set), so that no interrupt signal reaches
 * a handler once the window is gone; then unmaps exactly the window that the Open of @p fd
 * mapped (whichever board it was: EvgClose and EvrClose do the same); then closes @p fd. A
 * descriptor that no Open recorded is closed all the same. No register is accessed.
 *
 * @param fd the descriptor that EvgOpen() or EvrOpen() returned.
 * @return what close(2) returned: 0, or -1 with errno set (EBADF for a descriptor that is not
 *         open).
 * @note After Close the register-block pointer is invalid: any access through it faults. The
 *       descriptor number may be handed out again by the next open.
 */
int EvgClose(int fd);
/** @} */

/** @name Data-buffer transmitter
 * A data buffer is a byte stream of 4 to 2048 bytes that the generator sends to the receivers.
 * @{
 */

/**
 * @brief Reads the data-buffer transmitter's control word.
 *
 * One read of DataBufControl (0x0020).
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @return the whole DataBufControl word: the size field (EVG_DATABUFCONTROL_TXSIZE, 12 bits, a
 *         full buffer is 0x800), EVG_DATABUFCONTROL_TXMODE, EVG_DATABUFCONTROL_TXENA,
 *         EVG_DATABUFCONTROL_TXTRIG and EVG_DATABUFCONTROL_TXREADY. A whole register: any value,
 *         -1 (0xFFFFFFFF) included, is a value the board showed.
 */
int EvgGetDBufStatus(volatile ZeltEgRegs *pEg);
/**
 * @brief Switches data-buffer mode on or off.
 *
 * Writes DataBufControl (0x0020) whole: EVG_DATABUFCONTROL_TXMODE alone when @p enable is not 0,
 * 0 when it is (the size field and EVG_DATABUFCONTROL_TXENA are cleared either way); then reads
 * it back. Two accesses.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param enable flag: 0 switches the mode off, any other value on.
 * @return the DataBufControl word read back (the board adds its own bits, such as
 *         EVG_DATABUFCONTROL_TXREADY). A whole register, so it may be any value, -1 included.
 */
int EvgSetDBufMode(volatile ZeltEgRegs *pEg, int enable);
/**
 * @brief Sends a data buffer.
 *
 * Reads DataBufControl (0x0020) once. Unless data-buffer mode is on
 * (EVG_DATABUFCONTROL_TXMODE), the transmitter is ready (EVG_DATABUFCONTROL_TXREADY) and
 * @p size is a multiple of 4 from 4 to 2048, it returns -1 there, having copied and written
 * nothing. Otherwise it copies @p size bytes into Databuf (0x0800), one 32-bit store per word,
 * byte k of @p dbuf to byte k of the window (a byte stream: no byte-order conversion); then
 * writes DataBufControl twice: the word as read with the size field set to @p size,
 * EVG_DATABUFCONTROL_TXTRIG cleared and EVG_DATABUFCONTROL_TXENA set, then the same word with
 * EVG_DATABUFCONTROL_TXTRIG, which starts the transfer. 1 + size / 4 + 2 accesses.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param dbuf the bytes to send; at least @p size of them.
 * @param size bytes to send: 4 to 2048, a multiple of 4 (2048 is 0x800 in the 12-bit size field).
 * @return @p size when the transfer was started; -1 when the mode is off, the transmitter is
 *         busy or @p size is refused (nothing copied, nothing written).
 * @note The call does not wait for the transfer: the board clears EVG_DATABUFCONTROL_TXREADY
 *       while it sends, and a send before it is ready again returns -1. Poll
 *       EvgGetDBufStatus() for EVG_DATABUFCONTROL_TXREADY, and serialise with other users of
 *       this board's data buffer.
 */
int EvgSendDBuf(volatile ZeltEgRegs *pEg, const char *dbuf, int size);
/** @} */

/** @name Control and software events
 * The master enable, the receive function, the violation flag and software events.
 * @{
 */

/**
 * @brief Switches the generator's master enable on or off: it sends events only while on.
 *
 * Read-modify-write of Control (0x0004): EVG_CONTROL_MASTEREN set when @p state is not 0,
 * cleared when it is 0, every other bit written back as read; then Control is read again.
 * Three accesses.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param state flag: 0 disables, any other value enables.
 * @return the bit in place as read back: 0x80000000 when enabled (a negative int), 0 when
 *         disabled. Test it against 0, not against 1. Never -1.
 * @note A read-modify-write of Control, which EvgRxEnable() and EvgSyncMxc() also write:
 *       serialise with other users of this board.
 */
int EvgEnable(volatile ZeltEgRegs *pEg, int state);
/**
 * @brief Reads the generator's master enable.
 *
 * One read of Control (0x0004).
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @return the bit in place: 0x80000000 (EVG_CONTROL_MASTEREN, a negative int) when enabled, 0
 *         when disabled. Test it against 0. Never -1.
 */
int EvgGetEnable(volatile ZeltEgRegs *pEg);
/**
 * @brief Switches the generator's receive function on or off: what its receivers send upstream.
 *
 * Read-modify-write of Control (0x0004): EVG_CONTROL_RXDIS, which disables reception, cleared
 * when @p state is not 0 and set when it is 0, every other bit written back as read; then
 * Control is read again. Three accesses.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param state flag: 0 disables reception, any other value enables it.
 * @return the bit in place, inverted as EvgRxGetEnable() reports it: 0x40000000 when reception
 *         is enabled (EVG_CONTROL_RXDIS clear), 0 when disabled. Never -1.
 * @note A read-modify-write of Control: serialise with other users of this board.
 */
int EvgRxEnable(volatile ZeltEgRegs *pEg, int state);
/**
 * @brief Reads whether the generator's receive function is enabled.
 *
 * One read of Control (0x0004).
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @return 0x40000000 (the EVG_CONTROL_RXDIS position) when reception is enabled, that is when
 *         EVG_CONTROL_RXDIS is clear; 0 when it is set. Never -1.
 */
int EvgRxGetEnable(volatile ZeltEgRegs *pEg);
/**
 * @brief Reads the violation flag, and clears it if asked.
 *
 * Reads IrqFlag (0x0008); when EVG_IRQFLAG_VIOFLAG is set and @p clear is not 0, writes
 * EVG_IRQFLAG_VIOFLAG alone to IrqFlag, which clears that flag and leaves the others. One
 * access, two when it clears.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param clear flag: any value but 0 clears a violation that was set.
 * @return 1 when the violation flag was set (before the clear), 0 when not.
 */
int EvgGetViolation(volatile ZeltEgRegs *pEg, int clear);
/**
 * @brief Enables or disables software events.
 *
 * Read-modify-write of SWEvent (0x0018): EVG_SWEVENT_SWENA set when @p state is not 0, cleared
 * when it is 0, and the code field cleared either way, so that enabling sends no code; then
 * SWEvent is read again. Three accesses.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param state flag: 0 disables, any other value enables.
 * @return the bit in place as read back: 0x00000100 when enabled, 0 when disabled. Never -1.
 */
int EvgSWEventEnable(volatile ZeltEgRegs *pEg, int state);
/**
 * @brief Reads whether software events are enabled.
 *
 * One read of SWEvent (0x0018).
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @return the bit in place: 0x00000100 (EVG_SWEVENT_SWENA) when enabled, 0 when disabled.
 *         Never -1.
 */
int EvgGetSWEventEnable(volatile ZeltEgRegs *pEg);
/**
 * @brief Sends an event code from software.
 *
 * Read-modify-write of SWEvent (0x0018): the code field (bits 7..0) replaced by the low 8 bits
 * of @p code, the other bits (EVG_SWEVENT_SWENA among them) written back as read; then SWEvent
 * is read again. Writing the code is what sends it: the board sends it while software events
 * are enabled (EvgSWEventEnable()) and the master enable is on; code 0 is no event. Three
 * accesses.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param code the event code; only its low 8 bits are used (no value is refused).
 * @return the SWEvent word read back. A whole register, so any value, -1 included, is the
 *         board's; nothing is refused.
 */
int EvgSendSWEvent(volatile ZeltEgRegs *pEg, int code);
/** @} */

/** @name Clocking and AC input
 * The event clock's source and divider, and the AC (mains) input that fires trigger events.
 * @{
 */

/**
 * @brief Selects the RF input as the event clock's source and sets the RF divider.
 *
 * Read-modify-write of ClockControl (0x0050): EVG_CLOCKCONTROL_RFSEL by @p useRF, the divider
 * field EVG_CLOCKCONTROL_RFDIV replaced by @p div when it is 0..63 and kept as read otherwise,
 * every other bit as read. Two accesses.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param useRF tri-state: 0 clears EVG_CLOCKCONTROL_RFSEL, 1 sets it, any other value keeps it.
 * @param div the RF divider, 0..63 (EVG_RFDIV_LAST); any other value keeps the divider.
 * @return 0. Nothing is refused.
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvgSetRFInput(volatile ZeltEgRegs *pEg, int useRF, int div);
/**
 * @brief Writes the fractional divider's control word.
 *
 * Writes FracDiv (0x0080) whole with @p fracdiv, unchanged, then reads it back. Two accesses.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param fracdiv the control word, as the board expects it; passed unchanged.
 * @return the FracDiv word read back. A whole register: -1 is the read-back of 0xFFFFFFFF, not
 *         a refusal (nothing is refused). Compare it with what was written.
 */
int EvgSetFracDiv(volatile ZeltEgRegs *pEg, int fracdiv);
/**
 * @brief Sets up the AC input: bypass, synchronisation with MXC counter 7, divider and delay.
 *
 * One read-modify-write of ACControl (0x0010): EVG_ACCONTROL_BYPASS by @p bypass,
 * EVG_ACCONTROL_SYNCMXC7 by @p sync, the divider field replaced by @p div when it is 1..255,
 * the delay field replaced by @p delay when it is 1..255; values out of those ranges (0
 * included) keep their field as read. Two accesses.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param bypass tri-state: 0 clears EVG_ACCONTROL_BYPASS, 1 sets it (every mains pulse passes at
 *        once), any other value keeps it.
 * @param sync tri-state: 0 clears EVG_ACCONTROL_SYNCMXC7, 1 sets it (a passed pulse waits for
 *        MXC counter 7), any other value keeps it.
 * @param div the divider, 1..255: every div-th mains pulse passes. Other values keep it.
 * @param delay the delay, 1..255, in the board's steps. Other values keep it.
 * @return 0. Nothing is refused.
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvgSetACInput(volatile ZeltEgRegs *pEg, int bypass, int sync, int div, int delay);
/**
 * @brief Sets the trigger event that the AC input fires.
 *
 * Writes ACMap (0x0014) whole: 1 << @p map, or 0 for a negative @p map. Bit 16, for @p map 16,
 * fires no trigger event either. One access; none when refused.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param map the trigger event, 0..15; 16 or a negative value for none.
 * @return 0; -1 when @p map is greater than 16 (EVG_ACMAP_LAST), with no register touched.
 */
int EvgSetACMap(volatile ZeltEgRegs *pEg, int map);
/**
 * @brief Prints the AC input's settings.
 *
 * One read of ACControl (0x0010), printed to standard output as one line, for example
 * `AC Input div 10 delay 5 BYPASS SYNCMXC7`: the divider and delay in decimal, then BYPASS and
 * SYNCMXC7 when set.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 */
void EvgACDump(volatile ZeltEgRegs *pEg);
/** @} */

/** @name MXC counters
 * Counters of event-clock ticks that fire trigger events and drive DBus bits.
 * @{
 */

/**
 * @brief Sets an MXC counter's period.
 *
 * Writes MXC[mxc].Prescaler (0x0184 + 8 mxc) whole with @p presc. One access; none when
 * refused.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param mxc the counter, 0..15.
 * @param presc the period in event-clock ticks, passed unchanged; on the simulated board a write
 *        restarts the counter and 0 stops it.
 * @return 0; -1 when @p mxc is not 0..15, with no register touched.
 */
int EvgSetMXCPrescaler(volatile ZeltEgRegs *pEg, int mxc, unsigned int presc);
/**
 * @brief Sets the trigger event that an MXC counter fires.
 *
 * Writes MXC[mxc].Control (0x0180 + 8 mxc) whole: 1 << @p map, or 0 for @p map -1. One access;
 * none when refused.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param mxc the counter, 0..15.
 * @param map the trigger event, 0..15, or -1 for none. The whole map is replaced: one trigger
 *        event at most.
 * @return 0; -1 when @p mxc is not 0..15 or @p map is not -1..15, with no register touched.
 */
int EvgSetMxcTrigMap(volatile ZeltEgRegs *pEg, int mxc, int map);
/**
 * @brief Restarts every MXC counter at once.
 *
 * Read-modify-write of Control (0x0004), adding the action bit EVG_CONTROL_MXCSYNC; every other
 * bit is written back as read. Two accesses.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @note A read-modify-write of Control, which EvgEnable() and EvgRxEnable() also write:
 *       serialise with other users of this board.
 */
void EvgSyncMxc(volatile ZeltEgRegs *pEg);
/**
 * @brief Prints MXC counters 0 to 7.
 *
 * For each of the first EVG_MXC_DUMPED counters, one line on standard output, for example
 * `MXC0 Prescaler 0000007d (125) Trig 00000001 State 1`: the prescaler in hex and in decimal,
 * the trigger map and the state bit. Each printed value is a read of its own, so a line makes
 * four reads (Prescaler twice, Control twice): 32 in all.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 */
void EvgMXCDump(volatile ZeltEgRegs *pEg);
/** @} */

/** @name Trigger events, input and output mapping
 * Trigger events send codes when a source fires them; universal inputs fire trigger events and
 * drive DBus bits.
 * @{
 */

/**
 * @brief Sets a trigger event's code and enable.
 *
 * Read-modify-write of EventTrigger[trigger] (0x0100 + 4 trigger): the code field replaced by
 * @p code when it is 0..255 and kept otherwise, EVG_EVENTTRIGGER_TRIGENA by @p enable. Two
 * accesses; none when refused.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param trigger the trigger event, 0..7 (EVG_TRIGGER_SETTABLE of the board's 16).
 * @param code the event code, 0..255; any other value keeps the code.
 * @param enable tri-state: 0 disables, 1 enables, any other value keeps the enable.
 * @return 0; -1 when @p trigger is not 0..7, with no register touched.
 */
int EvgSetTriggerEvent(volatile ZeltEgRegs *pEg, int trigger, int code, int enable);
/**
 * @brief Prints trigger events 0 to 7.
 *
 * One read of EventTrigger[n] and one line on standard output per trigger event, for example
 * `Trigger0 code 7d ENABLED` (or DISABLED): 8 reads.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 */
void EvgTriggerEventDump(volatile ZeltEgRegs *pEg);
/**
 * @brief Maps a universal input onto a trigger event and a DBus bit.
 *
 * Writes UnivInMap[univ] (0x0540 + 4 univ) whole: bit @p trig of the trigger map (bits 15..0)
 * and bit 16 + @p dbus (bits 23..16). A rising edge on the input fires the trigger event; while
 * the input is high it drives the bus bit (when DBusMap gives that bit the external source).
 * One access; none when refused.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param univ the universal input, 0..15.
 * @param trig the trigger event, 0..15; a negative value maps none.
 * @param dbus the DBus bit, 0..7; a negative value maps none.
 * @return 0; -1 when @p univ is not 0..15, @p trig is 16 or more or @p dbus is 8 or more, with
 *         no register touched.
 */
int EvgSetUnivinMap(volatile ZeltEgRegs *pEg, int univ, int trig, int dbus);
/**
 * @brief Prints the maps of universal inputs 0 to 9.
 *
 * For each of the first EVG_UNIVIN_DUMPED inputs, one line on standard output, for example
 * `UnivIn0 Mapped to Trig 00000001, DBus 01`. UnivInMap[n] is read once for each of the two
 * values: 20 reads.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 */
void EvgUnivinDump(volatile ZeltEgRegs *pEg);
/**
 * @brief Selects the source of a DBus bit.
 *
 * Two read-modify-writes of DBusMap (0x0024): the first clears the source bits of bus bit
 * @p dbus (the low two bits of its 4-bit field, EVG_DBUSMAP_SOURCE at bit 4 dbus), the second
 * sets @p map there, so that the board sees the source pass through 0 (off). The field's upper
 * two bits and the other fields are written back as read. Four accesses; none when refused.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param dbus the bus bit, 0..7.
 * @param map the source, 0..3: EVG_DBUSSOURCE_OFF, EVG_DBUSSOURCE_EXT (a universal input),
 *        EVG_DBUSSOURCE_MXC (MXC counter dbus) or EVG_DBUSSOURCE_FWD (forwarded from the
 *        receivers).
 * @return 0; -1 when @p dbus is not 0..7 or @p map is not 0..3, with no register touched.
 * @note Read-modify-writes: serialise with other users of this board.
 */
int EvgSetDBusMap(volatile ZeltEgRegs *pEg, int dbus, int map);
/**
 * @brief Prints the source of each DBus bit.
 *
 * One read of DBusMap (0x0024) and one line on standard output per bus bit 0..7, for example
 * `DBUS0 MXC`: OFF, EXT, MXC or FWD, and Unknown for field values 4..15. 8 reads.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 */
void EvgDBusDump(volatile ZeltEgRegs *pEg);
/**
 * @brief Sets what a universal output carries.
 *
 * One 16-bit store of the low 16 bits of @p map to UnivOutMap[output] (0x0440 + 2 output);
 * the neighbouring output's map, in the same 32-bit word, is not touched. One access; none when
 * refused.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param output the universal output, 0..31.
 * @param map the map code, as the board defines it; only its low 16 bits are written.
 * @return 0; -1 when @p output is not 0..31, with no register touched.
 */
int EvgSetUnivOutMap(volatile ZeltEgRegs *pEg, int output, int map);
/** @} */

/** @name Sequence RAMs
 * Two RAMs of EVG_SEQRAM_ENTRIES entries, each a code sent at a time after the RAM's trigger.
 * @{
 */

/**
 * @brief Writes one entry of a sequence RAM.
 *
 * Writes SeqRam[ram][pos].Timestamp, then SeqRam[ram][pos].EventCode (0x8000 + 0x4000 ram +
 * 8 pos, then + 4), so that the entry is complete when its code appears. A run plays the
 * entries in position order until the first whose code is 0, which ends it at that entry's
 * time. Two accesses; none when refused.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param ram the RAM, 0..1.
 * @param pos the position, 0..2047.
 * @param timestamp when to send, in event-clock ticks after the run started; passed unchanged.
 * @param code the event code, 0..255; 0 marks the end of the sequence.
 * @return 0; -1 when @p ram is not 0..1, @p pos is not 0..2047 or @p code is not 0..255, with no
 *         register touched.
 * @note The board reads entries as they play: writing a RAM while it runs changes what it plays.
 */
int EvgSetSeqRamEvent(volatile ZeltEgRegs *pEg, int ram, int pos, unsigned int timestamp, int code);
/**
 * @brief Enables, disables, resets and sets up a sequence RAM.
 *
 * One read-modify-write of SeqRamControl[ram] (0x0070 + 4 ram). Enable, disable and reset are
 * action bits, which act when written as 1: @p enable 1 adds EVG_SEQRAMCONTROL_SEQEN, 0 adds
 * EVG_SEQRAMCONTROL_SEQDIS, any other value neither; @p reset 1 adds EVG_SEQRAMCONTROL_SEQRST.
 * EVG_SEQRAMCONTROL_SINGLE and EVG_SEQRAMCONTROL_RECYCLE follow @p single and @p recycle; the
 * trigger select field is replaced by @p trigsel when it is 0..31 and kept otherwise. Every other
 * bit is written back as read; the board acts on all of them in the one write. Two accesses;
 * none when refused.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param ram the RAM, 0..1.
 * @param enable 1 enables the RAM, 0 disables it (and stops a run), any other value leaves it.
 * @param single tri-state: 1 sets single mode (the RAM disables itself after one run), 0 clears
 *        it, any other value keeps it.
 * @param recycle tri-state: 1 sets recycle mode (a run starts again at its end), 0 clears it, any
 *        other value keeps it.
 * @param reset 1 resets the RAM (stops a run, back to the first entry); any other value does not.
 * @param trigsel the trigger select, 0..31; any other value keeps it.
 * @return 0; -1 when @p ram is not 0..1, with no register touched.
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvgSeqRamControl(volatile ZeltEgRegs *pEg, int ram, int enable, int single, int recycle,
                     int reset, int trigsel);
/**
 * @brief Starts a run of a sequence RAM from software.
 *
 * Read-modify-write of SeqRamControl[trig] (0x0070 + 4 trig), adding the action bit
 * EVG_SEQRAMCONTROL_SWTRIG; every other bit is written back as read. The board starts a run of
 * an enabled RAM that is not running. Two accesses; none when refused.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param trig the RAM to trigger, 0..1.
 * @return 0; -1 when @p trig is not 0..1, with no register touched.
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvgSeqRamSWTrig(volatile ZeltEgRegs *pEg, int trig);
/**
 * @brief Prints a sequence RAM's state.
 *
 * One read of SeqRamControl[ram] (0x0070 + 4 ram), printed to standard output as one line, for
 * example `RAM0: RUN ENA SINGLE RECYCLE Trigsel 03`, each name only when its bit is set. A RAM
 * other than 0..1 prints nothing and touches no register.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param ram the RAM, 0..1.
 */
void EvgSeqRamStatus(volatile ZeltEgRegs *pEg, int ram);
/**
 * @brief Prints the entries of a sequence RAM.
 *
 * Reads the code word of all 2048 positions; for each one that is not 0, reads the code again
 * and then the timestamp, and prints one line to standard output, for example
 * `Ram0: Timestamp 0000007d Code 20`. Entries after one whose code is 0 are printed too, though a
 * run stops before them. 2048 reads, plus 2 for each entry printed. A RAM other than 0..1 prints
 * nothing and touches no register.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param ram the RAM, 0..1.
 */
void EvgSeqRamDump(volatile ZeltEgRegs *pEg, int ram);
/** @} */

/** @name Evan event capture
 * The generator records every event it sends, with a 64-bit timestamp, in a queue that software
 * empties.
 * @{
 */

/**
 * @brief Switches Evan event capture on or off.
 *
 * Read-modify-write of EvanControl (0x0060): EVG_EVANCONTROL_EVANENA set when @p state is not
 * 0, cleared when it is 0, every other bit written back as read; then EvanControl is read
 * again. Three accesses.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param state flag: 0 disables, any other value enables.
 * @return the bit in place as read back: 0x00000002 when enabled, 0 when disabled. Never -1.
 * @warning EVG_EVANCONTROL_EVANRST reads 1 while a record waits, and is written back as read:
 *          a board that resets its queue when EVANRST is written as 1 (the simulated one does)
 *          then drops the waiting records. Take them out with EvgEvanGetEvent() first.
 */
int EvgEvanEnable(volatile ZeltEgRegs *pEg, int state);
/**
 * @brief Reads whether Evan event capture is enabled.
 *
 * One read of EvanControl (0x0060).
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @return the bit in place: 0x00000002 (EVG_EVANCONTROL_EVANENA) when enabled, 0 when disabled.
 *         Never -1.
 */
int EvgEvanGetEnable(volatile ZeltEgRegs *pEg);
/**
 * @brief Empties the Evan queue.
 *
 * Read-modify-write of EvanControl (0x0060) adding EVG_EVANCONTROL_EVANRST, which asks the board
 * to reset the queue; then, as EvgEvanGetEvent() does, one read of EvanControl and, if a record
 * still waits, its three words, which are dropped. Three accesses, six when a record was taken.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @note A read-modify-write: serialise with other users of this board.
 */
void EvgEvanReset(volatile ZeltEgRegs *pEg);
/**
 * @brief Restarts Evan's timestamp count from 0.
 *
 * Read-modify-write of EvanControl (0x0060) adding the action bit EVG_EVANCONTROL_EVANRSTCNT;
 * every other bit is written back as read. Two accesses.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @warning EVG_EVANCONTROL_EVANRST reads 1 while a record waits, and is written back as read:
 *          a board that resets its queue when EVANRST is written as 1 (the simulated one does)
 *          then drops the waiting records as well.
 */
void EvgEvanResetCount(volatile ZeltEgRegs *pEg);
/**
 * @brief Takes the oldest record out of the Evan queue.
 *
 * Reads EvanControl (0x0060); when EVG_EVANCONTROL_EVANRST shows that a record waits, reads
 * EvanCode (0x0064), EvanTimeH (0x0068) and EvanTimeL (0x006C), in that order, into @p evan.
 * The board takes the record out when EvanTimeL is read. One access when the queue is empty,
 * four otherwise.
 *
 * @param pEg the generator's register block, as EvgOpen() stored it.
 * @param[out] evan receives the code and the 64-bit timestamp (high and low words); left as it
 *             was when the queue is empty.
 * @return 0 when a record was taken; -1 when none waits (not an error: the queue is empty).
 * @note Three reads that belong together: one thread at a time per board (or serialise).
 */
int EvgEvanGetEvent(volatile ZeltEgRegs *pEg, EvanStruct *evan);
/** @} */

#ifdef __cplusplus
}
#endif

#endif /* ZELT_EGAPI_H */
