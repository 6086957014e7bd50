// The program's code as the loader mapped it: the executable segments of
// the loaded objects, and the functions the dynamic symbols name.
#ifndef ZELT_SIM_OBJECTS_H
#define ZELT_SIM_OBJECTS_H

#include <cstddef>
#include <cstdint>

namespace zelt::sim::objects {

struct Segment {
  std::uintptr_t base;  // the object's load address
  std::uintptr_t start, end;
  int prot;  // PROT_READ, PROT_EXEC as the object asks for them
};

// The executable segment that holds addr.
bool segment_of(std::uintptr_t addr, Segment &out);
// The start of the function that holds addr, as the dynamic symbols give it
// (0 when none does).
std::uintptr_t function_start(std::uintptr_t addr);

}  // namespace zelt::sim::objects

#endif
