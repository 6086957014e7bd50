// The receiver's output maps: the signal each FP, universal and TB output
// carries.
#include <cstddef>
#include <cstdio>

#include "erapi.h"
#include "out_map.h"
#include "regs.h"

using namespace zelt;

namespace {

// A count beyond the group's size prints the whole group.
template <std::size_t N>
void dump_out_map(const volatile unsigned short (&maps)[N], int outputs, const char *fmt) {
  // N comes from the array's type, so each group gets its own limit. The cast to int keeps the
  // comparison signed: a count of -1 stays -1 and prints nothing, whereas compared with an
  // unsigned N it would count as huge and print the whole group.
  const int n = outputs < static_cast<int>(N) ? outputs : static_cast<int>(N);
  for (int i = 0; i < n; ++i) std::printf(fmt, i, reg::read16(maps[i]));
}

}  // namespace

// The three setters differ only in the register group they pass; the result of set_out_map is
// returned as it stands.
ZELT_API int EvrSetFPOutMap(volatile ZeltErRegs *pEr, int output, int map) {
  return set_out_map(pEr->FPOutMap, output, map);
}

ZELT_API int EvrSetUnivOutMap(volatile ZeltErRegs *pEr, int output, int map) {
  return set_out_map(pEr->UnivOutMap, output, map);
}

ZELT_API int EvrSetTBOutMap(volatile ZeltErRegs *pEr, int output, int map) {
  return set_out_map(pEr->TBOutMap, output, map);
}

ZELT_API void EvrDumpFPOutMap(volatile ZeltErRegs *pEr, int outputs) {
  dump_out_map(pEr->FPOutMap, outputs, "FPOut[%d] %02x\n");
}

ZELT_API void EvrDumpUnivOutMap(volatile ZeltErRegs *pEr, int outputs) {
  dump_out_map(pEr->UnivOutMap, outputs, "UnivOut[%d] %02x\n");
}

ZELT_API void EvrDumpTBOutMap(volatile ZeltErRegs *pEr, int outputs) {
  dump_out_map(pEr->TBOutMap, outputs, "TBOut[%d] %02x\n");
}
