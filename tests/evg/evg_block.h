// A generator register block in memory, with what the operation tests need
// around it: the window's offsets, a record of which words an operation
// changed, and the text it printed.
#ifndef ZELT_TEST_EVG_BLOCK_H
#define ZELT_TEST_EVG_BLOCK_H

#include <gtest/gtest.h>

#include <cstddef>

#include "egapi.h"
#include "printed.h"
#include "regblock.h"

namespace evgt {

constexpr std::size_t CONTROL = 0x0004, ACCONTROL = 0x0010, ACMAP = 0x0014, DBUSMAP = 0x0024,
                      CLOCKCONTROL = 0x0050, EVANCONTROL = 0x0060, EVANCODE = 0x0064,
                      EVANTIMEH = 0x0068, EVANTIMEL = 0x006C, FRACDIV = 0x0080;
constexpr std::size_t seqram_control(int r) { return 0x0070 + 4 * r; }
constexpr std::size_t event_trigger(int n) { return 0x0100 + 4 * n; }
constexpr std::size_t mxc_control(int n) { return 0x0180 + 8 * n; }
constexpr std::size_t mxc_prescaler(int n) { return 0x0184 + 8 * n; }
constexpr std::size_t univout_map(int n) { return 0x0440 + 2 * n; }
constexpr std::size_t univin_map(int n) { return 0x0540 + 4 * n; }
constexpr std::size_t seq_timestamp(int r, int p) { return 0x8000 + (r * 2048 + p) * 8; }
constexpr std::size_t seq_code(int r, int p) { return seq_timestamp(r, p) + 4; }

class EvgBlock : public ::testing::Test {
 protected:
  RegBlock<ZeltEgRegs> b;
  volatile ZeltEgRegs *eg = b.p();
};

using ::Offsets;

}  // namespace evgt

#endif
