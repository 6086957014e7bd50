// A receiver register block in ordinary memory for the operation tests.
#ifndef ZELT_TEST_EVR_BLOCK_H
#define ZELT_TEST_EVR_BLOCK_H

#include <gtest/gtest.h>

#include "erapi.h"
#include "printed.h"
#include "regblock.h"

class EvrBlock : public ::testing::Test {
 protected:
  RegBlock<ZeltErRegs> b;
  volatile ZeltErRegs *er = b.p();
};

#endif
