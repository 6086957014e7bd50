// A receiver register block in ordinary memory, with stdout capture for the
// printing operations and a snapshot to prove that a call touched nothing.
#ifndef ZELT_TEST_EVR_BLOCK_H
#define ZELT_TEST_EVR_BLOCK_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "erapi.h"
#include "printed.h"
#include "regblock.h"

class EvrBlock : public ::testing::Test {
 protected:
  RegBlock<ZeltErRegs> b;
  volatile ZeltErRegs *er = b.p();

  std::vector<unsigned char> snapshot() { return {b.bytes(), b.bytes() + sizeof(ZeltErRegs)}; }

  // Fills the block with a pattern so that stray writes show.
  void scribble() {
    for (std::size_t i = 0; i < sizeof(ZeltErRegs); ++i)
      b.bytes()[i] = static_cast<unsigned char>(i * 13 + 5);
  }
};

#endif
