/*
 * The raw baseline: the benchmarked operations written by hand as plain
 * volatile loads and stores with byte swaps, with the same arguments, the
 * same argument checks and the same register accesses in the same order as
 * the library. It lives in a shared library of its own, built like libzelt,
 * so both are reached through the same kind of call.
 */
#ifndef ZELT_BASELINE_H
#define ZELT_BASELINE_H

#include "egapi.h"
#include "erapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Stands in for erapiDebug; the benchmarks set it to 0. */
extern unsigned int baselineDebug;

int baseline_EvgSendDBuf(volatile ZeltEgRegs *pEg, const char *dbuf, int size);
int baseline_EvgEnable(volatile ZeltEgRegs *pEg, int state);
int baseline_EvgSetACInput(volatile ZeltEgRegs *pEg, int bypass, int sync, int div, int delay);
int baseline_EvgSetMxcTrigMap(volatile ZeltEgRegs *pEg, int mxc, int map);
int baseline_EvgSetDBusMap(volatile ZeltEgRegs *pEg, int dbus, int map);
int baseline_EvgSetSeqRamEvent(volatile ZeltEgRegs *pEg, int ram, int pos, unsigned int timestamp,
                               int code);
int baseline_EvgSeqRamControl(volatile ZeltEgRegs *pEg, int ram, int enable, int single,
                              int recycle, int reset, int trigsel);
int baseline_EvgEvanGetEvent(volatile ZeltEgRegs *pEg, EvanStruct *evan);

int baseline_EvrEnable(volatile ZeltErRegs *pEr, int state);
int baseline_EvrMapRamEnable(volatile ZeltErRegs *pEr, int ram, int enable);
int baseline_EvrSetPulseMap(volatile ZeltErRegs *pEr, int ram, int code, int trig, int set,
                            int clear);
int baseline_EvrSetFIFOEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable);
int baseline_EvrGetFIFOEvent(volatile ZeltErRegs *pEr, FIFOEvent *fe);
int baseline_EvrSetPulseParams(volatile ZeltErRegs *pEr, int pulse, unsigned int presc,
                               unsigned int delay, unsigned int width);
int baseline_EvrSetFPOutMap(volatile ZeltErRegs *pEr, int output, int map);
int baseline_EvrClearIrqFlags(volatile ZeltErRegs *pEr, int mask);
int baseline_EvrGetDBuf(volatile ZeltErRegs *pEr, char *dbuf, int size);
int baseline_EvrSetExtEvent(volatile ZeltErRegs *pEr, int ttlin, int code, int enable);
int baseline_EvrUnivDlySetDelay(volatile ZeltErRegs *pEr, int dlymod, unsigned int dly0,
                                unsigned int dly1);

#ifdef __cplusplus
}
#endif

#endif
