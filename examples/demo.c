/*
 * zelt-demo: a virtual timing system of one event generator and one event
 * receiver, set up through the library alone. The generator plays a
 * sequence from sequence RAM 0, triggered from software a few times; the
 * receiver pulses FP output 0 and latches the time on 0x7D, saves every
 * event of the sequence in its FIFO, and its interrupts drain the FIFO. The
 * program prints each event as it arrives and, at the end, the receiver's
 * state. `zelt-demo --help` explains it; `make demo` runs it on the
 * simulated boards.
 */
#include <stdio.h>

#include "boards.h"
#include "receiver.h"

#define RAM 0
#define RUNS 3
#define PULSE_CODE 0x7D

/* One run: event-clock ticks after the trigger, and the code. */
static const struct {
  unsigned int timestamp;
  int code;
} sequence[] = {
    {0, PULSE_CODE},
    {EVENT_CLOCK_HZ / 5, 0x10},           /* 0.2 s */
    {EVENT_CLOCK_HZ * 2 / 5, PULSE_CODE}, /* 0.4 s */
    {EVENT_CLOCK_HZ * 3 / 5, 0x11},       /* 0.6 s */
};
#define EVENTS ((int)(sizeof sequence / sizeof sequence[0]))

static void usage(FILE *out, const char *program) {
  fprintf(out,
          "Usage: zelt-demo [EVG_NODE EVR_NODE]\n"
          "\n"
          "A virtual timing system: one event generator and one event receiver, set\n"
          "up through the zelt library only.\n"
          "\n"
          "The generator plays sequence RAM %d: 0x7d at 0 s, 0x10 at 0.2 s, 0x7d at\n"
          "0.4 s and 0x11 at 0.6 s (at a 125 MHz event clock), triggered from\n"
          "software %d times, each run after the previous one has arrived.\n"
          "The receiver maps 0x7d to pulse generator %d, which drives FP output %d,\n"
          "and latches the time on it; every code of the sequence is saved with its\n"
          "seconds and timestamp in the event FIFO. The receiver's interrupt (SIGIO)\n"
          "drains the FIFO into a buffer and is acknowledged; the main loop prints.\n"
          "\n"
          "Printed: the sequence RAM; the one line the library prints whenever it\n"
          "installs an interrupt handler (sigaction returned 0); the receiver's\n"
          "violation flag, which every board shows until its link locks and which\n"
          "the demo clears once the link is up; each event received with its\n"
          "seconds, timestamp and time into its run, followed by the pulse\n"
          "generator's line (Output 1 while the pulse is high); at the end the\n"
          "latched time, the receiver's status, mapping RAM 0, the pulse generator\n"
          "and the FP output map.\n"
          "\n"
          "EVG_NODE and EVR_NODE are the boards' device nodes, by default\n"
          "%s and %s: the simulated boards, which exist\n"
          "only with the simulator preloaded:\n"
          "  LD_PRELOAD=%s %s\n"
          "or, in zelt's source tree, make demo. Give the nodes of real boards to\n"
          "run it on hardware.\n"
          "\n"
          "Exit status: 0 when every event arrived, 1 otherwise, 2 for a wrong\n"
          "command line.\n",
          RAM, RUNS, RECEIVER_PULSE, RECEIVER_FP_OUT, BOARDS_EVG_NODE, BOARDS_EVR_NODE,
          ZELT_SIM_LIBRARY, program);
}

static int set_up(struct boards *b) {
  int i;
  EvgEnable(b->eg, 1);
  if (receiver_start(b->er) < 0 || receiver_pulse_and_latch(b->er, PULSE_CODE) < 0) return -1;
  for (i = 0; i < EVENTS; ++i) {
    if (receiver_save(b->er, sequence[i].code) < 0) return -1;
    if (EvgSetSeqRamEvent(b->eg, RAM, i, sequence[i].timestamp, sequence[i].code) < 0) return -1;
  }
  /* Code 0 ends a run, here at its last event. */
  if (EvgSetSeqRamEvent(b->eg, RAM, EVENTS, sequence[EVENTS - 1].timestamp, 0) < 0) return -1;
  /* Enabled, neither single nor recycled: each trigger plays one run. */
  EvgSeqRamControl(b->eg, RAM, 1, 0, 0, 1, -1);
  return 0;
}

/* A board shows a violation from power-on until its link locks. The link
 * to the generator is up once the generator is on, so the flag is cleared:
 * the final status then shows only what the runs left. */
static void clear_violation(struct boards *b) {
  if (EvrGetViolation(b->er, 1))
    printf(
        "\nThe receiver shows a violation (VIO), as every board does from power-on\n"
        "until its link locks. The link is up: cleared.\n");
}

/* Plays one run and prints its events as they arrive: the number received. */
static int play(struct boards *b, int run) {
  unsigned long long start = 0;
  int n = 0;
  printf("\nRun %d of %d\n", run, RUNS);
  EvgSeqRamSWTrig(b->eg, RAM);
  while (n < EVENTS) {
    FIFOEvent fe;
    if (receiver_wait(&fe, 1, 2000) != 1) {
      fprintf(stderr, "zelt-demo: run %d: %d of %d events arrived\n", run, n, EVENTS);
      break;
    }
    if (n == 0) start = receiver_ticks(&fe);
    receiver_print(&fe);
    printf("  +%.3f s\n", (double)(receiver_ticks(&fe) - start) / EVENT_CLOCK_HZ);
    EvrDumpPulses(b->er, 1);
    ++n;
  }
  return n;
}

static void show_receiver(struct boards *b) {
  printf("\nLatched at the last 0x%02x: seconds %u  timestamp %u\n", PULSE_CODE,
         (unsigned)EvrGetSecondsLatch(b->er), (unsigned)EvrGetTimestampLatch(b->er));
  printf("\nReceiver status\n");
  EvrDumpStatus(b->er);
  printf("\nMapping RAM 0\n");
  EvrDumpMapRam(b->er, 0);
  printf("\nPulse generators\n");
  EvrDumpPulses(b->er, RECEIVER_PULSE + 1);
  printf("\nFP outputs\n");
  EvrDumpFPOutMap(b->er, RECEIVER_FP_OUT + 1);
}

int main(int argc, char **argv) {
  struct boards b;
  int run, received = 0;

  switch (boards_args(&b, argc, argv)) {
    case 1: usage(stdout, b.program); return 0;
    case -1: usage(stderr, b.program); return 2;
  }
  if (boards_open(&b) < 0) return 1;
  printf("zelt-demo: generator %s, receiver %s\n", b.evg_node, b.evr_node);
  if (set_up(&b) < 0) {
    fprintf(stderr, "zelt-demo: the boards did not take the setup\n");
    boards_close(&b);
    return 1;
  }
  printf("\nSequence RAM %d\n", RAM);
  EvgSeqRamDump(b.eg, RAM);
  EvgSeqRamStatus(b.eg, RAM);
  printf("\n");
  receiver_arm(b.er, b.evr_fd);
  clear_violation(&b);

  for (run = 1; run <= RUNS; ++run) received += play(&b, run);
  show_receiver(&b);
  printf("\n%d of %d events received in %d runs\n", received, RUNS * EVENTS, RUNS);

  boards_close(&b);
  return received == RUNS * EVENTS ? 0 : 1;
}
