// The simulator allocates nothing on the way of an access: rescheduling a
// timer a million times (an MXC counter with a trigger map whose prescaler
// is written again and again) leaves the heap as it was, and so do events
// and pulses recorded in a waveform file. Every allocation of the program
// is counted here, through the C library's own allocator.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "egapi.h"
#include "vcd_fixture.h"
#include "zelt_sim.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELT_SANITIZED 1  // the sanitizer owns malloc
#else
#define ZELT_SANITIZED 0
#endif

#if !ZELT_SANITIZED
namespace {
std::atomic<long> allocations{0};
}

extern "C" void *__libc_malloc(std::size_t);
extern "C" void *__libc_calloc(std::size_t, std::size_t);
extern "C" void *__libc_realloc(void *, std::size_t);

extern "C" void *malloc(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void *calloc(std::size_t n, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
#endif

namespace {

namespace sim = zelt::sim;

TEST(SimAllocations, AMillionReschedulesAllocateNothing) {
#if ZELT_SANITIZED
  GTEST_SKIP() << "allocations are the sanitizer's here";
#else
  zelt::sim::reset(1);
  zelt::sim::trace::enable(false);
  volatile ZeltEgRegs *eg = nullptr;
  const int fd = EvgOpen(&eg, zelt::sim::evg_path().c_str());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(EvgSetMxcTrigMap(eg, 0, 0), 0);
  ASSERT_EQ(EvgSetMXCPrescaler(eg, 0, 100), 0);  // the first access of the site, decoded
  const long before = allocations.load();
  for (unsigned i = 0; i < 1000000; ++i) EvgSetMXCPrescaler(eg, 0, 100 + i % 64);
  EXPECT_EQ(allocations.load() - before, 0);
  zelt::sim::advance(1000);  // the counter still fires
  EvgClose(fd);
#endif
}

// The queue of changes fills and is written out many times over.
class SimAllocationsRecorded : public simt::Waveform {};

TEST_F(SimAllocationsRecorded, EventsAndPulsesAllocateNothing) {
#if ZELT_SANITIZED
  GTEST_SKIP() << "allocations are the sanitizer's here";
#else
  sim::trace::enable(false);
  link_up();
  pulse_on(0, 1, 10, 100, 0x7D, 3);
  record();
  EvgSendSWEvent(eg, 0x7D);  // the first accesses of their sites, decoded
  sim::advance(200);
  const long before = allocations.load();
  for (int i = 0; i < 30000; ++i) {
    EvgSendSWEvent(eg, 0x7D);
    sim::advance(200);
  }
  EXPECT_EQ(allocations.load() - before, 0);
  recorded();
#endif
}

}  // namespace
