/*
 * zelt: event receiver interface.
 *
 * The receiver's register block as a structure of big-endian registers, the
 * FIFO record, the debug switch and the Evr* operations. Every register
 * operation takes the register-block pointer that EvrOpen stored; values
 * passed in and returned are in host byte order.
 */
#ifndef ZELT_ERAPI_H
#define ZELT_ERAPI_H

#include "erbits.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Device control request: tells the driver an interrupt has been handled
 * (type 0xDC, number 1, no data). */
#define EVR_IRQ_HANDLED 0xDC01

/* One pulse generator. */
typedef struct PulseStruct {
  unsigned int Control;
  unsigned int Prescaler;
  unsigned int Delay;
  unsigned int Width;
} PulseStruct;

/* One CML output block. */
typedef struct CMLStruct {
  unsigned int Pattern00;
  unsigned int Pattern01;
  unsigned int Pattern10;
  unsigned int Pattern11;
  unsigned int Control;
  unsigned int Resv[3];
} CMLStruct;

/* What one event code does: internal events and pulse generator masks. */
typedef struct MapRamItemStruct {
  unsigned int IntEvent;
  unsigned int PulseTrigger;
  unsigned int PulseSet;
  unsigned int PulseClear;
} MapRamItemStruct;

/* The receiver's register block (the mapped window is 32 KiB). */
typedef struct ZeltErRegs {
  unsigned int Status;                                         /* 0x0000 */
  unsigned int Control;                                        /* 0x0004 */
  unsigned int IrqFlag;                                        /* 0x0008 */
  unsigned int IrqEnable;                                      /* 0x000C */
  unsigned int PulseIrqMap;                                    /* 0x0010 */
  unsigned int Resv0x0014;                                     /* 0x0014 */
  unsigned int Resv0x0018;                                     /* 0x0018 */
  unsigned int Resv0x001C;                                     /* 0x001C */
  unsigned int DataBufControl;                                 /* 0x0020 */
  unsigned int TxDataBufControl;                               /* 0x0024 */
  unsigned int Resv0x0028;                                     /* 0x0028 */
  unsigned int FPGAVersion;                                    /* 0x002C */
  unsigned int Resv0x0030[4];                                  /* 0x0030 */
  unsigned int EvCntPresc;                                     /* 0x0040 */
  unsigned int EvCntControl;                                   /* 0x0044 */
  unsigned int Resv0x0048;                                     /* 0x0048 */
  unsigned int UsecDiv;                                        /* 0x004C */
  unsigned int ClockControl;                                   /* 0x0050 */
  unsigned int Resv0x0054[2];                                  /* 0x0054 */
  unsigned int SecondsShift;                                   /* 0x005C */
  unsigned int SecondsCounter;                                 /* 0x0060 */
  unsigned int TimestampEventCounter;                          /* 0x0064 */
  unsigned int SecondsLatch;                                   /* 0x0068 */
  unsigned int TimestampLatch;                                 /* 0x006C */
  unsigned int FIFOSeconds;                                    /* 0x0070 */
  unsigned int FIFOTimestamp;                                  /* 0x0074 */
  unsigned int FIFOEvent;                                      /* 0x0078 */
  unsigned int Resv0x007C;                                     /* 0x007C */
  unsigned int FracDiv;                                        /* 0x0080 */
  unsigned int Resv0x0084;                                     /* 0x0084 */
  unsigned int RxInitPS;                                       /* 0x0088 */
  unsigned int Resv0x008C;                                     /* 0x008C */
  unsigned int GPIODir;                                        /* 0x0090 */
  unsigned int GPIOIn;                                         /* 0x0094 */
  unsigned int GPIOOut;                                        /* 0x0098 */
  unsigned int Resv0x009Cto0x00FC[25];                         /* 0x009C */
  unsigned int Prescaler[EVR_PRESCALER_COUNT];                 /* 0x0100 */
  PulseStruct Pulse[EVR_PULSE_COUNT];                          /* 0x0200 */
  unsigned short int FPOutMap[EVR_FPOUT_COUNT];                /* 0x0400 */
  unsigned short int UnivOutMap[EVR_UNIVOUT_COUNT];            /* 0x0440 */
  unsigned short int TBOutMap[EVR_TBOUT_COUNT];                /* 0x0480 */
  unsigned int FPInMap[EVR_FPIN_COUNT];                        /* 0x0500 */
  unsigned int UnivInMap[16];                                  /* 0x0540 */
  unsigned int Resv0x0580[32];                                 /* 0x0580 */
  CMLStruct CML[8];                                            /* 0x0600 */
  unsigned int Resv0x0700[64];                                 /* 0x0700 */
  unsigned int Databuf[EVR_DBUF_BYTES / 4];                    /* 0x0800 */
  unsigned int DiagIn;                                         /* 0x1000 */
  unsigned int DiagCE;                                         /* 0x1004 */
  unsigned int DiagReset;                                      /* 0x1008 */
  unsigned int Resv0x100C[29];                                 /* 0x100C */
  unsigned int DiagCounter[EVR_DIAG_COUNT];                    /* 0x1080 */
  unsigned int Resv0x1100[448];                                /* 0x1100 */
  unsigned int TxDatabuf[EVR_DBUF_BYTES / 4];                  /* 0x1800 */
  unsigned int Resv0x2000[2048];                               /* 0x2000 */
  MapRamItemStruct MapRam[EVR_MAPRAM_COUNT][EVR_MAPRAM_CODES]; /* 0x4000 */
} ZeltErRegs;

/* One event taken out of the event FIFO. */
typedef struct FIFOEvent {
  unsigned int TimestampHigh; /* seconds */
  unsigned int TimestampLow;  /* timestamp */
  unsigned int EventCode;
} FIFOEvent;

/* Non-zero: EvrSetPulseParams reads back and reports the prescaler of
 * pulse generators 0 to 2. Initially 1. */
extern unsigned int erapiDebug;

/* Board opening: returns the board descriptor, or -1. */
int EvrOpen(volatile ZeltErRegs **pEr, const char *device_name);
int EvrClose(int fd);

/* Data buffer transmitter. */
int EvrGetTxDBufStatus(volatile ZeltErRegs *pEr);
int EvrSetTxDBufMode(volatile ZeltErRegs *pEr, int enable);
int EvrSendTxDBuf(volatile ZeltErRegs *pEr, const char *dbuf, int size);

/* Control and status. */
int EvrEnable(volatile ZeltErRegs *pEr, int state);
int EvrGetEnable(volatile ZeltErRegs *pEr);
int EvrGetViolation(volatile ZeltErRegs *pEr, int clear);
int EvrEnableEventForwarding(volatile ZeltErRegs *pEr, int enable);
int EvrGetEventForwarding(volatile ZeltErRegs *pEr);
int EvrGetFormFactor(volatile ZeltErRegs *pEr);
int EvrSetFracDiv(volatile ZeltErRegs *pEr, int fracdiv);
int EvrGetFracDiv(volatile ZeltErRegs *pEr);
void EvrDumpStatus(volatile ZeltErRegs *pEr);
void EvrDumpHex(volatile ZeltErRegs *pEr);

/* Event mapping RAM. */
int EvrMapRamEnable(volatile ZeltErRegs *pEr, int ram, int enable);
int EvrSetPulseMap(volatile ZeltErRegs *pEr, int ram, int code, int trig, int set, int clear);
int EvrClearPulseMap(volatile ZeltErRegs *pEr, int ram, int code, int trig, int set, int clear);
int EvrSetFIFOEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable);
int EvrSetLatchEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable);
int EvrSetLedEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable);
int EvrSetForwardEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable);
int EvrSetFIFOStopEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable);
int EvrDumpMapRam(volatile ZeltErRegs *pEr, int ram);

/* Event FIFO and timestamping. */
int EvrClearFIFO(volatile ZeltErRegs *pEr);
int EvrEnableFIFO(volatile ZeltErRegs *pEr, int enable);
int EvrGetFIFOState(volatile ZeltErRegs *pEr);
int EvrEnableFIFOStopEvent(volatile ZeltErRegs *pEr, int enable);
int EvrGetFIFOStopEvent(volatile ZeltErRegs *pEr);
int EvrGetFIFOEvent(volatile ZeltErRegs *pEr, FIFOEvent *fe);
int EvrDumpFIFO(volatile ZeltErRegs *pEr);
int EvrSetTimestampDivider(volatile ZeltErRegs *pEr, int div);
int EvrSetTimestampDBus(volatile ZeltErRegs *pEr, int enable);
int EvrGetTimestampCounter(volatile ZeltErRegs *pEr);
int EvrGetSecondsCounter(volatile ZeltErRegs *pEr);
int EvrGetTimestampLatch(volatile ZeltErRegs *pEr);
int EvrGetSecondsLatch(volatile ZeltErRegs *pEr);

/* Pulse generators and prescalers. */
int EvrSetPulseParams(volatile ZeltErRegs *pEr, int pulse, unsigned int presc, unsigned int delay,
                      unsigned int width);
int EvrSetPulseProperties(volatile ZeltErRegs *pEr, int pulse, int polarity, int map_reset_ena,
                          int map_set_ena, int map_trigger_ena, int enable);
void EvrDumpPulses(volatile ZeltErRegs *pEr, int pulses);
int EvrSetPrescaler(volatile ZeltErRegs *pEr, int presc, unsigned int div);

/* Output routing. */
int EvrSetFPOutMap(volatile ZeltErRegs *pEr, int output, int map);
int EvrSetUnivOutMap(volatile ZeltErRegs *pEr, int output, int map);
int EvrSetTBOutMap(volatile ZeltErRegs *pEr, int output, int map);
void EvrDumpFPOutMap(volatile ZeltErRegs *pEr, int outputs);
void EvrDumpUnivOutMap(volatile ZeltErRegs *pEr, int outputs);
void EvrDumpTBOutMap(volatile ZeltErRegs *pEr, int outputs);

/* Interrupts. */
int EvrIrqEnable(volatile ZeltErRegs *pEr, int mask);
int EvrGetIrqFlags(volatile ZeltErRegs *pEr);
int EvrClearIrqFlags(volatile ZeltErRegs *pEr, int mask);
int EvrSetPulseIrqMap(volatile ZeltErRegs *pEr, int map);
void EvrIrqAssignHandler(volatile ZeltErRegs *pEr, int fd, void (*handler)(int));
void EvrIrqHandled(int fd);

/* Data buffer reception. */
int EvrSetDBufMode(volatile ZeltErRegs *pEr, int enable);
int EvrReceiveDBuf(volatile ZeltErRegs *pEr, int enable);
int EvrGetDBufStatus(volatile ZeltErRegs *pEr);
int EvrGetDBuf(volatile ZeltErRegs *pEr, char *dbuf, int size);

/* Input events and diagnostic counters. */
int EvrSetExtEvent(volatile ZeltErRegs *pEr, int ttlin, int code, int enable);
int EvrSetBackEvent(volatile ZeltErRegs *pEr, int ttlin, int code, int enable);
int EvrSetBackDBus(volatile ZeltErRegs *pEr, int ttlin, int dbus);
void EvrClearDiagCounters(volatile ZeltErRegs *pEr);
void EvrEnableDiagCounters(volatile ZeltErRegs *pEr, int enable);
unsigned int EvrGetDiagCounter(volatile ZeltErRegs *pEr, int idx);

/* Universal delay modules. */
int EvrUnivDlyEnable(volatile ZeltErRegs *pEr, int dlymod, int enable);
int EvrUnivDlySetDelay(volatile ZeltErRegs *pEr, int dlymod, unsigned int dly0, unsigned int dly1);

#ifdef __cplusplus
}
#endif

#endif /* ZELT_ERAPI_H */
