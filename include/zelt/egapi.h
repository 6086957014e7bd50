/*
 * zelt: event generator interface.
 *
 * The generator's register window as a structure of big-endian registers,
 * the user record filled by the Evan capture unit, and the Evg* operations.
 * Every operation after EvgOpen takes the register-block pointer that
 * EvgOpen stored; values passed in and returned are in host byte order.
 */
#ifndef ZELT_EGAPI_H
#define ZELT_EGAPI_H

#include "egbits.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One entry of a sequence RAM: when to send, and what. */
typedef struct SeqRamItemStruct {
  unsigned int Timestamp;
  unsigned int EventCode;
} SeqRamItemStruct;

/* One MXC counter: trigger map and state, and its prescaler. */
typedef struct MXCStruct {
  unsigned int Control;
  unsigned int Prescaler;
} MXCStruct;

/* The generator's 64 KiB register window. */
typedef struct ZeltEgRegs {
  unsigned int Status;                                           /* 0x0000 */
  unsigned int Control;                                          /* 0x0004 */
  unsigned int IrqFlag;                                          /* 0x0008 */
  unsigned int IrqEnable;                                        /* 0x000C */
  unsigned int ACControl;                                        /* 0x0010 */
  unsigned int ACMap;                                            /* 0x0014 */
  unsigned int SWEvent;                                          /* 0x0018 */
  unsigned int Resv0x001C;                                       /* 0x001C */
  unsigned int DataBufControl;                                   /* 0x0020 */
  unsigned int DBusMap;                                          /* 0x0024 */
  unsigned int Resv0x0028;                                       /* 0x0028 */
  unsigned int FPGAVersion;                                      /* 0x002C */
  unsigned int Resv0x0030[7];                                    /* 0x0030 */
  unsigned int UsecDiv;                                          /* 0x004C */
  unsigned int ClockControl;                                     /* 0x0050 */
  unsigned int Resv0x0054[3];                                    /* 0x0054 */
  unsigned int EvanControl;                                      /* 0x0060 */
  unsigned int EvanCode;                                         /* 0x0064 */
  unsigned int EvanTimeH;                                        /* 0x0068 */
  unsigned int EvanTimeL;                                        /* 0x006C */
  unsigned int SeqRamControl[4];                                 /* 0x0070 */
  unsigned int FracDiv;                                          /* 0x0080 */
  unsigned int Resv0x0084;                                       /* 0x0084 */
  unsigned int RxInitPS;                                         /* 0x0088 */
  unsigned int Resv0x008Cto0x0100[29];                           /* 0x008C */
  unsigned int EventTrigger[EVG_TRIGGER_EVENTS];                 /* 0x0100 */
  unsigned int Resv0x0140to0x017F[16];                           /* 0x0140 */
  MXCStruct MXC[EVG_MXC_COUNT];                                  /* 0x0180 */
  unsigned int Resv0x01C0to0x03FC[128];                          /* 0x0200 */
  unsigned short int FPOutMap[32];                               /* 0x0400 */
  unsigned short int UnivOutMap[EVG_UNIVOUT_COUNT];              /* 0x0440 */
  unsigned short int TBOutMap[64];                               /* 0x0480 */
  unsigned int FPInMap[16];                                      /* 0x0500 */
  unsigned int UnivInMap[EVG_UNIVIN_COUNT];                      /* 0x0540 */
  unsigned int Resv0x0580[32];                                   /* 0x0580 */
  unsigned int TBInMap[64];                                      /* 0x0600 */
  unsigned int Resv0x0700[64];                                   /* 0x0700 */
  unsigned int Databuf[EVG_DBUF_BYTES / 4];                      /* 0x0800 */
  unsigned int Resv0x1000[7168];                                 /* 0x1000 */
  SeqRamItemStruct SeqRam[EVG_SEQRAM_COUNT][EVG_SEQRAM_ENTRIES]; /* 0x8000 */
} ZeltEgRegs;

/* One event taken out of the Evan capture unit. */
typedef struct EvanStruct {
  unsigned int TimestampHigh;
  unsigned int TimestampLow;
  unsigned int EventCode;
} EvanStruct;

/* Board opening: returns the board descriptor, or -1. */
int EvgOpen(volatile ZeltEgRegs **pEg, const char *device_name);
int EvgClose(int fd);

/* Data buffer transmitter. */
int EvgGetDBufStatus(volatile ZeltEgRegs *pEg);
int EvgSetDBufMode(volatile ZeltEgRegs *pEg, int enable);
int EvgSendDBuf(volatile ZeltEgRegs *pEg, const char *dbuf, int size);

/* Control and software events. */
int EvgEnable(volatile ZeltEgRegs *pEg, int state);
int EvgGetEnable(volatile ZeltEgRegs *pEg);
int EvgRxEnable(volatile ZeltEgRegs *pEg, int state);
int EvgRxGetEnable(volatile ZeltEgRegs *pEg);
int EvgGetViolation(volatile ZeltEgRegs *pEg, int clear);
int EvgSWEventEnable(volatile ZeltEgRegs *pEg, int state);
int EvgGetSWEventEnable(volatile ZeltEgRegs *pEg);
int EvgSendSWEvent(volatile ZeltEgRegs *pEg, int code);

/* Clocking and AC input. */
int EvgSetRFInput(volatile ZeltEgRegs *pEg, int useRF, int div);
int EvgSetFracDiv(volatile ZeltEgRegs *pEg, int fracdiv);
int EvgSetACInput(volatile ZeltEgRegs *pEg, int bypass, int sync, int div, int delay);
int EvgSetACMap(volatile ZeltEgRegs *pEg, int map);
void EvgACDump(volatile ZeltEgRegs *pEg);

/* MXC counters. */
int EvgSetMXCPrescaler(volatile ZeltEgRegs *pEg, int mxc, unsigned int presc);
int EvgSetMxcTrigMap(volatile ZeltEgRegs *pEg, int mxc, int map);
void EvgSyncMxc(volatile ZeltEgRegs *pEg);
void EvgMXCDump(volatile ZeltEgRegs *pEg);

/* Trigger events, input and output mapping. */
int EvgSetTriggerEvent(volatile ZeltEgRegs *pEg, int trigger, int code, int enable);
void EvgTriggerEventDump(volatile ZeltEgRegs *pEg);
int EvgSetUnivinMap(volatile ZeltEgRegs *pEg, int univ, int trig, int dbus);
void EvgUnivinDump(volatile ZeltEgRegs *pEg);
int EvgSetDBusMap(volatile ZeltEgRegs *pEg, int dbus, int map);
void EvgDBusDump(volatile ZeltEgRegs *pEg);
int EvgSetUnivOutMap(volatile ZeltEgRegs *pEg, int output, int map);

/* Sequence RAMs. */
int EvgSetSeqRamEvent(volatile ZeltEgRegs *pEg, int ram, int pos, unsigned int timestamp, int code);
int EvgSeqRamControl(volatile ZeltEgRegs *pEg, int ram, int enable, int single, int recycle,
                     int reset, int trigsel);
int EvgSeqRamSWTrig(volatile ZeltEgRegs *pEg, int trig);
void EvgSeqRamStatus(volatile ZeltEgRegs *pEg, int ram);
void EvgSeqRamDump(volatile ZeltEgRegs *pEg, int ram);

/* Evan event capture. */
int EvgEvanEnable(volatile ZeltEgRegs *pEg, int state);
int EvgEvanGetEnable(volatile ZeltEgRegs *pEg);
void EvgEvanReset(volatile ZeltEgRegs *pEg);
void EvgEvanResetCount(volatile ZeltEgRegs *pEg);
int EvgEvanGetEvent(volatile ZeltEgRegs *pEg, EvanStruct *evan);

#ifdef __cplusplus
}
#endif

#endif /* ZELT_EGAPI_H */
