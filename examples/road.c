/*
 * road: the road of a typical request. The receiver pulses an output and
 * logs the time whenever event code 0x7D arrives; the generator sends 0x7D
 * from software a few times; the receiver's interrupt hands each event to
 * the program, which prints it with the pulse output's state and the
 * latched time.
 *
 *   LD_PRELOAD=build/sim/libzelt-sim.so build/examples/road   (in a build tree)
 *   build/examples/road EVG_NODE EVR_NODE      (real boards)
 */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <time.h>

#include "boards.h"
#include "receiver.h"

#define CODE 0x7D
#define EVENTS 5

int main(int argc, char **argv) {
  struct boards b;
  const struct timespec gap = {0, 100000000L}; /* 100 ms between events */
  int i, received = 0;

  switch (boards_args(&b, argc, argv)) {
    case 1:
      printf(
          "Usage: road [EVG_NODE EVR_NODE]\n"
          "Sends 0x%02x from software %d times and prints each event as the receiver\n"
          "saw it. Default nodes: %s %s, the simulated boards:\n"
          "  LD_PRELOAD=%s %s\n",
          CODE, EVENTS, BOARDS_EVG_NODE, BOARDS_EVR_NODE, ZELT_SIM_LIBRARY, b.program);
      return 0;
    case -1: fprintf(stderr, "Usage: road [EVG_NODE EVR_NODE]\n"); return 2;
  }
  if (boards_open(&b) < 0) return 1;

  /* The generator sends software events. */
  EvgEnable(b.eg, 1);
  EvgSWEventEnable(b.eg, 1);

  /* The receiver pulses, latches and saves 0x7D; its interrupt drains the
   * FIFO. */
  if (receiver_start(b.er) < 0 || receiver_pulse_and_latch(b.er, CODE) < 0 ||
      receiver_save(b.er, CODE) < 0) {
    fprintf(stderr, "road: the receiver did not take its setup\n");
    boards_close(&b);
    return 1;
  }
  receiver_arm(b.er, b.evr_fd);

  for (i = 0; i < EVENTS; ++i) {
    FIFOEvent fe;
    EvgSendSWEvent(b.eg, CODE);
    if (receiver_wait(&fe, 1, 1000) != 1) {
      fprintf(stderr, "road: event %d did not arrive\n", i + 1);
      break;
    }
    ++received;
    receiver_print(&fe);
    printf("\n");
    EvrDumpPulses(b.er, 1); /* the pulse is still high: Output 1 */
    printf("Latch  seconds %u  timestamp %u\n", (unsigned)EvrGetSecondsLatch(b.er),
           (unsigned)EvrGetTimestampLatch(b.er));
    nanosleep(&gap, NULL);
  }
  printf("%d of %d events received\n", received, EVENTS);

  boards_close(&b);
  return received == EVENTS ? 0 : 1;
}
