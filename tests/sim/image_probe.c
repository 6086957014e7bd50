/* An application of the library that looks at the library's code in its
 * own memory. Under LD_PRELOAD=libzelt-sim.so it makes board accesses
 * through the library, each operation twice, then compares every
 * executable segment of libzelt.so in memory with the file, and prints
 * "library image as on disk" or "library image patched". */
#define _GNU_SOURCE
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "egapi.h"
#include "erapi.h"

/* 1 when the library's code in memory is as in its file, 0 when not, -1
 * when the library or its file is not found. */
static int as_on_disk(struct dl_phdr_info *info, size_t size, void *data) {
  int *same = data, i;
  FILE *f;
  (void)size;
  if (!strstr(info->dlpi_name, "libzelt.so")) return 0;
  f = fopen(info->dlpi_name, "rb");
  if (!f) return 1;
  *same = 1;
  for (i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) *ph = &info->dlpi_phdr[i];
    char *file;
    if (ph->p_type != PT_LOAD || !(ph->p_flags & PF_X)) continue;
    file = malloc(ph->p_filesz);
    if (!file || fseek(f, (long)ph->p_offset, SEEK_SET) != 0 ||
        fread(file, 1, ph->p_filesz, f) != ph->p_filesz ||
        memcmp(file, (const void *)(info->dlpi_addr + ph->p_vaddr), ph->p_filesz) != 0)
      *same = 0;
    free(file);
  }
  fclose(f);
  return 1;
}

int main(void) {
  volatile ZeltEgRegs *eg;
  volatile ZeltErRegs *er;
  FIFOEvent fe;
  int round, same = -1;
  if (EvgOpen(&eg, "/dev/zelt-sim/evg0") < 0 || EvrOpen(&er, "/dev/zelt-sim/evr0") < 0) return 1;
  for (round = 0; round < 2; ++round) {
    EvgEnable(eg, 1);
    EvgSWEventEnable(eg, 1);
    EvrEnable(er, 1);
    EvrMapRamEnable(er, 0, 1);
    EvrSetFIFOEvent(er, 0, 0x7D, 1);
    EvrEnableFIFO(er, 1);
    EvgSendSWEvent(eg, 0x7D);
    EvrGetFIFOEvent(er, &fe);
    printf("event %x\n", (unsigned int)fe.EventCode);
  }
  dl_iterate_phdr(as_on_disk, &same);
  printf("library image %s\n", same == 1 ? "as on disk" : same == 0 ? "patched" : "not found");
  return 0;
}
