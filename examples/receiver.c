#define _POSIX_C_SOURCE 200809L
#include "receiver.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

#include "boards.h"

/* Pulse generator timing in event-clock ticks, prescaler 1: high from the
 * event on, for 100 ms. */
#define PULSE_DELAY 0
#define PULSE_WIDTH (EVENT_CLOCK_HZ / 10)

int receiver_start(volatile ZeltErRegs *pEr) {
  EvrEnable(pEr, 1);
  EvrMapRamEnable(pEr, 0, 1);
  EvrClearFIFO(pEr);
  return EvrEnableFIFO(pEr, 1) == 0 ? 0 : -1;
}

int receiver_save(volatile ZeltErRegs *pEr, int code) { return EvrSetFIFOEvent(pEr, 0, code, 1); }

int receiver_pulse_and_latch(volatile ZeltErRegs *pEr, int code) {
  if (EvrSetLatchEvent(pEr, 0, code, 1) < 0) return -1;
  EvrSetPulseParams(pEr, RECEIVER_PULSE, 1, PULSE_DELAY, PULSE_WIDTH);
  /* polarity normal, no map set or reset, map trigger on, enabled */
  EvrSetPulseProperties(pEr, RECEIVER_PULSE, 0, 0, 0, 1, 1);
  EvrSetPulseMap(pEr, 0, code, RECEIVER_PULSE, -1, -1);
  /* The FP output map code n selects pulse generator n. */
  return EvrSetFPOutMap(pEr, RECEIVER_FP_OUT, RECEIVER_PULSE);
}

/* The log. The handler fills it while the program waits in receiver_wait;
 * the program empties it while SIGIO is held back. */
#define LOG_RECORDS 256
static volatile ZeltErRegs *log_board;
static int log_fd = -1;
static FIFOEvent log_records[LOG_RECORDS];
static volatile sig_atomic_t log_count;

/* Only register accesses and the acknowledge: safe in a signal handler.
 * With the log full, records stay in the board's FIFO; the interrupt comes
 * again after the acknowledge and they are taken then. */
static void drain(int sig) {
  (void)sig;
  while (log_count < LOG_RECORDS && EvrGetFIFOEvent(log_board, &log_records[log_count]) == 0)
    log_count = log_count + 1;
  EvrIrqHandled(log_fd);
}

void receiver_arm(volatile ZeltErRegs *pEr, int fd) {
  sigset_t io;
  sigemptyset(&io);
  sigaddset(&io, SIGIO);
  sigprocmask(SIG_BLOCK, &io, NULL);
  log_board = pEr;
  log_fd = fd;
  /* The master enable, and the FIFO's EVENT flag as a source. */
  EvrIrqEnable(pEr, (int)(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT));
  printf("The library reports how it installed the SIGIO handler:\n");
  EvrIrqAssignHandler(pEr, fd, drain);
}

static long ms_until(const struct timespec *end) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (end->tv_sec - now.tv_sec) * 1000 + (end->tv_nsec - now.tv_nsec) / 1000000;
}

int receiver_wait(FIFOEvent *out, int max, int timeout_ms) {
  struct timespec end;
  sigset_t waiting;
  long left;
  int n;

  clock_gettime(CLOCK_MONOTONIC, &end);
  end.tv_sec += timeout_ms / 1000;
  end.tv_nsec += (timeout_ms % 1000) * 1000000L;
  if (end.tv_nsec >= 1000000000L) {
    end.tv_sec += 1;
    end.tv_nsec -= 1000000000L;
  }
  sigprocmask(SIG_BLOCK, NULL, &waiting);
  sigdelset(&waiting, SIGIO);
  /* pselect lets SIGIO in only while it sleeps: no interrupt is missed
   * between the test of the log and the wait. */
  while (log_count == 0 && (left = ms_until(&end)) > 0) {
    struct timespec slice;
    slice.tv_sec = left / 1000;
    slice.tv_nsec = (left % 1000) * 1000000L;
    pselect(0, NULL, NULL, NULL, &slice, &waiting);
  }
  n = log_count < max ? log_count : max;
  memcpy(out, log_records, (size_t)n * sizeof *out);
  memmove(log_records, log_records + n, (size_t)(log_count - n) * sizeof *out);
  log_count = log_count - n;
  return n;
}

unsigned long long receiver_ticks(const FIFOEvent *fe) {
  return (unsigned long long)fe->TimestampHigh * EVENT_CLOCK_HZ + fe->TimestampLow;
}

void receiver_print(const FIFOEvent *fe) {
  printf("Event 0x%02x  seconds %u  timestamp %u", fe->EventCode, fe->TimestampHigh,
         fe->TimestampLow);
}
