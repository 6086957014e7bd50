/*
 * sequence: loads a small table of events into sequence RAM 0, plays it
 * once from software and shows what arrives at the receiver: each event
 * with its time, and its distance from the first event next to the
 * distance the table asked for. Here the program reads the FIFO itself,
 * without interrupts.
 *
 *   LD_PRELOAD=build/sim/libzelt-sim.so build/examples/sequence   (in a build tree)
 */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <time.h>

#include "boards.h"
#include "receiver.h"

#define RAM 0

/* When (event-clock ticks after the trigger) and what. */
static const struct {
  unsigned int timestamp;
  int code;
} table[] = {
    {0, 0x01},
    {EVENT_CLOCK_HZ / 10000, 0x02}, /* 100 us */
    {EVENT_CLOCK_HZ / 1000, 0x7D},  /* 1 ms */
    {EVENT_CLOCK_HZ / 100, 0x03},   /* 10 ms */
};
#define ENTRIES ((int)(sizeof table / sizeof table[0]))

static int load(volatile ZeltEgRegs *pEg) {
  int i;
  for (i = 0; i < ENTRIES; ++i)
    if (EvgSetSeqRamEvent(pEg, RAM, i, table[i].timestamp, table[i].code) < 0) return -1;
  /* Code 0 ends the run, here right after the last event. */
  return EvgSetSeqRamEvent(pEg, RAM, ENTRIES, table[ENTRIES - 1].timestamp, 0);
}

int main(int argc, char **argv) {
  struct boards b;
  const struct timespec poll = {0, 5000000L}; /* 5 ms */
  FIFOEvent got[ENTRIES];
  int i, n = 0, polls;

  switch (boards_args(&b, argc, argv)) {
    case 1:
      printf(
          "Usage: sequence [EVG_NODE EVR_NODE]\n"
          "Plays a table of %d events from sequence RAM %d once and prints what the\n"
          "receiver saved. Default nodes: %s %s, the simulated boards:\n"
          "  LD_PRELOAD=%s %s\n",
          ENTRIES, RAM, BOARDS_EVG_NODE, BOARDS_EVR_NODE, ZELT_SIM_LIBRARY, b.program);
      return 0;
    case -1: fprintf(stderr, "Usage: sequence [EVG_NODE EVR_NODE]\n"); return 2;
  }
  if (boards_open(&b) < 0) return 1;

  EvgEnable(b.eg, 1);
  receiver_start(b.er);
  for (i = 0; i < ENTRIES; ++i) receiver_save(b.er, table[i].code);

  /* Load, then enable for a single run: reset to the first entry, no
   * recycling, trigger select left as it is. */
  if (load(b.eg) < 0) {
    fprintf(stderr, "sequence: the table did not load\n");
    boards_close(&b);
    return 1;
  }
  EvgSeqRamControl(b.eg, RAM, 1, 1, 0, 1, -1);
  EvgSeqRamDump(b.eg, RAM);
  EvgSeqRamStatus(b.eg, RAM);
  EvgSeqRamSWTrig(b.eg, RAM);

  /* Take what the receiver saved, for up to a second. */
  for (polls = 0; n < ENTRIES && polls < 200; ++polls) {
    while (n < ENTRIES && EvrGetFIFOEvent(b.er, &got[n]) == 0) ++n;
    if (n < ENTRIES) nanosleep(&poll, NULL);
  }
  for (i = 0; i < n; ++i) {
    receiver_print(&got[i]);
    printf("  +%llu ticks (table +%u)\n", receiver_ticks(&got[i]) - receiver_ticks(&got[0]),
           table[i].timestamp - table[0].timestamp);
  }
  /* A single run leaves the RAM disabled: no ENA any more. */
  EvgSeqRamStatus(b.eg, RAM);
  printf("%d of %d events received\n", n, ENTRIES);

  boards_close(&b);
  return n == ENTRIES ? 0 : 1;
}
