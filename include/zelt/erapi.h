/**
 * @file erapi.h
 * @brief The event receiver: its register block, the FIFO record, the debug switch and the Evr*
 * operations.
 *
 * EvrOpen() maps a receiver's register window and stores the address of its register block;
 * every register operation takes that pointer. Values passed in and returned are in host byte
 * order; the library converts them to and from the board's big-endian registers, one bus access
 * at a time, with no system call. Operations that refuse an argument touch no register. The bit
 * names of the registers are in erbits.h, which this header includes. The conventions that
 * every operation follows (flag and tri-state arguments, results, threads, the interrupt signal)
 * are on the Conventions page.
 */
#ifndef ZELT_ERAPI_H
#define ZELT_ERAPI_H

#include "erbits.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * The device control request that tells the driver a receiver's interrupt has been handled:
 * ioctl(fd, EVR_IRQ_HANDLED), type 0xDC, number 1, no data. EvrIrqHandled() sends it; the
 * driver then signals the next interrupt.
 */
#define EVR_IRQ_HANDLED 0xDC01

/** One pulse generator (Pulse[n], 16 bytes): a pulse of a set width, a set delay after its
 * trigger. */
typedef struct PulseStruct {
  /** Enable, polarity, which mapping-RAM requests it accepts and, read only, the output level
   * (EVR_PULSECONTROL_ENA and the other EVR_PULSECONTROL bits). */
  unsigned int Control;
  /** The clock divider of the delay and width: both count event-clock ticks divided by it. */
  unsigned int Prescaler;
  /** From the trigger to the start of the pulse, in prescaled ticks. */
  unsigned int Delay;
  /** The pulse's length, in prescaled ticks. */
  unsigned int Width;
} PulseStruct;

/** One CML output block (CML[n], 32 bytes). Not used by the library. */
typedef struct CMLStruct {
  /** Pattern 00 of the output. Not used by the library. */
  unsigned int Pattern00;
  /** Pattern 01 of the output. Not used by the library. */
  unsigned int Pattern01;
  /** Pattern 10 of the output. Not used by the library. */
  unsigned int Pattern10;
  /** Pattern 11 of the output. Not used by the library. */
  unsigned int Pattern11;
  /** The output's control. Not used by the library. */
  unsigned int Control;
  /** Reserved. */
  unsigned int Resv[3];
} CMLStruct;

/** What the arrival of one event code does (MapRam[ram][code], 16 bytes): internal events and
 * the pulse generators it triggers, sets and clears. */
typedef struct MapRamItemStruct {
  /** Internal events: save in the FIFO, latch the time, and the others (EVR_INTEVENT_SAVE and
   * the other EVR_INTEVENT bits). */
  unsigned int IntEvent;
  /** The pulse generators the code triggers, bit n for generator n. */
  unsigned int PulseTrigger;
  /** The pulse generators the code sets (output active at once), bit n for generator n. */
  unsigned int PulseSet;
  /** The pulse generators the code clears (output inactive at once), bit n for generator n. */
  unsigned int PulseClear;
} MapRamItemStruct;

/**
 * The receiver's register block: the first EVR_BLOCK_SIZE (24576) bytes of its register window,
 * which is EVR_WINDOW_SIZE (32768) bytes and mapped whole by EvrOpen().
 *
 * Every register is big-endian on the board: read through the operations, which convert to and
 * from host byte order. A program that reads or writes a member directly gets the board's byte
 * order and must convert it itself (be32toh, htobe32; be16toh for the 16-bit output maps), and
 * each direct access is one bus access; a read of FIFOEvent takes an event out of the FIFO.
 * Data-buffer words are byte streams and are not converted. Members named Resv are reserved:
 * the library never touches them. The register names given with each operation are the
 * members' names.
 */
typedef struct ZeltErRegs {
  /** 0x0000: receiver status, read only: EVR_STATUS_FIFOSTOP and EVR_STATUS_LEGVIO. */
  unsigned int Status; /* 0x0000 */
  /** 0x0004: receiver control: the enable EVR_CONTROL_MSEN, forwarding, mapping RAM select and
   * enable, the FIFO's action bits and the other EVR_CONTROL bits. */
  unsigned int Control; /* 0x0004 */
  /** 0x0008: interrupt flags, set by the board; writing 1 clears a flag, 0 leaves it
   * (EVR_IRQFLAG_EVENT and the other EVR_IRQFLAG bits). */
  unsigned int IrqFlag; /* 0x0008 */
  /** 0x000C: interrupt enables: the master enable in bit 31 and one enable per flag
   * (EVR_IRQENABLE_IRQEN and the other EVR_IRQENABLE bits; EvrIrqEnable()). */
  unsigned int IrqEnable; /* 0x000C */
  /** 0x0010: the pulse generators whose pulse raises EVR_IRQFLAG_PULSE, bit n for generator n
   * (EvrSetPulseIrqMap()). */
  unsigned int PulseIrqMap; /* 0x0010 */
  /** 0x0014: reserved. */
  unsigned int Resv0x0014; /* 0x0014 */
  /** 0x0018: reserved. */
  unsigned int Resv0x0018; /* 0x0018 */
  /** 0x001C: reserved. */
  unsigned int Resv0x001C; /* 0x001C */
  /** 0x0020: data-buffer reception: the received size, mode, error, stop and enable
   * (EVR_DATABUFCONTROL_RXSIZE and the other EVR_DATABUFCONTROL bits). */
  unsigned int DataBufControl; /* 0x0020 */
  /** 0x0024: the receiver's own data-buffer transmitter: size, mode, enable, trigger and ready
   * (EVR_TXDATABUFCONTROL_TXSIZE and the other EVR_TXDATABUFCONTROL bits). */
  unsigned int TxDataBufControl; /* 0x0024 */
  /** 0x0028: reserved. */
  unsigned int Resv0x0028; /* 0x0028 */
  /** 0x002C: the board's firmware version, read only; the form factor is in bits 27..24
   * (EVR_FPGAVERSION_FORMFACTOR, EvrGetFormFactor()). */
  unsigned int FPGAVersion; /* 0x002C */
  /** 0x0030 to 0x003F: reserved. */
  unsigned int Resv0x0030[4]; /* 0x0030 */
  /** 0x0040: the timestamp divider: the timestamp counter counts event-clock ticks divided by
   * it (EvrSetTimestampDivider()). */
  unsigned int EvCntPresc; /* 0x0040 */
  /** 0x0044: not used by the library. */
  unsigned int EvCntControl; /* 0x0044 */
  /** 0x0048: reserved. */
  unsigned int Resv0x0048; /* 0x0048 */
  /** 0x004C: microsecond divider. Not used by the library. */
  unsigned int UsecDiv; /* 0x004C */
  /** 0x0050: clock control. Not used by the library. */
  unsigned int ClockControl; /* 0x0050 */
  /** 0x0054 to 0x005B: reserved. */
  unsigned int Resv0x0054[2]; /* 0x0054 */
  /** 0x005C: not used by the library. */
  unsigned int SecondsShift; /* 0x005C */
  /** 0x0060: the seconds counter, read only (EvrGetSecondsCounter()). */
  unsigned int SecondsCounter; /* 0x0060 */
  /** 0x0064: the timestamp counter, read only: divided ticks within the current second
   * (EvrGetTimestampCounter()). */
  unsigned int TimestampEventCounter; /* 0x0064 */
  /** 0x0068: the seconds counter as latched by the last event mapped with EVR_INTEVENT_LTS
   * (EvrGetSecondsLatch()). */
  unsigned int SecondsLatch; /* 0x0068 */
  /** 0x006C: the timestamp counter as latched by the last event mapped with EVR_INTEVENT_LTS
   * (EvrGetTimestampLatch()). */
  unsigned int TimestampLatch; /* 0x006C */
  /** 0x0070: the seconds of the FIFO record last taken out by a read of FIFOEvent. */
  unsigned int FIFOSeconds; /* 0x0070 */
  /** 0x0074: the timestamp of the FIFO record last taken out by a read of FIFOEvent. */
  unsigned int FIFOTimestamp; /* 0x0074 */
  /** 0x0078: the event code of the oldest FIFO record. Reading it takes the record out of the
   * FIFO; its seconds and timestamp are then in FIFOSeconds and FIFOTimestamp
   * (EvrGetFIFOEvent()). */
  unsigned int FIFOEvent; /* 0x0078 */
  /** 0x007C: reserved. */
  unsigned int Resv0x007C; /* 0x007C */
  /** 0x0080: the control word of the event clock's fractional divider (EvrSetFracDiv()). */
  unsigned int FracDiv; /* 0x0080 */
  /** 0x0084: reserved. */
  unsigned int Resv0x0084; /* 0x0084 */
  /** 0x0088: not used by the library. */
  unsigned int RxInitPS; /* 0x0088 */
  /** 0x008C: reserved. */
  unsigned int Resv0x008C; /* 0x008C */
  /** 0x0090: the direction of the I/O lines, bit n for line n, 1 for an output
   * (EVR_GPIODIR_DELAY_LINES, EvrUnivDlyEnable()). */
  unsigned int GPIODir; /* 0x0090 */
  /** 0x0094: the levels of the I/O lines. Not used by the library. */
  unsigned int GPIOIn; /* 0x0094 */
  /** 0x0098: the levels the I/O lines drive, bit n for line n; lines 0..7 carry the universal
   * delay modules (EVR_GPIOOUT_DIN and the other EVR_GPIOOUT bits). */
  unsigned int GPIOOut; /* 0x0098 */
  /** 0x009C to 0x00FF: reserved. */
  unsigned int Resv0x009Cto0x00FC[25]; /* 0x009C */
  /** 0x0100: stand-alone prescaler n's divider at 0x0100 + 4 n (EvrSetPrescaler()). */
  unsigned int Prescaler[EVR_PRESCALER_COUNT]; /* 0x0100 */
  /** 0x0200: pulse generator n at 0x0200 + 16 n: Control, Prescaler, Delay and Width. */
  PulseStruct Pulse[EVR_PULSE_COUNT]; /* 0x0200 */
  /** 0x0400: FP output n's map at 0x0400 + 2 n, 16 bits each (EvrSetFPOutMap()). */
  unsigned short int FPOutMap[EVR_FPOUT_COUNT]; /* 0x0400 */
  /** 0x0440: universal output n's map at 0x0440 + 2 n, 16 bits each (EvrSetUnivOutMap()). */
  unsigned short int UnivOutMap[EVR_UNIVOUT_COUNT]; /* 0x0440 */
  /** 0x0480: TB output n's map at 0x0480 + 2 n, 16 bits each (EvrSetTBOutMap()). */
  unsigned short int TBOutMap[EVR_TBOUT_COUNT]; /* 0x0480 */
  /** 0x0500: FP input n's map at 0x0500 + 4 n: external and back event codes, back DBus bits
   * and their enables (EVR_FPINMAP_EXTCODE and the other EVR_FPINMAP bits). */
  unsigned int FPInMap[EVR_FPIN_COUNT]; /* 0x0500 */
  /** 0x0540: universal input maps. Not used by the library. */
  unsigned int UnivInMap[16]; /* 0x0540 */
  /** 0x0580 to 0x05FF: reserved. */
  unsigned int Resv0x0580[32]; /* 0x0580 */
  /** 0x0600: the CML output blocks, 32 bytes each. Not used by the library. */
  CMLStruct CML[8]; /* 0x0600 */
  /** 0x0700 to 0x07FF: reserved. */
  unsigned int Resv0x0700[64]; /* 0x0700 */
  /** 0x0800: the data buffer received, EVR_DBUF_BYTES bytes: byte k of the window is byte k of
   * the buffer, with no byte-order conversion (EvrGetDBuf()). */
  unsigned int Databuf[EVR_DBUF_BYTES / 4]; /* 0x0800 */
  /** 0x1000: not used by the library. */
  unsigned int DiagIn; /* 0x1000 */
  /** 0x1004: diagnostic counter enables, bit k for counter k (EvrEnableDiagCounters()). */
  unsigned int DiagCE; /* 0x1004 */
  /** 0x1008: diagnostic counter resets, bit k for counter k: a counter is held at 0 while its
   * bit is 1 (EvrClearDiagCounters()). */
  unsigned int DiagReset; /* 0x1008 */
  /** 0x100C to 0x107F: reserved. */
  unsigned int Resv0x100C[29]; /* 0x100C */
  /** 0x1080: diagnostic counter k at 0x1080 + 4 k, read only (EvrGetDiagCounter()). */
  unsigned int DiagCounter[EVR_DIAG_COUNT]; /* 0x1080 */
  /** 0x1100 to 0x17FF: reserved. */
  unsigned int Resv0x1100[448]; /* 0x1100 */
  /** 0x1800: the data buffer to send, EVR_DBUF_BYTES bytes, a byte stream like Databuf
   * (EvrSendTxDBuf()). */
  unsigned int TxDatabuf[EVR_DBUF_BYTES / 4]; /* 0x1800 */
  /** 0x2000 to 0x3FFF: reserved. */
  unsigned int Resv0x2000[2048]; /* 0x2000 */
  /** 0x4000: the event mapping RAMs, one 16-byte entry per event code: RAM 0 from 0x4000, RAM 1
   * from 0x5000 (MapRam[ram][code] at 0x4000 + 0x1000 ram + 16 code). */
  MapRamItemStruct MapRam[EVR_MAPRAM_COUNT][EVR_MAPRAM_CODES]; /* 0x4000 */
} ZeltErRegs;

/** One event taken out of the event FIFO by EvrGetFIFOEvent(). */
typedef struct FIFOEvent {
  /** The seconds counter when the event arrived, as read from FIFOSeconds. */
  unsigned int TimestampHigh; /* seconds */
  /** The timestamp counter when the event arrived, as read from FIFOTimestamp. */
  unsigned int TimestampLow; /* timestamp */
  /** The event code, as read from FIFOEvent. */
  unsigned int EventCode;
} FIFOEvent;

/**
 * The debug switch: while it is not 0, EvrSetPulseParams() reads back the prescaler of pulse
 * generators 0 to 2 (EVR_PULSE_CHECKED) after writing it, and prints to standard output whether
 * the board took it. Initially 1; set it to 0 for silence (and one bus access less per call).
 * A plain variable: set it before other threads use the library.
 */
extern unsigned int erapiDebug;

/** @name Board opening
 * A board is opened once, used through the register-block pointer that its Open stored, and
 * closed with its descriptor.
 * @{
 */

/**
 * @brief Opens a receiver: its device node, and its register window mapped into the process.
 *
 * Opens @p device_name read-write (O_RDWR) and maps EVR_WINDOW_SIZE (32768) bytes of it,
 * readable, writable and shared, at offset 0; the mapping's address goes to @p *pEr (the
 * register block is its first EVR_BLOCK_SIZE bytes). A character device is taken as a board's
 * node; a regular file at least 32768 bytes long is accepted as an image of a board's registers
 * (byte N of the file is offset N). The library records the window with the descriptor, so that
 * the Close of either board releases exactly this mapping. No register is accessed.
 *
 * @param[out] pEr where the register block's address is stored: the window on success;
 *             MAP_FAILED when the node opened but was refused or could not be mapped; left as
 *             it was when the node could not be opened.
 * @param device_name the node's path, for example "/dev/zelt-sim/evr0" on the simulated boards.
 * @return the board's descriptor (0 or more), which EvrClose() and the interrupt operations
 *         take; or -1 with errno set and nothing left open: errno from open(2) or mmap(2), EINVAL
 *         for a regular file shorter than the window, ENODEV for a node that is neither a
 *         character device nor a regular file, ENOMEM when the window could not be recorded
 *         (the mapping is then released).
 * @note The record is the library's one allocation: the first Open of a descriptor in each range
 *       of 1024 numbers allocates a table for that range, kept until the process ends. Threads
 *       may open and close different boards at the same time.
 */
int EvrOpen(volatile ZeltErRegs **pEr, const char *device_name);
/**
 * @brief Closes a board: stops its interrupt signal, releases its window, closes its descriptor.
 *
 * First takes O_ASYNC off the descriptor (when it is set), so that no interrupt signal reaches
 * a handler once the window is gone; then unmaps exactly the window that the Open of @p fd
 * mapped (whichever board it was: EvrClose and EvgClose do the same); then closes @p fd. A
 * descriptor that no Open recorded is closed all the same. No register is accessed. The SIGIO
 * handler that EvrIrqAssignHandler() installed stays installed.
 *
 * @param fd the descriptor that EvrOpen() or EvgOpen() returned.
 * @return what close(2) returned: 0, or -1 with errno set (EBADF for a descriptor that is not
 *         open).
 * @note After Close the register-block pointer is invalid: any access through it faults. The
 *       descriptor number may be handed out again by the next open.
 */
int EvrClose(int fd);
/** @} */

/** @name Data-buffer transmitter
 * The receiver's own data buffer, 4 to 2048 bytes sent upstream; it works as the generator's.
 * @{
 */

/**
 * @brief Reads the receiver's data-buffer transmitter control word.
 *
 * One read of TxDataBufControl (0x0024).
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the whole TxDataBufControl word: the size field (EVR_TXDATABUFCONTROL_TXSIZE, 12 bits,
 *         a full buffer is 0x800), EVR_TXDATABUFCONTROL_TXMODE, EVR_TXDATABUFCONTROL_TXENA,
 *         EVR_TXDATABUFCONTROL_TXTRIG and EVR_TXDATABUFCONTROL_TXREADY. A whole register: any
 *         value, -1 (0xFFFFFFFF) included, is a value the board showed.
 */
int EvrGetTxDBufStatus(volatile ZeltErRegs *pEr);
/**
 * @brief Switches the transmitter's data-buffer mode on or off.
 *
 * Writes TxDataBufControl (0x0024) whole: EVR_TXDATABUFCONTROL_TXMODE alone when @p enable is
 * not 0, 0 when it is (the size field and EVR_TXDATABUFCONTROL_TXENA are cleared either way);
 * then reads it back. Two accesses.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param enable flag: 0 switches the mode off, any other value on.
 * @return the TxDataBufControl word read back (the board adds its own bits, such as
 *         EVR_TXDATABUFCONTROL_TXREADY). A whole register, so it may be any value, -1 included.
 */
int EvrSetTxDBufMode(volatile ZeltErRegs *pEr, int enable);
/**
 * @brief Sends a data buffer from the receiver.
 *
 * Reads TxDataBufControl (0x0024) once. Unless data-buffer mode is on
 * (EVR_TXDATABUFCONTROL_TXMODE), the transmitter is ready (EVR_TXDATABUFCONTROL_TXREADY) and
 * @p size is a multiple of 4 from 4 to 2048, it returns -1 there, having copied and written
 * nothing. Otherwise it copies @p size bytes into TxDatabuf (0x1800), one 32-bit store per word,
 * byte k of @p dbuf to byte k of the window (a byte stream: no byte-order conversion); then
 * writes TxDataBufControl twice: the word as read with the size field set to @p size,
 * EVR_TXDATABUFCONTROL_TXTRIG cleared and EVR_TXDATABUFCONTROL_TXENA set, then the same word
 * with EVR_TXDATABUFCONTROL_TXTRIG, which starts the transfer. 1 + size / 4 + 2 accesses.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param dbuf the bytes to send; at least @p size of them.
 * @param size bytes to send: 4 to 2048, a multiple of 4 (2048 is 0x800 in the 12-bit size field).
 * @return @p size when the transfer was started; -1 when the mode is off, the transmitter is
 *         busy or @p size is refused (nothing copied, nothing written).
 * @note The call does not wait for the transfer: the board clears EVR_TXDATABUFCONTROL_TXREADY
 *       while it sends, and a send before it is ready again returns -1. Poll
 *       EvrGetTxDBufStatus() for EVR_TXDATABUFCONTROL_TXREADY, and serialise with other users
 *       of this board's transmitter.
 */
int EvrSendTxDBuf(volatile ZeltErRegs *pEr, const char *dbuf, int size);
/** @} */

/** @name Control and status
 * The receiver's enable, violation flag, event forwarding, form factor, fractional divider, and
 * the register dumps.
 * @{
 */

/**
 * @brief Switches the receiver on or off: it acts on arriving events only while on.
 *
 * Read-modify-write of Control (0x0004): EVR_CONTROL_MSEN set when @p state is not 0, cleared
 * when it is 0, every other bit written back as read; then Control is read again. Three
 * accesses.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param state flag: 0 disables, any other value enables.
 * @return the bit in place as read back: 0x80000000 when enabled, which is negative as an int,
 *         and 0 when disabled. A negative result here is success: test it against 0, never
 *         against 1 or with < 0. Never -1.
 * @note A read-modify-write of Control, which many receiver operations write (forwarding, the
 *       mapping RAM, the FIFO, the timestamp source): serialise with other users of this board.
 */
int EvrEnable(volatile ZeltErRegs *pEr, int state);
/**
 * @brief Reads whether the receiver is enabled.
 *
 * One read of Control (0x0004).
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the bit in place: 0x80000000 (EVR_CONTROL_MSEN, a negative int) when enabled, 0 when
 *         disabled. Test it against 0. Never -1.
 */
int EvrGetEnable(volatile ZeltErRegs *pEr);
/**
 * @brief Reads the violation flag, and clears it if asked.
 *
 * Reads IrqFlag (0x0008); when EVR_IRQFLAG_VIO is set and @p clear is not 0, writes
 * EVR_IRQFLAG_VIO alone to IrqFlag, which clears that flag and leaves the others. One access,
 * two when it clears.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param clear flag: any value but 0 clears a violation that was set.
 * @return 1 when the violation flag was set (before the clear), 0 when not.
 */
int EvrGetViolation(volatile ZeltErRegs *pEr, int clear);
/**
 * @brief Switches event forwarding on or off.
 *
 * Read-modify-write of Control (0x0004): EVR_CONTROL_FWD set when @p enable is not 0, cleared
 * when it is 0, every other bit written back as read; then Control is read again. Three
 * accesses.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param enable flag: 0 disables, any other value enables.
 * @return the bit in place as read back: 0x40000000 when enabled, 0 when disabled. Never -1.
 * @note A read-modify-write of Control: serialise with other users of this board.
 */
int EvrEnableEventForwarding(volatile ZeltErRegs *pEr, int enable);
/**
 * @brief Reads whether event forwarding is enabled.
 *
 * One read of Control (0x0004).
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the bit in place: 0x40000000 (EVR_CONTROL_FWD) when enabled, 0 when disabled.
 *         Never -1.
 */
int EvrGetEventForwarding(volatile ZeltErRegs *pEr);
/**
 * @brief Reads the board's form factor.
 *
 * One read of FPGAVersion (0x002C).
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the form factor field, bits 27..24 (EVR_FPGAVERSION_FORMFACTOR), shifted down:
 *         0..15. The simulated receiver shows 1. Never -1.
 */
int EvrGetFormFactor(volatile ZeltErRegs *pEr);
/**
 * @brief Writes the fractional divider's control word.
 *
 * Writes FracDiv (0x0080) whole with @p fracdiv, unchanged, then reads it back. Two accesses.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param fracdiv the control word, as the board expects it; passed unchanged.
 * @return the FracDiv word read back. A whole register: -1 is the read-back of 0xFFFFFFFF, not
 *         a refusal (nothing is refused). Compare it with what was written.
 */
int EvrSetFracDiv(volatile ZeltErRegs *pEr, int fracdiv);
/**
 * @brief Reads the fractional divider's control word.
 *
 * One read of FracDiv (0x0080).
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the whole FracDiv word; -1 is the value 0xFFFFFFFF, not an error.
 */
int EvrGetFracDiv(volatile ZeltErRegs *pEr);
/**
 * @brief Prints the receiver's status, control, interrupt flags and data-buffer control.
 *
 * Reads Status, Control, IrqFlag and DataBufControl (0x0000, 0x0004, 0x0008, 0x0020), once each
 * and in that order, and prints four lines to standard output, each word in hex followed by the
 * names of its bits that are set, for example:
 * @code
 * Status 00000020 FIFOSTOP
 * Control 80000200: MSEN MAPENA
 * IRQ Flag 80000008: IRQEN EVENT
 * DataBufControl 00000000
 * @endcode
 * Status shows LEGVIO and FIFOSTOP; Control MSEN, FWD, TXLP, RXLP, DSDBUS, MAPENA and MAPSEL;
 * IrqFlag IRQEN, DBUF, PULSE, EVENT, HB, FF and VIO. Each name is followed by a space.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 */
void EvrDumpStatus(volatile ZeltErRegs *pEr);
/**
 * @brief Prints the first 0x600 bytes of the register block in hex.
 *
 * 48 rows on standard output, each the row's offset and eight words, 0x0000 to 0x05FF, for
 * example `00000000: 00000020 80000200 ...`. Every word is one 32-bit read (the 16-bit output
 * maps included: two entries per word, the lower-numbered one in the high half), 383 reads in
 * all: FIFOEvent (0x0078) is not read, since reading it takes an event out of the FIFO, and
 * `--------` is printed in its place.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 */
void EvrDumpHex(volatile ZeltErRegs *pEr);
/** @} */

/** @name Event mapping RAM
 * Two RAMs with an entry per event code: what the code's arrival does. Code 0 is never mapped.
 * @{
 */

/**
 * @brief Selects the mapping RAM the receiver uses, and switches mapping on or off.
 *
 * Read-modify-write of Control (0x0004): EVR_CONTROL_MAPSEL set for RAM 1 and cleared for RAM 0,
 * EVR_CONTROL_MAPENA set only when @p enable is exactly 1 and cleared otherwise, every other bit
 * written back as read. Two accesses; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param ram the RAM, 0..1.
 * @param enable 1 switches mapping on; any other value, not only 0, switches it off.
 * @return the Control word written (not read back); -1 when @p ram is not 0..1, with no register
 *         touched. A whole word: with EVR_CONTROL_MSEN set it is negative, and it can be -1 when
 *         every bit of it is set; check @p ram beforehand rather than test the result for -1.
 * @note A read-modify-write of Control: serialise with other users of this board.
 */
int EvrMapRamEnable(volatile ZeltErRegs *pEr, int ram, int enable);
/**
 * @brief Makes an event code trigger, set and clear pulse generators.
 *
 * In the entry of @p code in RAM @p ram, one read-modify-write per word, in this order: bit
 * @p trig added to PulseTrigger, bit @p set to PulseSet, bit @p clear to PulseClear. A word
 * whose argument is not 0..31 (-1, say) is not touched. Two accesses per word touched, up to
 * six; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param ram the RAM, 0..1.
 * @param code the event code, 1..255.
 * @param trig the pulse generator to trigger, 0..31; another value touches nothing.
 * @param set the pulse generator to set (output active), 0..31; another value touches nothing.
 * @param clear the pulse generator to clear (output inactive), 0..31; another value touches
 *        nothing.
 * @return 0; -1 when @p ram is not 0..1 or @p code is not 1..255, with no register touched.
 * @note Read-modify-writes: serialise with other users of this board.
 */
int EvrSetPulseMap(volatile ZeltErRegs *pEr, int ram, int code, int trig, int set, int clear);
/**
 * @brief Stops an event code from triggering, setting or clearing pulse generators.
 *
 * In the entry of @p code in RAM @p ram, one read-modify-write per word, in this order: bit
 * @p trig removed from PulseTrigger, bit @p set from PulseSet, bit @p clear from PulseClear. A
 * word whose argument is not 0..31 (-1, say) is not touched. Two accesses per word touched, up
 * to six; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param ram the RAM, 0..1.
 * @param code the event code, 1..255.
 * @param trig the pulse generator to trigger no more, 0..31; another value touches nothing.
 * @param set the pulse generator to set no more, 0..31; another value touches nothing.
 * @param clear the pulse generator to clear no more, 0..31; another value touches nothing.
 * @return 0; -1 when @p ram is not 0..1 or @p code is not 1..255, with no register touched.
 * @note Read-modify-writes: serialise with other users of this board.
 */
int EvrClearPulseMap(volatile ZeltErRegs *pEr, int ram, int code, int trig, int set, int clear);
/**
 * @brief Makes an event code save itself in the event FIFO, or not.
 *
 * Read-modify-write of the code's IntEvent word in RAM @p ram (0x4000 + 0x1000 ram + 16 code):
 * EVR_INTEVENT_SAVE set when @p enable is not 0, cleared when it is 0, every other bit as read.
 * Two accesses; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param ram the RAM, 0..1.
 * @param code the event code, 1..255.
 * @param enable flag: 0 clears, any other value sets.
 * @return 0; -1 when @p ram is not 0..1 or @p code is not 1..255, with no register touched.
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvrSetFIFOEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable);
/**
 * @brief Makes an event code latch the seconds and timestamp counters, or not.
 *
 * Read-modify-write of the code's IntEvent word in RAM @p ram (0x4000 + 0x1000 ram + 16 code):
 * EVR_INTEVENT_LTS set when @p enable is not 0, cleared when it is 0, every other bit as read.
 * The latched time is read with EvrGetSecondsLatch() and EvrGetTimestampLatch(). Two accesses;
 * none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param ram the RAM, 0..1.
 * @param code the event code, 1..255.
 * @param enable flag: 0 clears, any other value sets.
 * @return 0; -1 when @p ram is not 0..1 or @p code is not 1..255, with no register touched.
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvrSetLatchEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable);
/**
 * @brief Makes an event code show on the event LED, or not.
 *
 * Read-modify-write of the code's IntEvent word in RAM @p ram (0x4000 + 0x1000 ram + 16 code):
 * EVR_INTEVENT_LED set when @p enable is not 0, cleared when it is 0, every other bit as read.
 * Two accesses; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param ram the RAM, 0..1.
 * @param code the event code, 1..255.
 * @param enable flag: 0 clears, any other value sets.
 * @return 0; -1 when @p ram is not 0..1 or @p code is not 1..255, with no register touched.
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvrSetLedEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable);
/**
 * @brief Makes the receiver forward an event code, or not.
 *
 * Read-modify-write of the code's IntEvent word in RAM @p ram (0x4000 + 0x1000 ram + 16 code):
 * EVR_INTEVENT_FWD set when @p enable is not 0, cleared when it is 0, every other bit as read.
 * Forwarding as a whole is switched with EvrEnableEventForwarding(). Two accesses; none when
 * refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param ram the RAM, 0..1.
 * @param code the event code, 1..255.
 * @param enable flag: 0 clears, any other value sets.
 * @return 0; -1 when @p ram is not 0..1 or @p code is not 1..255, with no register touched.
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvrSetForwardEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable);
/**
 * @brief Makes an event code stop the event FIFO, or not.
 *
 * Read-modify-write of the code's IntEvent word in RAM @p ram (0x4000 + 0x1000 ram + 16 code):
 * EVR_INTEVENT_STOPFIFO set when @p enable is not 0, cleared when it is 0, every other bit as
 * read. The code stops the FIFO only while EvrEnableFIFOStopEvent() has allowed it. Two
 * accesses; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param ram the RAM, 0..1.
 * @param code the event code, 1..255.
 * @param enable flag: 0 clears, any other value sets.
 * @return 0; -1 when @p ram is not 0..1 or @p code is not 1..255, with no register touched.
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvrSetFIFOStopEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable);
/**
 * @brief Prints the entries of a mapping RAM that map something.
 *
 * Reads the four words of every code's entry, 0 to 255 (code 0 included), IntEvent,
 * PulseTrigger, PulseSet and PulseClear: 1024 reads. For each entry that is not all 0, prints
 * one line to standard output: `Code 0x7d (125): ` followed by the names of the IntEvent bits set
 * (SAVE, LTS, LED, FWD, STOPFIFO, HB, RESPRSC, RESTS, TSCLK, SEC1, SEC0, each followed by a
 * space), then `Trig`, `Set` and `Clear` with their word in hex for the words that are not 0,
 * with nothing between them, for example `Code 0x7d (125): SAVE LTS Trig 00000001Set 00000002`.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param ram the RAM, 0..1.
 * @return 0; -1 when @p ram is not 0..1, with nothing printed and no register touched.
 */
int EvrDumpMapRam(volatile ZeltErRegs *pEr, int ram);
/** @} */

/** @name Event FIFO and timestamping
 * The FIFO of saved events with their arrival times, and the seconds and timestamp counters.
 * @{
 */

/**
 * @brief Empties the event FIFO.
 *
 * Read-modify-write of Control (0x0004) adding the action bit EVR_CONTROL_FIFORST, every other
 * bit written back as read; then Control is read again. Three accesses.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the Control word read back. A whole register: with EVR_CONTROL_MSEN set it is
 *         negative, and -1 is a possible value, not an error.
 * @note A read-modify-write of Control: serialise with other users of this board.
 */
int EvrClearFIFO(volatile ZeltErRegs *pEr);
/**
 * @brief Starts or stops the event FIFO.
 *
 * Read-modify-write of Control (0x0004) adding one action bit, EVR_CONTROL_FIFOEN when
 * @p enable is not 0 and EVR_CONTROL_FIFODIS when it is 0, every other bit written back as read;
 * then reads Status (0x0000). Three accesses.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param enable flag: 0 stops the FIFO, any other value starts it.
 * @return the FIFO's state as EvrGetFIFOState() reports it: 0 when the FIFO runs, 0x00000020
 *         (EVR_STATUS_FIFOSTOP) when it is stopped. So a successful start returns 0 and a
 *         successful stop 0x20. Never -1.
 * @note A read-modify-write of Control: serialise with other users of this board.
 */
int EvrEnableFIFO(volatile ZeltErRegs *pEr, int enable);
/**
 * @brief Reads whether the event FIFO is stopped.
 *
 * One read of Status (0x0000).
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the bit in place: 0x00000020 (EVR_STATUS_FIFOSTOP) when the FIFO is stopped, 0 when it
 *         runs. Never -1.
 */
int EvrGetFIFOState(volatile ZeltErRegs *pEr);
/**
 * @brief Allows or forbids mapped events to stop the event FIFO.
 *
 * Read-modify-write of Control (0x0004): EVR_CONTROL_FIFOSTOPEN set when @p enable is not 0,
 * cleared when it is 0, every other bit written back as read; then Control is read again. While
 * it is set, a code mapped with EvrSetFIFOStopEvent() stops the FIFO. Three accesses.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param enable flag: 0 forbids, any other value allows.
 * @return the bit in place as read back: 0x00000010 when allowed, 0 when not. Never -1.
 * @note A read-modify-write of Control: serialise with other users of this board.
 */
int EvrEnableFIFOStopEvent(volatile ZeltErRegs *pEr, int enable);
/**
 * @brief Reads whether mapped events may stop the event FIFO.
 *
 * One read of Control (0x0004).
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the bit in place: 0x00000010 (EVR_CONTROL_FIFOSTOPEN) when allowed, 0 when not.
 *         Never -1.
 */
int EvrGetFIFOStopEvent(volatile ZeltErRegs *pEr);
/**
 * @brief Takes the oldest event out of the event FIFO.
 *
 * Reads IrqFlag (0x0008); when EVR_IRQFLAG_EVENT shows that the FIFO holds an event, reads
 * FIFOEvent (0x0078), FIFOSeconds (0x0070) and FIFOTimestamp (0x0074), in that order, into
 * @p fe. Reading FIFOEvent takes the event out of the FIFO; the board then shows that event's
 * seconds and timestamp in the other two, which is why they are read after it. One access when
 * the FIFO is empty, four otherwise.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param[out] fe receives the code, the seconds (TimestampHigh) and the timestamp
 *             (TimestampLow); left as it was when the FIFO is empty.
 * @return 0 when an event was taken; -1 when the FIFO is empty (not an error).
 * @note Three reads that belong together, the first of which takes the event: one thread at a
 *       time per board (or serialise), and a SIGIO handler that drains the FIFO must not run
 *       while the program drains it too. Safe in a signal handler: plain loads, no system call.
 */
int EvrGetFIFOEvent(volatile ZeltErRegs *pEr, FIFOEvent *fe);
/**
 * @brief Drains the event FIFO, printing every event.
 *
 * Calls EvrGetFIFOEvent() until the FIFO is empty, printing one line per event to standard
 * output: the code, then seconds and timestamp, for example
 * `Code 0000007d, 00000002:0000a2c3`. 4 accesses per event, plus 1.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return 0.
 * @note The events printed are gone from the FIFO.
 */
int EvrDumpFIFO(volatile ZeltErRegs *pEr);
/**
 * @brief Sets the timestamp divider.
 *
 * Writes EvCntPresc (0x0040) whole with @p div, unchanged, then reads it back. The timestamp
 * counter counts event-clock ticks divided by it (the simulated receiver counts every tick for
 * 0 and 1). Two accesses.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param div the divider; passed unchanged.
 * @return the EvCntPresc word read back. A whole register: -1 is the read-back of 0xFFFFFFFF,
 *         not a refusal (nothing is refused).
 */
int EvrSetTimestampDivider(volatile ZeltErRegs *pEr, int div);
/**
 * @brief Selects the DBus as the timestamp counter's clock, or not.
 *
 * Read-modify-write of Control (0x0004): EVR_CONTROL_DSDBUS set when @p enable is not 0,
 * cleared when it is 0, every other bit written back as read; then Control is read again. Three
 * accesses.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param enable flag: 0 clears, any other value sets.
 * @return the whole Control word read back, not the bit alone. A whole register: with
 *         EVR_CONTROL_MSEN set it is negative, and -1 is a possible value, not an error.
 * @note A read-modify-write of Control: serialise with other users of this board.
 */
int EvrSetTimestampDBus(volatile ZeltErRegs *pEr, int enable);
/**
 * @brief Reads the timestamp counter.
 *
 * One read of TimestampEventCounter (0x0064).
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the counter, all 32 bits as an int: -1 is the count 0xFFFFFFFF, not an error.
 */
int EvrGetTimestampCounter(volatile ZeltErRegs *pEr);
/**
 * @brief Reads the seconds counter.
 *
 * One read of SecondsCounter (0x0060).
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the counter, all 32 bits as an int: -1 is the count 0xFFFFFFFF, not an error.
 * @note Seconds and timestamp are two reads: the second may have turned between them.
 */
int EvrGetSecondsCounter(volatile ZeltErRegs *pEr);
/**
 * @brief Reads the timestamp counter as the last latching event left it.
 *
 * One read of TimestampLatch (0x006C); an event mapped with EvrSetLatchEvent() latches it.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the latched count, all 32 bits as an int: -1 is the count 0xFFFFFFFF, not an error.
 */
int EvrGetTimestampLatch(volatile ZeltErRegs *pEr);
/**
 * @brief Reads the seconds counter as the last latching event left it.
 *
 * One read of SecondsLatch (0x0068); an event mapped with EvrSetLatchEvent() latches it.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the latched seconds, all 32 bits as an int: -1 is 0xFFFFFFFF, not an error.
 */
int EvrGetSecondsLatch(volatile ZeltErRegs *pEr);
/** @} */

/** @name Pulse generators and prescalers
 * EVR_PULSE_COUNT pulse generators, which mapped events trigger, set and clear, and
 * EVR_PRESCALER_COUNT stand-alone prescalers.
 * @{
 */

/**
 * @brief Sets a pulse generator's prescaler, delay and width.
 *
 * Writes Prescaler, Delay and Width of Pulse[pulse] (0x0200 + 16 pulse: + 4, + 8, + 12), in
 * that order, each whole and unchanged. While erapiDebug is not 0, for generators 0 to 2 it then
 * reads Prescaler back and prints one line to standard output: when the board kept another
 * value, `EvrSetPulseParams Pulse 0: Unable to update prescaler from 0 to 5` (the value read,
 * which is read a second time for the line, then the value written); otherwise, unless
 * @p presc is 0, `EvrSetPulseParams Pulse 0: Success! prescaler is now 5`. Three accesses, four
 * or five with the read-back; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param pulse the pulse generator, 0..31.
 * @param presc the prescaler: delay and width count event-clock ticks divided by it.
 * @param delay from the trigger to the pulse, in prescaled ticks.
 * @param width the pulse's length, in prescaled ticks.
 * @return 0, also when the read-back differed (only the printed line tells); -1 when @p pulse is
 *         not 0..31, with nothing printed and no register touched.
 */
int EvrSetPulseParams(volatile ZeltErRegs *pEr, int pulse, unsigned int presc, unsigned int delay,
                      unsigned int width);
/**
 * @brief Sets a pulse generator's polarity, the mapping-RAM requests it accepts, and its enable.
 *
 * One read-modify-write of Pulse[pulse].Control (0x0200 + 16 pulse): EVR_PULSECONTROL_NEG,
 * EVR_PULSECONTROL_MAPRES, EVR_PULSECONTROL_MAPSET, EVR_PULSECONTROL_MAPTRIG and
 * EVR_PULSECONTROL_ENA each by its argument, every other bit as read. Two accesses; none when
 * refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param pulse the pulse generator, 0..31.
 * @param polarity tri-state: 1 inverts the output (EVR_PULSECONTROL_NEG), 0 makes it normal, any
 *        other value keeps it.
 * @param map_reset_ena tri-state: 1 accepts the mapping RAM's clear requests, 0 ignores them,
 *        any other value keeps the setting.
 * @param map_set_ena tri-state: 1 accepts the mapping RAM's set requests, 0 ignores them, any
 *        other value keeps the setting.
 * @param map_trigger_ena tri-state: 1 accepts the mapping RAM's trigger requests, 0 ignores
 *        them, any other value keeps the setting.
 * @param enable tri-state: 1 enables the generator, 0 disables it, any other value keeps it.
 * @return 0; -1 when @p pulse is not 0..31, with no register touched.
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvrSetPulseProperties(volatile ZeltErRegs *pEr, int pulse, int polarity, int map_reset_ena,
                          int map_set_ena, int map_trigger_ena, int enable);
/**
 * @brief Prints the first pulse generators.
 *
 * For each generator from 0 up to @p pulses (at most the board's 32), reads Width, Delay,
 * Prescaler and Control, in that order, and prints one line to standard output: the number and
 * the three values in hex, the output level and the names of the Control bits set, for example
 * `Pulse 00 Presc 00000001 Delay 00000064 Width 00000032 Output 0 MAPTRIG ENA`. 4 reads per
 * generator.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param pulses how many generators to print: 0 or less prints none, more than 32 prints the
 *        board's 32.
 */
void EvrDumpPulses(volatile ZeltErRegs *pEr, int pulses);
/**
 * @brief Sets a stand-alone prescaler's divider.
 *
 * Writes Prescaler[presc] (0x0100 + 4 presc) whole with @p div, then reads it back. Two
 * accesses; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param presc the prescaler, 0..63.
 * @param div the divider; passed unchanged.
 * @return the divider read back, which equals -1 when it is 0xFFFFFFFF; -1 also when @p presc is
 *         not 0..63, with no register touched. Check @p presc beforehand to tell the two apart.
 */
int EvrSetPrescaler(volatile ZeltErRegs *pEr, int presc, unsigned int div);
/** @} */

/** @name Output routing
 * What each FP, universal and TB output carries: a 16-bit map code per output.
 * @{
 */

/**
 * @brief Sets what an FP output carries.
 *
 * One 16-bit store of the low 16 bits of @p map to FPOutMap[output] (0x0400 + 2 output); the
 * neighbouring output's map, in the same 32-bit word, is not touched. One access; none when
 * refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param output the FP output, 0..31.
 * @param map the map code as the board defines it (on the simulated board, n for pulse
 *        generator n, 0..31); only its low 16 bits are written.
 * @return 0; -1 when @p output is not 0..31, with no register touched.
 */
int EvrSetFPOutMap(volatile ZeltErRegs *pEr, int output, int map);
/**
 * @brief Sets what a universal output carries.
 *
 * One 16-bit store of the low 16 bits of @p map to UnivOutMap[output] (0x0440 + 2 output); the
 * neighbouring output's map is not touched. One access; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param output the universal output, 0..31.
 * @param map the map code as the board defines it (on the simulated board, n for pulse
 *        generator n, 0..31); only its low 16 bits are written.
 * @return 0; -1 when @p output is not 0..31, with no register touched.
 */
int EvrSetUnivOutMap(volatile ZeltErRegs *pEr, int output, int map);
/**
 * @brief Sets what a TB output carries.
 *
 * One 16-bit store of the low 16 bits of @p map to TBOutMap[output] (0x0480 + 2 output); the
 * neighbouring output's map is not touched. One access; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param output the TB output, 0..63.
 * @param map the map code as the board defines it (on the simulated board, n for pulse
 *        generator n, 0..31); only its low 16 bits are written.
 * @return 0; -1 when @p output is not 0..63, with no register touched.
 */
int EvrSetTBOutMap(volatile ZeltErRegs *pEr, int output, int map);
/**
 * @brief Prints the maps of the first FP outputs.
 *
 * One 16-bit read of FPOutMap[n] and one line on standard output per output, for example
 * `FPOut[0] 03`.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param outputs how many outputs to print: 0 or less prints none, more than 32 prints the
 *        board's 32.
 */
void EvrDumpFPOutMap(volatile ZeltErRegs *pEr, int outputs);
/**
 * @brief Prints the maps of the first universal outputs.
 *
 * One 16-bit read of UnivOutMap[n] and one line on standard output per output, for example
 * `UnivOut[0] 03`.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param outputs how many outputs to print: 0 or less prints none, more than 32 prints the
 *        board's 32.
 */
void EvrDumpUnivOutMap(volatile ZeltErRegs *pEr, int outputs);
/**
 * @brief Prints the maps of the first TB outputs.
 *
 * One 16-bit read of TBOutMap[n] and one line on standard output per output, for example
 * `TBOut[0] 03`.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param outputs how many outputs to print: 0 or less prints none, more than 64 prints the
 *        board's 64.
 */
void EvrDumpTBOutMap(volatile ZeltErRegs *pEr, int outputs);
/** @} */

/** @name Interrupts
 * The board raises flags; while an enabled flag is set it requests an interrupt, which the
 * driver delivers to the program as SIGIO.
 * @{
 */

/**
 * @brief Sets the interrupt enables.
 *
 * Writes IrqEnable (0x000C) whole with @p mask, unchanged, then reads it back. Two accesses. The
 * library gives the bits no meaning of its own; on the simulated board bit 31
 * (EVR_IRQENABLE_IRQEN) is the master enable and each of bits 5..0 enables the IrqFlag flag at
 * its own position (EVR_IRQENABLE_EVENT for EVR_IRQFLAG_EVENT, and so on).
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param mask the whole enable word, for example EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT.
 * @return the IrqEnable word read back. With the master enable set it is negative, and -1 is a
 *         possible value, not an error (nothing is refused).
 */
int EvrIrqEnable(volatile ZeltErRegs *pEr, int mask);
/**
 * @brief Reads the interrupt flags.
 *
 * One read of IrqFlag (0x0008).
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the whole IrqFlag word (EVR_IRQFLAG_EVENT and the other EVR_IRQFLAG bits; bit 31,
 *         EVR_IRQFLAG_IRQEN, makes it negative). -1 is a possible value, not an error.
 */
int EvrGetIrqFlags(volatile ZeltErRegs *pEr);
/**
 * @brief Clears interrupt flags.
 *
 * Writes @p mask to IrqFlag (0x0008) as a plain write, never a read-modify-write: the board
 * clears the flags whose bits are 1 and leaves those whose bits are 0. Then reads IrqFlag back.
 * Two accesses. Flags that follow the board's state, such as EVR_IRQFLAG_EVENT while the FIFO
 * holds events, stay set.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param mask the flags to clear, for example EVR_IRQFLAG_VIO | EVR_IRQFLAG_FF.
 * @return the IrqFlag word read back. -1 is a possible value, not an error (nothing is refused).
 */
int EvrClearIrqFlags(volatile ZeltErRegs *pEr, int mask);
/**
 * @brief Selects the pulse generators whose pulses raise the pulse interrupt flag.
 *
 * Writes PulseIrqMap (0x0010) whole with @p map, unchanged: bit n makes pulse generator n raise
 * EVR_IRQFLAG_PULSE when its pulse starts. One access.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param map the generators, bit n for generator n.
 * @return 0. Nothing is refused, and nothing is read back.
 */
int EvrSetPulseIrqMap(volatile ZeltErRegs *pEr, int map);
/**
 * @brief Installs a SIGIO handler and arms a receiver's descriptor for interrupt signals.
 *
 * In this order: installs @p handler for SIGIO with sigaction(2), a plain handler with an empty
 * mask and sa_flags 0, and prints `sigaction returned 0` (or -1) to standard output; makes the
 * process the descriptor's owner (fcntl F_SETOWN, getpid()); adds O_ASYNC to its flags; sends
 * EVR_IRQ_HANDLED with EvrIrqHandled(), which arms the descriptor. From then on the driver sends
 * SIGIO while the board requests an interrupt (see EvrIrqEnable()), once per acknowledge. No
 * register is accessed; failures of the system calls other than sigaction are not reported.
 *
 * What sa_flags 0 means for the program:
 * - no SA_RESTART: a system call that the signal interrupts (read, write, wait, poll, sleep and
 *   the like) fails with EINTR, and the program must retry it;
 * - the handler stays installed after each signal (no SA_RESETHAND), and SIGIO is blocked while
 *   it runs (no SA_NODEFER), so it does not nest;
 * - no SA_SIGINFO: the handler learns only the signal number, not which descriptor signalled.
 *
 * SIGIO is one handler for the whole process: arming a second receiver replaces the handler for
 * both, and any thread that does not block SIGIO may run it. EvrClose() takes O_ASYNC off the
 * descriptor but leaves the handler installed.
 *
 * @param pEr the receiver's register block; not used (no register is accessed).
 * @param fd the receiver's descriptor, as EvrOpen() returned it.
 * @param handler the function to run on SIGIO, with the signal number as its argument. SIG_DFL
 *        would end the process on the first interrupt.
 * @note In the handler: take the cause away (drain the FIFO with EvrGetFIFOEvent(), clear flags
 *       with EvrClearIrqFlags()), then acknowledge with EvrIrqHandled(), and save and restore
 *       errno around it. The register operations are plain loads and stores, safe there; the
 *       dumps and EvrIrqAssignHandler() print and are not.
 */
void EvrIrqAssignHandler(volatile ZeltErRegs *pEr, int fd, void (*handler)(int));
/**
 * @brief Tells the driver that the receiver's interrupt has been handled.
 *
 * ioctl(@p fd, EVR_IRQ_HANDLED), whose result is ignored: the driver arms the descriptor again,
 * and sends SIGIO again at once if the board still requests an interrupt. Call it from the
 * handler once the cause is taken away. No register is accessed; async-signal-safe.
 *
 * @param fd the receiver's descriptor, as EvrOpen() returned it.
 * @note ioctl may change errno: a handler that calls this should save and restore errno.
 */
void EvrIrqHandled(int fd);
/** @} */

/** @name Data-buffer reception
 * The receiver takes in the data buffers that the generator sends, one at a time.
 * @{
 */

/**
 * @brief Switches data-buffer reception mode on or off.
 *
 * Writes DataBufControl (0x0020) whole: EVR_DATABUFCONTROL_RXMODE alone when @p enable is not 0,
 * 0 when it is; then reads it back. Two accesses.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param enable flag: 0 switches the mode off, any other value on.
 * @return the DataBufControl word read back. A whole register: -1 is a possible value, not an
 *         error.
 */
int EvrSetDBufMode(volatile ZeltErRegs *pEr, int enable);
/**
 * @brief Starts or stops the reception of a data buffer.
 *
 * Read-modify-write of DataBufControl (0x0020) adding one bit, EVR_DATABUFCONTROL_RXENA (start)
 * when @p enable is not 0 and EVR_DATABUFCONTROL_RXSTOP (stop) when it is 0, every other bit
 * written back as read; then reads DataBufControl again. Three accesses. A start needs
 * reception mode (EvrSetDBufMode()); once a buffer has come in, the board stops reception, and
 * the next buffer needs another start.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param enable flag: 0 stops reception, any other value starts it.
 * @return the DataBufControl word read back. A whole register: -1 is a possible value, not an
 *         error.
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvrReceiveDBuf(volatile ZeltErRegs *pEr, int enable);
/**
 * @brief Reads the data-buffer reception word.
 *
 * One read of DataBufControl (0x0020).
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @return the whole DataBufControl word: the size received (EVR_DATABUFCONTROL_RXSIZE, 12 bits,
 *         a full buffer is 0x800), EVR_DATABUFCONTROL_RXMODE, EVR_DATABUFCONTROL_RXERR,
 *         EVR_DATABUFCONTROL_RXSTOP and EVR_DATABUFCONTROL_RXENA. -1 is a possible value, not an
 *         error.
 */
int EvrGetDBufStatus(volatile ZeltErRegs *pEr);
/**
 * @brief Copies out the data buffer received.
 *
 * Reads DataBufControl (0x0020) once. A buffer is there to take while EVR_DATABUFCONTROL_RXMODE
 * and EVR_DATABUFCONTROL_RXSTOP are both set; its size is the 12-bit size field. Unless a buffer
 * is there and its size is at most 2048 and at most @p size, returns -1 there with nothing
 * copied. Otherwise copies that many bytes out of Databuf (0x0800), one 32-bit load per word,
 * byte k of the window to byte k of @p dbuf (a byte stream: no byte-order conversion); a
 * trailing partial word is loaded once and only its first bytes are kept, so nothing past the
 * size received is written in @p dbuf. 1 + (received + 3) / 4 accesses.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param[out] dbuf receives the buffer; room for @p size bytes (2048 always suffices).
 * @param size the room in @p dbuf, in bytes.
 * @return the number of bytes received and copied (0 to 2048); -1 when no buffer is there, when
 *         it does not fit in @p size (nothing copied), or when the board flagged it bad
 *         (EVR_DATABUFCONTROL_RXERR: the bytes have been copied all the same).
 * @note Reception is not restarted: call EvrReceiveDBuf() for the next buffer.
 */
int EvrGetDBuf(volatile ZeltErRegs *pEr, char *dbuf, int size);
/** @} */

/** @name Input events and diagnostic counters
 * FP inputs that make events arrive here and send events and DBus bits upstream; counters of
 * arriving events.
 * @{
 */

/**
 * @brief Sets the event that an FP input makes arrive at this receiver.
 *
 * Reads FPInMap[ttlin] (0x0500 + 4 ttlin); replaces its EVR_FPINMAP_EXTCODE field with @p code
 * when it is 0..255 (keeps it otherwise) and sets or clears EVR_FPINMAP_EXTEN by @p enable;
 * writes the word and reads it back. Three accesses; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param ttlin the FP input, 0..15.
 * @param code the event code, 0..255; any other value keeps the code.
 * @param enable flag: 0 disables the input's external event, any other value enables it.
 * @return 0 when the board kept the word; -1 when the word read back differs from the one
 *         written, or when @p ttlin is not 0..15 (then no register is touched).
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvrSetExtEvent(volatile ZeltErRegs *pEr, int ttlin, int code, int enable);
/**
 * @brief Sets the back event that an FP input sends upstream to the generator.
 *
 * Reads FPInMap[ttlin] (0x0500 + 4 ttlin); replaces its EVR_FPINMAP_BACKCODE field with
 * @p code when it is 0..255 (keeps it otherwise) and sets or clears EVR_FPINMAP_BACKEN by
 * @p enable; writes the word and reads it back. Three accesses; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param ttlin the FP input, 0..15.
 * @param code the event code, 0..255; any other value keeps the code.
 * @param enable flag: 0 disables the input's back event, any other value enables it.
 * @return 0 when the board kept the word; -1 when the word read back differs from the one
 *         written, or when @p ttlin is not 0..15 (then no register is touched).
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvrSetBackEvent(volatile ZeltErRegs *pEr, int ttlin, int code, int enable);
/**
 * @brief Sets the DBus bits that an FP input drives upstream while it is high.
 *
 * Reads FPInMap[ttlin] (0x0500 + 4 ttlin); replaces its EVR_FPINMAP_BACKDBUS field (bits
 * 23..16) with @p dbus; writes the word and reads it back. Three accesses; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param ttlin the FP input, 0..15.
 * @param dbus the bus bits, a mask: bit b for DBus bit b, 0..255.
 * @return 0 when the board kept the word; -1 when the word read back differs from the one
 *         written, or when @p ttlin is not 0..15 or @p dbus is not 0..255 (then no register is
 *         touched).
 * @note A read-modify-write: serialise with other users of this board.
 */
int EvrSetBackDBus(volatile ZeltErRegs *pEr, int ttlin, int dbus);
/**
 * @brief Clears every diagnostic counter.
 *
 * Writes DiagReset (0x1008) with 0xFFFFFFFF, which holds all 32 counters at 0, then with 0,
 * which lets them count again. Two accesses.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 */
void EvrClearDiagCounters(volatile ZeltErRegs *pEr);
/**
 * @brief Starts or stops every diagnostic counter.
 *
 * Writes DiagCE (0x1004) whole: 0xFFFFFFFF when @p enable is not 0, 0 when it is. One access.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param enable flag: 0 stops all 32 counters, any other value starts them.
 */
void EvrEnableDiagCounters(volatile ZeltErRegs *pEr, int enable);
/**
 * @brief Reads a diagnostic counter.
 *
 * One read of DiagCounter[idx] (0x1080 + 4 idx). On the simulated board counter 0 counts every
 * arriving event and counter k the arrivals of code k; the counters wrap around at 32 bits.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param idx the counter, 0..31.
 * @return the count; 0, with no register touched, when @p idx is not 0..31 (the same as a
 *         counter at 0: check @p idx beforehand).
 */
unsigned int EvrGetDiagCounter(volatile ZeltErRegs *pEr, int idx);
/** @} */

/** @name Universal delay modules
 * Two delay modules, each on four I/O lines (serial data, shift clock, latch clock, enable),
 * loaded bit by bit through GPIOOut.
 * @{
 */

/**
 * @brief Enables or disables a universal delay module.
 *
 * Writes GPIODir (0x0090) whole with EVR_GPIODIR_DELAY_LINES, which makes lines 0..7 (both
 * modules' lines) outputs and every other line an input; then a read-modify-write of GPIOOut
 * (0x0098) that clears the module's enable line (EVR_GPIOOUT_ENABLE_N, shifted up by
 * EVR_GPIOOUT_MODULE_SHIFT for module 1; active low) to enable it, or sets it to disable it,
 * every other line as read. Three accesses; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param dlymod the module, 0..1.
 * @param enable flag: 0 disables, any other value enables.
 * @return 0; -1 when @p dlymod is not 0..1, with no register touched.
 * @note A read-modify-write of GPIOOut: serialise with other users of this board.
 */
int EvrUnivDlyEnable(volatile ZeltErRegs *pEr, int dlymod, int enable);
/**
 * @brief Loads a universal delay module's two delays.
 *
 * Reads GPIOOut (0x0098) once and keeps every line but the serial lines of both modules as read;
 * then sends the module a 24-bit word made of the low 10 bits of @p dly0 and of @p dly1
 * (EVR_UDMWORD_DELAY) three times, the second time with EVR_UDMWORD_SECOND_FRAME added. Each
 * frame is shifted in most significant bit first, three writes of GPIOOut per bit (data with the
 * clock low, the clock high, the clock low again), and latched with two writes (latch clock high,
 * then low). 1 + 3 x (24 x 3 + 2) = 223 accesses; none when refused.
 *
 * @param pEr the receiver's register block, as EvrOpen() stored it.
 * @param dlymod the module, 0..1.
 * @param dly0 the first delay; only its low 10 bits are sent.
 * @param dly1 the second delay; only its low 10 bits are sent.
 * @return 0; -1 when @p dlymod is not 0..1, with no register touched.
 * @note The lines reach the module only as outputs: call EvrUnivDlyEnable() first, which sets
 *       GPIODir. 222 writes of one register in a row: serialise with other users of GPIOOut.
 */
int EvrUnivDlySetDelay(volatile ZeltErRegs *pEr, int dlymod, unsigned int dly0, unsigned int dly1);
/** @} */

#ifdef __cplusplus
}
#endif

#endif /* ZELT_ERAPI_H */
