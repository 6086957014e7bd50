/* A program of the library alone, run with the simulator preloaded and
 * ZELT_SIM_VCD set: pulse generator 0 (prescaler 1, delay 10, width 100)
 * triggered by code 0x7D drives FP output 3; one software event 0x7D, then
 * the program waits until the pulse is over in board time and exits. */
#include <stdio.h>

#include "egapi.h"
#include "erapi.h"

#define CODE 0x7D
#define PAST_THE_PULSE 1000 /* ticks after the event */
#define TICKS_PER_SECOND 125000000ULL

/* Board time; read while a second turns over, it shows less than it is. */
static unsigned long long ticks(volatile ZeltErRegs *er) {
  unsigned long long seconds = (unsigned int)EvrGetSecondsCounter(er);
  return seconds * TICKS_PER_SECOND + (unsigned int)EvrGetTimestampCounter(er);
}

int main(void) {
  volatile ZeltEgRegs *eg;
  volatile ZeltErRegs *er;
  int evg = EvgOpen(&eg, "/dev/zelt-sim/evg0"), evr = EvrOpen(&er, "/dev/zelt-sim/evr0");
  unsigned long long start;
  if (evg < 0 || evr < 0) return 1;
  erapiDebug = 0;
  EvgEnable(eg, 1);
  EvgSWEventEnable(eg, 1);
  EvrEnable(er, 1);
  EvrMapRamEnable(er, 0, 1);
  EvrSetPulseParams(er, 0, 1, 10, 100);
  EvrSetPulseProperties(er, 0, 0, 0, 0, 1, 1);
  EvrSetPulseMap(er, 0, CODE, 0, -1, -1);
  EvrSetFPOutMap(er, 3, 0);
  start = ticks(er);
  EvgSendSWEvent(eg, CODE);
  while (ticks(er) < start + PAST_THE_PULSE) continue;
  EvrClose(evr);
  EvgClose(evg);
  printf("sent\n");
  return 0;
}
