/* A client of the stress run on a shared system, built against libzelt.so
 * alone and run with the simulator preloaded. Event n of the run (0, 1, ...)
 * carries code 1 + n % 255, so that a receiver that knows where its stream
 * starts can tell a lost, doubled or reordered event.
 *   stress_client feed N BATCH        opens the generator, prints "ready";
 *                                     then for each line on standard input
 *                                     sends the next BATCH events as software
 *                                     events and prints "sent NEXT" (NEXT the
 *                                     number of the next event); exits once
 *                                     N were sent
 *   stress_client drain NODE FIRST N BATCH poll|irq
 *                                     arms receiver NODE to keep every code in
 *                                     its FIFO (emptied first), prints
 *                                     "ready", then takes events FIRST..N-1
 *                                     from it, by polling or in its SIGIO
 *                                     handler; prints "at NEXT" each time
 *                                     NEXT reaches a multiple of BATCH (FIRST
 *                                     and N are multiples) and exits 0 at N;
 *                                     an event out of turn or a FIFO that
 *                                     overflowed prints what and exits 1
 *   stress_client poll NODE           prints "ready", then reads registers of
 *                                     receiver NODE (none with an effect),
 *                                     closing and opening it again now and
 *                                     then, until SIGTERM; prints "polled" */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "egapi.h"
#include "erapi.h"
#include "erbits.h"

static int code_of(long n) { return 1 + (int)(n % 255); }

static int feed(long n, long batch) {
  volatile ZeltEgRegs *eg;
  char line[16];
  long next = 0;
  if (EvgOpen(&eg, "/dev/zelt-sim/evg0") < 0) return 2;
  EvgEnable(eg, 1);
  EvgSWEventEnable(eg, 1);
  printf("ready\n");
  fflush(stdout);
  while (next < n && fgets(line, sizeof line, stdin)) {
    const long end = next + batch < n ? next + batch : n;
    for (; next < end; ++next) EvgSendSWEvent(eg, code_of(next));
    printf("sent %ld\n", next);
    fflush(stdout);
  }
  return next == n ? 0 : 1;
}

/* The drainer: where its stream stands, and the first fault it saw. */
static volatile ZeltErRegs *er;
static int fd;
static long next_event, last_event;
static volatile sig_atomic_t fault;
static char fault_text[96];

static void take(void) {
  FIFOEvent fe;
  if (fault) return;
  if (EvrGetIrqFlags(er) & EVR_IRQFLAG_FF) {
    snprintf(fault_text, sizeof fault_text, "fifo overflowed at %ld", next_event);
    fault = 1;
    return;
  }
  while (next_event < last_event && EvrGetFIFOEvent(er, &fe) == 0) {
    if ((int)fe.EventCode != code_of(next_event)) {
      snprintf(fault_text, sizeof fault_text, "event %ld: code %u, expected %d", next_event,
               (unsigned)fe.EventCode, code_of(next_event));
      fault = 1;
      return;
    }
    ++next_event;
  }
}

static void on_sigio(int sig) {
  (void)sig;
  take();
  EvrIrqHandled(fd);
}

/* Prints "at" for each multiple of batch that the stream passed since
 * `reported`, itself one. */
static long report(long reported, long batch) {
  for (; reported + batch <= next_event; reported += batch) {
    printf("at %ld\n", reported + batch);
    fflush(stdout);
  }
  return reported;
}

static int drain(long first, long n, long batch, int by_irq) {
  sigset_t sigio, old;
  int code;
  long reported = first;
  next_event = first;
  last_event = n;
  erapiDebug = 0;
  EvrIrqEnable(er, 0);
  EvrEnable(er, 1);
  for (code = 1; code <= 255; ++code) EvrSetFIFOEvent(er, 0, code, 1);
  EvrMapRamEnable(er, 0, 1);
  EvrClearFIFO(er);
  EvrClearIrqFlags(er, (int)EVR_IRQFLAG_FF);
  EvrEnableFIFO(er, 1);
  if (by_irq) {
    /* The handler runs only inside sigsuspend, between the tests. */
    sigemptyset(&sigio);
    sigaddset(&sigio, SIGIO);
    sigprocmask(SIG_BLOCK, &sigio, &old);
    EvrIrqAssignHandler(er, fd, on_sigio);
    EvrIrqEnable(er, (int)(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT | EVR_IRQENABLE_FF));
  }
  printf("ready\n");
  fflush(stdout);
  while (next_event < n && !fault) {
    if (by_irq)
      sigsuspend(&old);
    else
      take();
    reported = report(reported, batch);
  }
  if (fault) printf("%s\n", fault_text);
  EvrClose(fd);
  return fault ? 1 : 0;
}

static volatile sig_atomic_t stop;
static void on_term(int sig) {
  (void)sig;
  stop = 1;
}

static int poll_receiver(const char *node) {
  unsigned n;
  signal(SIGTERM, on_term);
  printf("ready\n");
  fflush(stdout);
  for (n = 1; !stop; ++n) {
    (void)EvrGetEnable(er);
    (void)EvrGetTimestampCounter(er);
    (void)EvrGetIrqFlags(er);
    (void)EvrGetFracDiv(er);
    if (n % 256 == 0) {
      EvrClose(fd);
      if ((fd = EvrOpen(&er, node)) < 0) return 1;
    }
  }
  printf("polled\n");
  return EvrClose(fd) != 0;
}

int main(int argc, char **argv) {
  if (argc == 4 && strcmp(argv[1], "feed") == 0) return feed(atol(argv[2]), atol(argv[3]));
  if (argc < 3 || (fd = EvrOpen(&er, argv[2])) < 0) return 2;
  if (argc == 7 && strcmp(argv[1], "drain") == 0)
    return drain(atol(argv[3]), atol(argv[4]), atol(argv[5]), strcmp(argv[6], "irq") == 0);
  if (argc == 3 && strcmp(argv[1], "poll") == 0) return poll_receiver(argv[2]);
  return 2;
}
