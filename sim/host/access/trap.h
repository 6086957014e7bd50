// Trap and emulate. A board window has no access rights, so every load or
// store the program makes to it faults; the SIGSEGV handler decodes the
// faulting instruction (host/decode_cache.h; a site already known, which
// another thread may be patching, gives the instruction it saved, see
// host/patch.h), performs that one access on the board (host/emulate.h)
// and resumes after the instruction, then has the instruction's site
// patched so that it calls the board model directly from then on. Faults anywhere else go to the
// application's SIGSEGV action.
#ifndef ZELT_SIM_TRAP_H
#define ZELT_SIM_TRAP_H

namespace zelt::sim::trap {

// Installs the handler once; called when the first window is mapped.
void install();

}  // namespace zelt::sim::trap

#endif
