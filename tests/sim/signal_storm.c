/* A control program's signal handlers under a storm, linked against
 * libzelt.so alone and run with the simulator preloaded:
 *   signal_storm SECONDS
 * Four handlers, each with SA_SIGINFO, call operations on a receiver while
 * the main thread reads the board without pause: SIGALRM from setitimer
 * every 20 us, SIGRTMIN from a POSIX timer every 50 us, SIGRTMIN+1 queued
 * every 100 us by a thread with a sequence number, and SIGIO from the
 * receiver, whose FIFO saves the bursts of software events another thread
 * sends. The other threads block these signals, so all reach the main one.
 * Each handler checks that it runs on the main thread, for its own signal
 * with its own siginfo, under its own mask, and never inside itself; every
 * event sent must be drained, in order, and no interrupt may be lost.
 * Prints what each handler saw; exits 1 on any fault. */
#define _GNU_SOURCE
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "egapi.h"
#include "erapi.h"
#include "erbits.h"

enum { ALRM, TIMER, QUEUED, IO, HANDLERS };

static const char *const names[HANDLERS] = {"SIGALRM (setitimer)", "SIGRTMIN (timer_create)",
                                            "SIGRTMIN+1 (sigqueue)", "SIGIO (receiver)"};

#define TIMER_TAG 0x5A17
#define BURST 8              /* events sent at once, once the last are drained */
#define IN_FLIGHT_QUEUED 4   /* below the simulator's room for held real-time signals */
#define QUEUE_NS 100000L     /* a signal queued every 100 us */
#define STALL_NS 2000000000L /* an event not drained for this long lost its interrupt */

static volatile ZeltEgRegs *eg;
static volatile ZeltErRegs *er;
static int er_fd;

/* Written by the handlers, all on the main thread; read by the others. */
static volatile sig_atomic_t depth[HANDLERS];
static atomic_long runs[HANDLERS], nested[HANDLERS], wrong[HANDLERS], unmasked[HANDLERS],
    elsewhere[HANDLERS];
static pid_t main_thread;
static atomic_long drained, out_of_order, queued_seen;

static timer_t timer;
static long deadline;
static atomic_int stop;
static atomic_long sent;
static atomic_int lost;
static atomic_uint lost_irqflag;
static char stalled[512]; /* what the kernel says of the main thread, if a handler never ran */

static int sig_of(int h) {
  static const int base[HANDLERS] = {SIGALRM, 0, 1, SIGIO};
  return h == TIMER || h == QUEUED ? SIGRTMIN + base[h] : base[h];
}

static int code_of(long n) { return 1 + (int)(n % 0x60); }

static long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000L + t.tv_nsec;
}

/* A handler's first steps: whether it runs inside itself, on the one thread
 * that takes the storm's signals, for its own signal, with that signal (and
 * for SIGALRM, SIGUSR2 of its sa_mask) blocked. */
static void begin(int h, int sig, const siginfo_t *si) {
  sigset_t now;
  if (depth[h]++) atomic_fetch_add(&nested[h], 1);
  if (gettid() != main_thread) atomic_fetch_add(&elsewhere[h], 1);
  atomic_fetch_add(&runs[h], 1);
  if (sig != sig_of(h) || si->si_signo != sig_of(h)) atomic_fetch_add(&wrong[h], 1);
  pthread_sigmask(SIG_BLOCK, NULL, &now);
  if (!sigismember(&now, sig_of(h)) || (h == ALRM && !sigismember(&now, SIGUSR2)))
    atomic_fetch_add(&unmasked[h], 1);
}

static void end(int h) { depth[h]--; }

static void on_alrm(int sig, siginfo_t *si, void *ctx) {
  (void)ctx;
  begin(ALRM, sig, si);
  if (EvrGetEnable(er) == 0) atomic_fetch_add(&wrong[ALRM], 1);
  EvrGetIrqFlags(er);
  end(ALRM);
}

static void on_timer(int sig, siginfo_t *si, void *ctx) {
  (void)ctx;
  begin(TIMER, sig, si);
  if (si->si_code != SI_TIMER || si->si_value.sival_int != TIMER_TAG)
    atomic_fetch_add(&wrong[TIMER], 1);
  EvrGetTimestampCounter(er);
  end(TIMER);
}

static void on_queued(int sig, siginfo_t *si, void *ctx) {
  (void)ctx;
  begin(QUEUED, sig, si);
  if (si->si_code != SI_QUEUE || si->si_pid != getpid() ||
      si->si_value.sival_int != (int)atomic_load(&queued_seen))
    atomic_fetch_add(&wrong[QUEUED], 1);
  atomic_store(&queued_seen, si->si_value.sival_int + 1L);
  EvrGetSecondsCounter(er);
  end(QUEUED);
}

static void on_io(int sig, siginfo_t *si, void *ctx) {
  FIFOEvent fe;
  (void)ctx;
  begin(IO, sig, si);
  while (EvrGetFIFOEvent(er, &fe) == 0) {
    if ((int)fe.EventCode != code_of(atomic_load(&drained))) atomic_fetch_add(&out_of_order, 1);
    atomic_fetch_add(&drained, 1);
  }
  EvrIrqHandled(er_fd);
  end(IO);
}

/* Software events in bursts, each drained before long. */
static void *send_events(void *arg) {
  long last_drained = -1, since = now_ns();
  (void)arg;
  while (!atomic_load(&stop)) {
    const long d = atomic_load(&drained), s = atomic_load(&sent);
    if (d != last_drained) {
      last_drained = d;
      since = now_ns();
    } else if (d < s && now_ns() - since > STALL_NS) {
      atomic_store(&lost_irqflag, (unsigned)EvrGetIrqFlags(er));
      atomic_store(&lost, 1);
      atomic_store(&stop, 1);
      break;
    }
    if (d == s) {
      long n;
      for (n = s; n < s + BURST; ++n) EvgSendSWEvent(eg, code_of(n));
      atomic_store(&sent, n);
    } else {
      sched_yield();
    }
  }
  return NULL;
}

static void set_timers(long alrm_us, long timer_us) {
  struct itimerval it = {{0, alrm_us}, {0, alrm_us}};
  struct itimerspec ts = {{0, timer_us * 1000}, {0, timer_us * 1000}};
  setitimer(ITIMER_REAL, &it, NULL);
  timer_settime(timer, 0, &ts, NULL);
}

/* Whether each handler has run (on a loaded machine the storm goes on
 * until they have, for 10 s more at most). */
static int all_ran(void) {
  int h;
  for (h = 0; h < HANDLERS; ++h)
    if (atomic_load(&runs[h]) == 0) return 0;
  return 1;
}

/* The main thread's pending, shared pending and blocked signals, and the
 * POSIX timer's time left, as they are once a handler has not run in time. */
static void note_stall(void) {
  char path[64], line[128];
  struct itimerspec left;
  size_t at = 0;
  FILE *f;
  snprintf(path, sizeof path, "/proc/self/task/%d/status", (int)main_thread);
  if ((f = fopen(path, "r")) != NULL) {
    while (fgets(line, sizeof line, f) && at < sizeof stalled - sizeof line)
      if (!strncmp(line, "SigPnd", 6) || !strncmp(line, "ShdPnd", 6) || !strncmp(line, "SigBlk", 6))
        at += (size_t)snprintf(stalled + at, sizeof stalled - at, "%s", line);
    fclose(f);
  }
  timer_gettime(timer, &left);
  snprintf(stalled + at, sizeof stalled - at,
           "timer: %ld ns to the next expiry, every %ld ns, %d overruns\n",
           left.it_value.tv_nsec + left.it_value.tv_sec * 1000000000L,
           left.it_interval.tv_nsec + left.it_interval.tv_sec * 1000000000L,
           timer_getoverrun(timer));
}

/* SIGRTMIN+1 with its sequence number, a few queued at a time. This thread
 * also ends the storm: the main thread may have no time left between its
 * handlers to look at the clock. */
static void *queue_signals(void *arg) {
  long n = 0, next = now_ns(), t;
  (void)arg;
  while (!atomic_load(&stop) &&
         ((t = now_ns()) < deadline || (!all_ran() && t < deadline + 10000000000L))) {
    if (t >= next && n - atomic_load(&queued_seen) < IN_FLIGHT_QUEUED) {
      next = t + QUEUE_NS;
      union sigval v;
      v.sival_int = (int)n;
      if (sigqueue(getpid(), sig_of(QUEUED), v) == 0) ++n;
    } else {
      sched_yield();
    }
  }
  if (!all_ran()) note_stall();
  set_timers(0, 0);
  atomic_store(&stop, 1);
  return NULL;
}

static void install(int h, void (*fn)(int, siginfo_t *, void *)) {
  struct sigaction a;
  a.sa_sigaction = fn;
  a.sa_flags = SA_SIGINFO;
  sigemptyset(&a.sa_mask);
  if (h == ALRM) sigaddset(&a.sa_mask, SIGUSR2);
  if (sigaction(sig_of(h), &a, NULL) != 0) {
    perror("sigaction");
    exit(1);
  }
}

static int open_boards(void) {
  int code;
  if (EvgOpen(&eg, "/dev/zelt-sim/evg0") < 0) return -1;
  er_fd = EvrOpen(&er, "/dev/zelt-sim/evr0");
  if (er_fd < 0) return -1;
  erapiDebug = 0;
  EvgEnable(eg, 1);
  EvgSWEventEnable(eg, 1);
  EvrEnable(er, 1);
  for (code = 1; code <= 0x60; ++code) EvrSetFIFOEvent(er, 0, code, 1);
  EvrMapRamEnable(er, 0, 1);
  EvrEnableFIFO(er, 1);
  return 0;
}

int main(int argc, char **argv) {
  const double seconds = argc == 2 ? atof(argv[1]) : 0;
  struct sigevent sev = {0};
  pthread_t sender, queuer;
  sigset_t storm, mine;
  long until;
  int h, failed = 0;
  FIFOEvent fe;

  if (seconds <= 0) {
    fprintf(stderr, "usage: signal_storm SECONDS\n");
    return 2;
  }
  main_thread = gettid();
  if (open_boards() != 0) {
    fprintf(stderr, "signal_storm: the boards do not open (is the simulator preloaded?)\n");
    return 1;
  }
  EvrIrqAssignHandler(er, er_fd, SIG_IGN); /* owner and asynchronous mode, as applications do */
  install(IO, on_io);
  install(ALRM, on_alrm);
  install(TIMER, on_timer);
  install(QUEUED, on_queued);
  EvrIrqEnable(er, (int)(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT));

  sev.sigev_notify = SIGEV_SIGNAL;
  sev.sigev_signo = sig_of(TIMER);
  sev.sigev_value.sival_int = TIMER_TAG;
  if (timer_create(CLOCK_MONOTONIC, &sev, &timer) != 0) {
    perror("timer_create");
    return 1;
  }
  /* The threads start with the storm's signals blocked, so that all reach
   * this one (a fault of their own, a trapped board access, still reaches
   * them). */
  deadline = now_ns() + (long)(seconds * 1e9);
  sigemptyset(&storm);
  for (h = 0; h < HANDLERS; ++h) sigaddset(&storm, sig_of(h));
  pthread_sigmask(SIG_BLOCK, &storm, &mine);
  pthread_create(&sender, NULL, send_events, NULL);
  pthread_create(&queuer, NULL, queue_signals, NULL);
  /* Both timers armed before either fires: trapped, the handlers of the
   * first can take all of this thread's time, so that it would never come
   * back to arm the second. */
  set_timers(20, 50);
  pthread_sigmask(SIG_SETMASK, &mine, NULL);
  while (!atomic_load(&stop)) EvrGetTimestampCounter(er);
  pthread_join(sender, NULL);
  pthread_join(queuer, NULL);

  /* What was sent arrives and is drained, each by its interrupt. */
  until = now_ns() + STALL_NS;
  while (atomic_load(&drained) < atomic_load(&sent) && now_ns() < until) EvrGetTimestampCounter(er);
  for (h = 0; h < HANDLERS; ++h) signal(sig_of(h), SIG_IGN);
  timer_delete(timer);

  for (h = 0; h < HANDLERS; ++h) {
    printf(
        "%-24s %9ld runs, %ld nested, %ld for another signal, %ld unmasked, %ld on another "
        "thread\n",
        names[h], atomic_load(&runs[h]), atomic_load(&nested[h]), atomic_load(&wrong[h]),
        atomic_load(&unmasked[h]), atomic_load(&elsewhere[h]));
    failed |= atomic_load(&runs[h]) == 0 || atomic_load(&nested[h]) || atomic_load(&wrong[h]) ||
              atomic_load(&unmasked[h]) || atomic_load(&elsewhere[h]);
  }
  printf("events: %ld sent, %ld drained, %ld out of order\n", atomic_load(&sent),
         atomic_load(&drained), atomic_load(&out_of_order));
  if (atomic_load(&lost))
    printf("lost interrupt: no event drained for 2 s, IrqFlag 0x%08x\n",
           atomic_load(&lost_irqflag));
  if (stalled[0]) printf("a handler never ran; the main thread:\n%s", stalled);
  failed |= atomic_load(&lost) || atomic_load(&out_of_order) ||
            atomic_load(&drained) != atomic_load(&sent);
  if (EvrGetIrqFlags(er) & EVR_IRQFLAG_EVENT || EvrGetFIFOEvent(er, &fe) == 0) {
    printf("the FIFO still holds events\n");
    failed = 1;
  }
  printf("%s\n", failed ? "FAILED" : "ok");
  return failed;
}
