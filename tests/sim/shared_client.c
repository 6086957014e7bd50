/* A program of a bench that shares one simulated system with others, built
 * against libzelt.so alone and run with the simulator preloaded:
 *   shared_client enable NODE             switches receiver NODE on
 *   shared_client enabled NODE            prints on or off
 *   shared_client receive NODE N          arms receiver NODE for code 0x7d in
 *                                         its FIFO, prints "ready", takes the
 *                                         events in its SIGIO handler until N
 *                                         arrived (or 10 s passed), prints
 *                                         "received COUNT"
 *   shared_client send N                  sends 0x7d N times from the generator
 *   shared_client hammer NODE             prints "ready", then reads and writes
 *                                         receiver NODE until it is killed
 *   shared_client timestamp NODE          prints the timestamp counter
 *   shared_client outlive NODE            opens NODE, prints "ready", waits for
 *                                         a line on standard input, writes 5 to
 *                                         FracDiv, then prints IrqFlag and
 *                                         FracDiv as read and what a new open
 *                                         does
 *   shared_client alarmed NODE            opens NODE under a SIGALRM every
 *                                         millisecond (its handler without
 *                                         SA_RESTART), prints "opened" (or
 *                                         why not) and whether an alarm came */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include "egapi.h"
#include "erapi.h"

#define CODE 0x7D

static volatile ZeltErRegs *er;
static int fd;
static volatile sig_atomic_t received;

static void drain(int sig) {
  FIFOEvent fe;
  (void)sig;
  while (EvrGetFIFOEvent(er, &fe) == 0)
    if (fe.EventCode == CODE) ++received;
  EvrIrqHandled(fd);
}

static int open_receiver(const char *node) {
  fd = EvrOpen(&er, node);
  if (fd < 0) printf("open %s: %s\n", node, strerror(errno));
  return fd;
}

static volatile sig_atomic_t timed_out;
static void on_alarm(int sig) {
  (void)sig;
  timed_out = 1;
}

static int receive(int expected) {
  sigset_t held, old;
  erapiDebug = 0;
  EvrEnable(er, 1);
  EvrSetFIFOEvent(er, 0, CODE, 1);
  EvrMapRamEnable(er, 0, 1);
  EvrEnableFIFO(er, 1);
  EvrIrqEnable(er, (int)(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT));
  /* The handler runs only inside sigsuspend, so no event arrives between
   * the test of the count and the wait. */
  sigemptyset(&held);
  sigaddset(&held, SIGIO);
  sigaddset(&held, SIGALRM);
  sigprocmask(SIG_BLOCK, &held, &old);
  signal(SIGALRM, on_alarm);
  EvrIrqAssignHandler(er, fd, drain);
  printf("ready\n");
  fflush(stdout);
  alarm(10);
  while (received < expected && !timed_out) sigsuspend(&old);
  printf("received %d\n", (int)received);
  EvrClose(fd);
  return received == expected ? 0 : 1;
}

static int send(int n) {
  volatile ZeltEgRegs *eg;
  int g = EvgOpen(&eg, "/dev/zelt-sim/evg0"), i;
  if (g < 0) {
    printf("open evg0: %s\n", strerror(errno));
    return 1;
  }
  EvgEnable(eg, 1);
  EvgSWEventEnable(eg, 1);
  for (i = 0; i < n; ++i) EvgSendSWEvent(eg, CODE);
  EvgClose(g);
  return 0;
}

static void hammer(void) {
  unsigned n = 0;
  printf("ready\n");
  fflush(stdout);
  for (;;) EvrSetFracDiv(er, (int)(n++ & 0xFFFF));
}

static int outlive(const char *node) {
  char line[16];
  volatile ZeltErRegs *again;
  int second;
  printf("ready\n");
  fflush(stdout);
  if (!fgets(line, sizeof line, stdin)) return 1;
  EvrSetFracDiv(er, 5);
  printf("flags %08x fracdiv %08x\n", (unsigned)EvrGetIrqFlags(er), (unsigned)EvrGetFracDiv(er));
  second = EvrOpen(&again, node);
  printf("open %s\n", second < 0 ? strerror(errno) : "ok");
  return 0;
}

static volatile sig_atomic_t alarms;
static void count_alarm(int sig) {
  (void)sig;
  ++alarms;
}

static int alarmed(const char *node) {
  struct sigaction sa;
  struct itimerval every = {{0, 1000}, {0, 1000}}, off = {{0, 0}, {0, 0}};
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = count_alarm;
  sigaction(SIGALRM, &sa, NULL);
  setitimer(ITIMER_REAL, &every, NULL);
  fd = EvrOpen(&er, node);
  setitimer(ITIMER_REAL, &off, NULL);
  printf("%s%s %s\n", fd < 0 ? "open " : "opened", fd < 0 ? strerror(errno) : "",
         alarms > 0 ? "alarmed" : "quiet");
  return fd < 0;
}

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "send") == 0) return send(atoi(argv[2]));
  if (argc == 3 && strcmp(argv[1], "alarmed") == 0) return alarmed(argv[2]);
  if (argc < 3 || open_receiver(argv[2]) < 0) return 2;
  if (strcmp(argv[1], "enable") == 0) return EvrEnable(er, 1) ? 0 : 1;
  if (strcmp(argv[1], "enabled") == 0) return printf("%s\n", EvrGetEnable(er) ? "on" : "off") < 0;
  if (strcmp(argv[1], "timestamp") == 0)
    return printf("%u\n", (unsigned)EvrGetTimestampCounter(er)) < 0;
  if (strcmp(argv[1], "receive") == 0 && argc == 4) return receive(atoi(argv[3]));
  if (strcmp(argv[1], "hammer") == 0) hammer();
  if (strcmp(argv[1], "outlive") == 0) return outlive(argv[2]);
  return 2;
}
