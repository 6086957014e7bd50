/* The simulator's C interface, included from C99. */
#include "zelt_sim_c.h"

zelt_sim_access c99_access;
struct zelt_sim_delay_state c99_module;

unsigned long long c99_second(void) {
  return (unsigned long long)ZELT_SIM_TICKS_PER_SECOND + zelt_sim_now();
}
