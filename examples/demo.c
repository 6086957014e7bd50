/*
 * zelt-demo: a virtual timing system of one event generator and one event
 * receiver, set up through the library alone. The generator plays a
 * sequence from sequence RAM 0, triggered from software a few times; the
 * receiver pulses FP output 0 and latches the time on 0x7D, saves every
 * event of the sequence in its FIFO, and its interrupts drain the FIFO. The
 * program prints each event as it arrives and, at the end, the receiver's
 * state. Both boards can be driven from one process, or the generator and
 * the receiver each from a process of its own, as a facility's applications
 * do. `zelt-demo --help` explains it; `make demo` runs it on the simulated
 * boards.
 */
#define _POSIX_C_SOURCE 200809L /* nanosleep */

#include <stdio.h>
#include <string.h>
#include <time.h>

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
          "       zelt-demo generator [EVG_NODE]\n"
          "       zelt-demo receiver [EVR_NODE]\n"
          "\n"
          "A virtual timing system: one event generator and one event receiver, set\n"
          "up through the zelt library only. Without a role the program drives both\n"
          "boards; \"generator\" and \"receiver\" drive one each, from processes of\n"
          "their own (start the receiver first: it waits up to 10 s for the first\n"
          "event). On the simulated boards the two processes need a shared system\n"
          "(zelt-sim start).\n"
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

static int set_up_generator(struct boards *b) {
  int i;
  EvgEnable(b->eg, 1);
  for (i = 0; i < EVENTS; ++i)
    if (EvgSetSeqRamEvent(b->eg, RAM, i, sequence[i].timestamp, sequence[i].code) < 0) return -1;
  /* Code 0 ends a run, here at its last event. */
  if (EvgSetSeqRamEvent(b->eg, RAM, EVENTS, sequence[EVENTS - 1].timestamp, 0) < 0) return -1;
  /* Enabled, neither single nor recycled: each trigger plays one run. */
  EvgSeqRamControl(b->eg, RAM, 1, 0, 0, 1, -1);
  printf("\nSequence RAM %d\n", RAM);
  EvgSeqRamDump(b->eg, RAM);
  EvgSeqRamStatus(b->eg, RAM);
  return 0;
}

static int set_up_receiver(struct boards *b) {
  int i;
  if (receiver_start(b->er) < 0 || receiver_pulse_and_latch(b->er, PULSE_CODE) < 0) return -1;
  for (i = 0; i < EVENTS; ++i)
    if (receiver_save(b->er, sequence[i].code) < 0) return -1;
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

/* The events of one run as they arrive, printed: the number received. The
 * first may wait for another process to start the run. */
static int take_run(struct boards *b, int run, int first_wait_ms) {
  unsigned long long start = 0;
  int n = 0;
  while (n < EVENTS) {
    FIFOEvent fe;
    if (receiver_wait(&fe, 1, n == 0 ? first_wait_ms : 2000) != 1) {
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

static void pause_ms(long ms) {
  const struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

/* Triggers one run and waits until the generator has sent its events, as
 * its Evan unit records them: 0, or -1 when they did not all go out. */
static int send_run(struct boards *b) {
  EvanStruct ev;
  int sent = 0, waited;
  EvgSeqRamSWTrig(b->eg, RAM);
  for (waited = 0; sent < EVENTS && waited < 2000; waited += 10) {
    while (sent < EVENTS && EvgEvanGetEvent(b->eg, &ev) == 0) ++sent;
    if (sent < EVENTS) pause_ms(10);
  }
  return sent == EVENTS ? 0 : -1;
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

enum role { BOTH, GENERATOR, RECEIVER };

/* [generator|receiver] and the nodes: what boards_args reads, for one board
 * or both. */
static int demo_args(struct boards *b, enum role *role, int argc, char **argv) {
  *role = BOTH;
  if (argc > 1 && (strcmp(argv[1], "generator") == 0 || strcmp(argv[1], "receiver") == 0)) {
    *role = argv[1][0] == 'g' ? GENERATOR : RECEIVER;
    if (boards_args(b, 1, argv) != 0 || argc > 3) return -1;
    if (argc == 3) *(*role == GENERATOR ? &b->evg_node : &b->evr_node) = argv[2];
    *(*role == GENERATOR ? &b->evr_node : &b->evg_node) = NULL;
    return 0;
  }
  return boards_args(b, argc, argv);
}

static int generate(struct boards *b) {
  int run;
  EvgEvanEnable(b->eg, 1);
  EvgEvanReset(b->eg);
  for (run = 1; run <= RUNS; ++run) {
    if (send_run(b) < 0) {
      fprintf(stderr, "zelt-demo: run %d: the generator did not send every event\n", run);
      return 1;
    }
    printf("Run %d of %d sent\n", run, RUNS);
    fflush(stdout);
  }
  return 0;
}

static int receive(struct boards *b, enum role role) {
  int run, received = 0;
  receiver_arm(b->er, b->evr_fd);
  clear_violation(b);
  if (role == RECEIVER) printf("\nThe receiver is ready.\n");
  fflush(stdout);
  for (run = 1; run <= RUNS; ++run) {
    printf("\nRun %d of %d\n", run, RUNS);
    if (role == BOTH) EvgSeqRamSWTrig(b->eg, RAM);
    received += take_run(b, run, role == RECEIVER && run == 1 ? 10000 : 2000);
  }
  show_receiver(b);
  printf("\n%d of %d events received in %d runs\n", received, RUNS * EVENTS, RUNS);
  return received == RUNS * EVENTS ? 0 : 1;
}

int main(int argc, char **argv) {
  struct boards b;
  enum role role;
  int status;

  /* Each line as it happens, also when another program reads it. */
  setvbuf(stdout, NULL, _IOLBF, 0);
  switch (demo_args(&b, &role, argc, argv)) {
    case 1: usage(stdout, b.program); return 0;
    case -1: usage(stderr, b.program); return 2;
  }
  if (boards_open(&b) < 0) return 1;
  if (role == BOTH) printf("zelt-demo: generator %s, receiver %s\n", b.evg_node, b.evr_node);
  if (role == GENERATOR) printf("zelt-demo: the generator %s\n", b.evg_node);
  if (role == RECEIVER) printf("zelt-demo: the receiver %s\n", b.evr_node);
  if ((role != RECEIVER && set_up_generator(&b) < 0) ||
      (role != GENERATOR && set_up_receiver(&b) < 0)) {
    fprintf(stderr, "zelt-demo: the boards did not take the setup\n");
    boards_close(&b);
    return 1;
  }
  printf("\n");
  status = role == GENERATOR ? generate(&b) : receive(&b, role);
  boards_close(&b);
  return status;
}
