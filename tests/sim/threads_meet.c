/* Threads of a program that meet at the library's code the process has not
 * run yet, built against libzelt.so alone and run with the simulator
 * preloaded:
 *   threads_meet first N own|one     N threads, each on a receiver of its own
 *                                    (evr0 .. evr<N-1>) or all on evr0, call
 *                                    every operation of a table, each
 *                                    operation's first call behind a barrier
 *   threads_meet getters N           N threads, each on a receiver of its own,
 *                                    call the getters of the table once, all
 *                                    behind one barrier
 *   threads_meet fork N              N threads read a board at code the
 *                                    process has not run yet (patching it),
 *                                    while the main thread forks children
 *                                    that unload an object, call operations
 *                                    and exit; a child that does not exit
 *                                    within 5 s is killed
 *   threads_meet stack SIZE          a SIGUSR1 handler on an alternate stack
 *                                    of SIZE bytes runs once alone, then
 *                                    calls two operations at their first
 *                                    calls and again; prints "stack USED
 *                                    frame FRAME": the most bytes of it
 *                                    used, and those of the handler alone
 * Exit status 0 when every call gave what it should. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "erapi.h"

#define MAX_THREADS 64

static pthread_barrier_t barrier;
static volatile ZeltErRegs *receivers[MAX_THREADS];
static volatile int failures;

static void fail(const char *what, int thread) {
  fprintf(stderr, "thread %d: %s\n", thread, what);
  __atomic_add_fetch(&failures, 1, __ATOMIC_RELAXED);
}

static volatile ZeltErRegs *open_receiver(int n) {
  char path[64];
  volatile ZeltErRegs *er = NULL;
  snprintf(path, sizeof path, "/dev/zelt-sim/evr%d", n);
  if (EvrOpen(&er, path) < 0) {
    fprintf(stderr, "open %s: %s\n", path, strerror(errno));
    exit(2);
  }
  return er;
}

/* Operations that touch many of the library's sites; each returns what
 * its getter shows or its own result. */
typedef int (*Operation)(volatile ZeltErRegs *er, int thread);
static int get_enable(volatile ZeltErRegs *er, int t) { return (void)t, EvrGetEnable(er); }
static int get_violation(volatile ZeltErRegs *er, int t) { return (void)t, EvrGetViolation(er, 0); }
static int get_forwarding(volatile ZeltErRegs *er, int t) {
  return (void)t, EvrGetEventForwarding(er);
}
static int get_form_factor(volatile ZeltErRegs *er, int t) { return (void)t, EvrGetFormFactor(er); }
static int get_frac_div(volatile ZeltErRegs *er, int t) { return (void)t, EvrGetFracDiv(er); }
static int get_fifo_state(volatile ZeltErRegs *er, int t) { return (void)t, EvrGetFIFOState(er); }
static int get_fifo_stop(volatile ZeltErRegs *er, int t) {
  return (void)t, EvrGetFIFOStopEvent(er);
}
static int get_timestamp(volatile ZeltErRegs *er, int t) {
  return (void)t, EvrGetTimestampCounter(er) >= 0;
}
static int get_seconds(volatile ZeltErRegs *er, int t) {
  return (void)t, EvrGetSecondsCounter(er) >= 0;
}
static int get_latches(volatile ZeltErRegs *er, int t) {
  return (void)t, EvrGetTimestampLatch(er) + EvrGetSecondsLatch(er);
}
static int get_irq_flags(volatile ZeltErRegs *er, int t) { return (void)t, EvrGetIrqFlags(er); }
static int get_dbuf_status(volatile ZeltErRegs *er, int t) { return (void)t, EvrGetDBufStatus(er); }
static int get_tx_status(volatile ZeltErRegs *er, int t) { return (void)t, EvrGetTxDBufStatus(er); }
static int get_diag(volatile ZeltErRegs *er, int t) { return (int)EvrGetDiagCounter(er, t % 32); }
static int get_fifo_event(volatile ZeltErRegs *er, int t) {
  FIFOEvent fe;
  return (void)t, EvrGetFIFOEvent(er, &fe);
}
static int set_frac_div(volatile ZeltErRegs *er, int t) { return EvrSetFracDiv(er, 0x00C2800 + t); }
static int set_pulse(volatile ZeltErRegs *er, int t) {
  return EvrSetPulseParams(er, t % 16, 1, 100 + t, 10);
}
static int set_map(volatile ZeltErRegs *er, int t) {
  return EvrSetPulseMap(er, 0, 0x10 + t, t % 16, -1, -1);
}
static int set_fifo_event(volatile ZeltErRegs *er, int t) {
  return EvrSetFIFOEvent(er, 0, 0x20 + t, 1);
}
static int set_out_map(volatile ZeltErRegs *er, int t) { return EvrSetFPOutMap(er, t % 4, t); }
static int set_prescaler(volatile ZeltErRegs *er, int t) {
  return EvrSetPrescaler(er, t % 4, 2 + t);
}
static int set_pulse_irq_map(volatile ZeltErRegs *er, int t) {
  return EvrSetPulseIrqMap(er, 1 << (t % 16));
}
static int enable_fifo(volatile ZeltErRegs *er, int t) { return (void)t, EvrEnableFIFO(er, 1); }
static int clear_irq_flags(volatile ZeltErRegs *er, int t) {
  return (void)t, EvrClearIrqFlags(er, 0);
}

static const Operation operations[] = {
    get_enable,     get_violation,     get_forwarding, get_form_factor, get_frac_div,
    get_fifo_state, get_fifo_stop,     get_timestamp,  get_seconds,     get_latches,
    get_irq_flags,  get_dbuf_status,   get_tx_status,  get_diag,        get_fifo_event,
    set_frac_div,   set_pulse,         set_map,        set_fifo_event,  set_out_map,
    set_prescaler,  set_pulse_irq_map, enable_fifo,    clear_irq_flags,
};
#define N_OPERATIONS (sizeof operations / sizeof operations[0])

#define N_GETTERS 15 /* the first operations of the table */

struct Thread {
  int n;
  int own;
  int one_barrier;
};

static void *meet(void *arg) {
  const struct Thread *t = arg;
  volatile ZeltErRegs *er = receivers[t->own ? t->n : 0];
  size_t i;
  if (t->one_barrier) {
    pthread_barrier_wait(&barrier);
    for (i = 0; i < N_GETTERS; ++i) operations[i](er, t->n);
    return NULL;
  }
  for (i = 0; i < N_OPERATIONS; ++i) {
    pthread_barrier_wait(&barrier);
    operations[i](er, t->n);
  }
  /* On a board of its own, what the thread wrote is what it reads. */
  if (t->own && (EvrGetFracDiv(er) != 0x00C2800 + t->n || EvrGetFormFactor(er) != 1))
    fail("reads back another value", t->n);
  return NULL;
}

static int first_calls(int n, int own, int one_barrier) {
  pthread_t threads[MAX_THREADS];
  struct Thread args[MAX_THREADS];
  int i;
  for (i = 0; i < (own ? n : 1); ++i) receivers[i] = open_receiver(i);
  pthread_barrier_init(&barrier, NULL, (unsigned)n);
  for (i = 0; i < n; ++i) {
    args[i].n = i;
    args[i].own = own;
    args[i].one_barrier = one_barrier;
    pthread_create(&threads[i], NULL, meet, &args[i]);
  }
  for (i = 0; i < n; ++i) pthread_join(threads[i], NULL);
  return failures != 0;
}

/* ---- fork while threads patch ---- */

/* Board reads at code the process has not run yet: N_SITES functions of
 * 16 bytes from fresh_sites, each `movl (%rdi), %eax; ret` and padding. */
#define N_SITES 2048
__asm__(
    ".text\n"
    ".p2align 4\n"
    "fresh_sites:\n"
    ".rept 2048\n"
    "movl (%rdi), %eax\n"
    "ret\n"
    ".p2align 4, 0xcc\n"
    ".endr\n");
extern void fresh_sites(void);
typedef unsigned (*Site)(volatile void *mem);

static volatile int forking = 1;
static int patchers;

static void *patch_sites(void *arg) {
  const int n = (int)(intptr_t)arg;
  volatile char *version = (volatile char *)receivers[n] + 0x2C; /* FPGAVersion */
  while (__atomic_load_n(&forking, __ATOMIC_RELAXED)) {
    int i;
    for (i = n - 1; i < N_SITES; i += patchers) {
      const Site site = (Site)((uintptr_t)fresh_sites + 16 * (uintptr_t)i);
      if (site(version) != 0x01000011) fail("a fresh site read", n); /* 0x11000001 as stored */
    }
  }
  return NULL;
}

/* Opened before the threads start: a child cannot open an object while a
 * thread of its parent was loading one when it forked. */
static void *self;

static int child(void) {
  size_t i;
  dlclose(self);
  for (i = 0; i < N_OPERATIONS; ++i) operations[i](receivers[0], 0);
  return EvrGetFracDiv(receivers[0]) == 0x00C2800 ? 0 : 1;
}

/* Waits for the child, at most 5 s: SIGCHLD is blocked and taken with
 * sigtimedwait. */
static int wait_child(pid_t pid) {
  sigset_t chld;
  struct timespec limit = {5, 0};
  int status;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    if (sigtimedwait(&chld, NULL, &limit) < 0 && errno == EAGAIN) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      fprintf(stderr, "a child hung\n");
      return 1;
    }
  }
}

static int fork_while_patching(int n) {
  pthread_t threads[MAX_THREADS];
  sigset_t chld;
  int i, bad = 0;
  patchers = n;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  pthread_sigmask(SIG_BLOCK, &chld, NULL);
  for (i = 0; i <= n; ++i) receivers[i] = open_receiver(i);
  self = dlopen(NULL, RTLD_NOW);
  for (i = 1; i <= n; ++i) pthread_create(&threads[i], NULL, patch_sites, (void *)(intptr_t)i);
  for (i = 0; i < 20 && !bad; ++i) {
    const pid_t parent = getpid(), pid = fork();
    if (pid == 0) {
      /* Gone with its parent, should that abort while the child hangs. */
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      _exit(getppid() == parent ? child() : 1);
    }
    bad = pid < 0 || wait_child(pid) != 0;
  }
  __atomic_store_n(&forking, 0, __ATOMIC_RELAXED);
  for (i = 1; i <= n; ++i) pthread_join(threads[i], NULL);
  return bad || failures != 0;
}

/* ---- a handler on a small alternate stack ---- */

static volatile int handled, operate;

static void on_usr1(int sig) {
  (void)sig;
  handled = !operate || (EvrGetEnable(receivers[0]) == 0 && EvrGetFormFactor(receivers[0]) == 1);
}

/* The most bytes of the stack used so far. */
static size_t used(const unsigned char *stack, size_t size) {
  size_t i;
  for (i = 0; i < size && stack[i] == 0xA5; ++i) continue;
  return size - i;
}

/* The stack with an inaccessible page below it: an overrun kills the
 * program (SIGSEGV) instead of writing over other memory. */
static int stack_use(size_t size) {
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  unsigned char *below =
      mmap(NULL, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  unsigned char *stack = below + page;
  stack_t ss;
  struct sigaction sa;
  size_t frame = 0;
  int round;
  if (below == MAP_FAILED || mprotect(below, page, PROT_NONE) != 0) return 2;
  memset(stack, 0xA5, size);
  ss.ss_sp = stack;
  ss.ss_size = size;
  ss.ss_flags = 0;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_usr1;
  sa.sa_flags = SA_ONSTACK;
  receivers[0] = open_receiver(0);
  if (sigaltstack(&ss, NULL) != 0 || sigaction(SIGUSR1, &sa, NULL) != 0) return 2;
  /* The signal's own frame, then the operations' first calls (trap,
   * patch) and calls again. */
  for (round = 0; round < 3; ++round) {
    operate = round > 0;
    handled = 0;
    raise(SIGUSR1);
    if (!handled) return 1;
    if (round == 0) frame = used(stack, size);
  }
  printf("stack %zu frame %zu\n", used(stack, size), frame);
  return 0;
}

int main(int argc, char **argv) {
  erapiDebug = 0;
  if (argc == 4 && strcmp(argv[1], "first") == 0) {
    const int n = atoi(argv[2]);
    if (n < 1 || n > MAX_THREADS) return 2;
    return first_calls(n, strcmp(argv[3], "own") == 0, 0);
  }
  if (argc == 3 && strcmp(argv[1], "getters") == 0) {
    const int n = atoi(argv[2]);
    if (n < 1 || n > MAX_THREADS) return 2;
    return first_calls(n, 1, 1);
  }
  if (argc == 3 && strcmp(argv[1], "fork") == 0) {
    const int n = atoi(argv[2]);
    if (n < 1 || n >= MAX_THREADS) return 2;
    return fork_while_patching(n);
  }
  if (argc == 3 && strcmp(argv[1], "stack") == 0) return stack_use((size_t)atol(argv[2]));
  fprintf(stderr, "usage: threads_meet first N own|one | getters N | fork N | stack SIZE\n");
  return 2;
}
