// What an operation printed to standard output.
#ifndef ZELT_TEST_PRINTED_H
#define ZELT_TEST_PRINTED_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

template <class F>
std::string printed(F f) {
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

#endif
