// Trap and emulate. A board window has no access rights, so every load or
// store the program makes to it faults; the SIGSEGV handler decodes the
// faulting instruction (cached by address), performs that one access on the
// board, sets the destination register and resumes after the instruction.
// An instruction it cannot emulate, or an access outside a window, stops the
// program with a message naming the instruction, the board and the offset.
// Faults anywhere else go to whatever handled SIGSEGV before.
#ifndef ZELT_SIM_TRAP_H
#define ZELT_SIM_TRAP_H

namespace zelt::sim::trap {

// Installs the handler once; called when the first window is mapped.
void install();

}  // namespace zelt::sim::trap

#endif
