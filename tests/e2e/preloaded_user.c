/* A user's C program, linked against libzelt.so alone and run with the
 * simulator preloaded: a file too short to hold a board's window is refused
 * and keeps its bytes, a file as large as the generator's window opens as a
 * register image, and an event in the receiver's FIFO survives a hex dump of
 * the registers, which shows dashes in place of the FIFO's event word. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "egapi.h"
#include "erapi.h"

#define CODE 0x7D

static int failures;

static void check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "preloaded_user: %s\n", what);
    ++failures;
  }
}

/* A temporary file of n bytes, byte i holding i % 251. */
static void make_file(char *path, size_t n) {
  size_t i;
  int fd;
  strcpy(path, "/tmp/zelt-user-XXXXXX");
  fd = mkstemp(path);
  for (i = 0; i < n; ++i) {
    unsigned char b = (unsigned char)(i % 251);
    if (write(fd, &b, 1) != 1) break;
  }
  close(fd);
}

static int file_unchanged(const char *path, size_t n) {
  FILE *f = fopen(path, "rb");
  size_t i;
  int c, same = f != NULL;
  for (i = 0; same && i < n; ++i) same = fgetc(f) == (int)(i % 251);
  if (f) {
    c = fgetc(f);
    same = same && c == EOF;
    fclose(f);
  }
  return same;
}

static void short_file_refused(void) {
  char path[32];
  volatile ZeltEgRegs *eg = NULL;
  volatile ZeltErRegs *er = NULL;
  make_file(path, 100);
  errno = 0;
  check(EvrOpen(&er, path) == -1 && errno == EINVAL, "a 100-byte file opened as a receiver");
  check(er == MAP_FAILED, "EvrOpen of a short file did not leave MAP_FAILED");
  errno = 0;
  check(EvgOpen(&eg, path) == -1 && errno == EINVAL, "a 100-byte file opened as a generator");
  check(eg == MAP_FAILED, "EvgOpen of a short file did not leave MAP_FAILED");
  check(file_unchanged(path, 100), "the 100-byte file changed");
  unlink(path);
}

static void image_opens(void) {
  char path[32];
  volatile ZeltEgRegs *eg = NULL;
  int fd;
  make_file(path, 65536);
  fd = EvgOpen(&eg, path);
  check(fd >= 0, "a 64 KiB file did not open as a generator");
  if (fd >= 0) {
    check(EvgEnable(eg, 1) != 0, "the image did not take the enable bit");
    check(EvgClose(fd) == 0, "EvgClose of the image failed");
  }
  unlink(path);
}

/* What EvrDumpHex printed, through a temporary file in place of stdout. */
static char *hex_dump(volatile ZeltErRegs *er) {
  static char text[8192];
  FILE *tmp = tmpfile();
  int saved = dup(STDOUT_FILENO);
  size_t n;
  fflush(stdout);
  dup2(fileno(tmp), STDOUT_FILENO);
  EvrDumpHex(er);
  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  rewind(tmp);
  n = fread(text, 1, sizeof text - 1, tmp);
  text[n] = '\0';
  fclose(tmp);
  return text;
}

static void event_survives_hex_dump(void) {
  volatile ZeltEgRegs *eg;
  volatile ZeltErRegs *er;
  FIFOEvent fe;
  const char *row;
  int gfd = EvgOpen(&eg, "/dev/zelt-sim/evg0"), rfd = EvrOpen(&er, "/dev/zelt-sim/evr0");
  check(gfd >= 0 && rfd >= 0, "the simulated boards did not open");
  if (gfd < 0 || rfd < 0) return;
  EvgEnable(eg, 1);
  EvgSWEventEnable(eg, 1);
  EvrEnable(er, 1);
  EvrSetFIFOEvent(er, 0, CODE, 1);
  EvrMapRamEnable(er, 0, 1);
  EvrEnableFIFO(er, 1);
  EvgSendSWEvent(eg, CODE);
  check((EvrGetIrqFlags(er) & EVR_IRQFLAG_EVENT) != 0, "the event did not reach the FIFO");

  row = strstr(hex_dump(er), "00000060: ");
  check(row != NULL && strncmp(row + 10 + 6 * 9, "-------- ", 9) == 0,
        "row 0x0060 does not show -------- in place of FIFOEvent");
  check(EvrGetFIFOEvent(er, &fe) == 0 && fe.EventCode == CODE, "the hex dump took the event");
  EvrClose(rfd);
  EvgClose(gfd);
}

int main(void) {
  short_file_refused();
  image_opens();
  event_survives_hex_dump();
  if (failures) return 1;
  puts("preloaded_user: ok");
  return 0;
}
