/*
 * The receiver of the examples, as the road of a request sets it up: events
 * mapped in mapping RAM 0, saved with their time in the event FIFO, and one
 * code that also fires pulse generator 0 onto FP output 0 and latches the
 * time. Interrupts drain the FIFO: the SIGIO handler moves records into a
 * log and acknowledges; the program takes them from the log outside the
 * handler, where it may print.
 */
#ifndef ZELT_EXAMPLES_RECEIVER_H
#define ZELT_EXAMPLES_RECEIVER_H

#include "erapi.h"

#define RECEIVER_PULSE 0  /* pulse generator fired by the pulse code */
#define RECEIVER_FP_OUT 0 /* FP output that carries it */

/* Receiver on, mapping RAM 0 selected and on, FIFO emptied and running.
 * Returns 0, or -1 if the FIFO did not start. */
int receiver_start(volatile ZeltErRegs *pEr);

/* Code (1..255) saved in the FIFO with its seconds and timestamp. */
int receiver_save(volatile ZeltErRegs *pEr, int code);

/* Code (1..255) fires pulse generator 0 (no delay, 100 ms wide at the
 * simulated event clock), routed to FP output 0, and latches the time. */
int receiver_pulse_and_latch(volatile ZeltErRegs *pEr, int code);

/* Interrupts on for FIFO events, handled by the log's SIGIO handler on
 * descriptor fd; prints the line the library always prints then, with a
 * word on what it is. From here on SIGIO is held back except while
 * receiver_wait waits, so the program and the handler never use the board
 * at the same time. */
void receiver_arm(volatile ZeltErRegs *pEr, int fd);

/* Waits up to timeout_ms for records, then takes up to max of them, oldest
 * first, into out. Returns how many it took (0 on timeout). */
int receiver_wait(FIFOEvent *out, int max, int timeout_ms);

/* A record's time in event-clock ticks: the seconds counter counts seconds
 * and the timestamp counter ticks within the second (divider 0). */
unsigned long long receiver_ticks(const FIFOEvent *fe);

/* "Event 0x7d  seconds 1  timestamp 250", without a line end. */
void receiver_print(const FIFOEvent *fe);

#endif
