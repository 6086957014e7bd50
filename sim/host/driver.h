// The board driver stand-in. It serves the device nodes /dev/zelt-sim/evg<N>
// and /dev/zelt-sim/evr<N> through interposed open, openat, mmap, munmap,
// close, ioctl and fcntl (and their 64-bit and fortified aliases); every
// other path and descriptor passes through to the C library untouched. The
// driver's state of every open node is in the system's memory
// (host/descriptors.h), so interrupts reach the owners other processes set.
#ifndef ZELT_SIM_DRIVER_H
#define ZELT_SIM_DRIVER_H

#include <string>

namespace zelt::sim {

class HostedSystem;

namespace driver {

constexpr const char *NODE_DIR = "/dev/zelt-sim/";

// These run with the model lock held.

// Sends SIGIO (through session::queue_sigio) for every receiver descriptor that is in
// asynchronous mode, has an owner and is armed while its board requests an
// interrupt; sending disarms the descriptor until EVR_IRQ_HANDLED.
void deliver_interrupts(HostedSystem &sys);

// EVR_IRQ_HANDLED requests received on a board descriptor of this process;
// -1 if fd is none.
int acks(int fd);

// Frees the descriptors of processes that are gone, and whatever they armed.
void release_dead(HostedSystem &sys);

// This process's descriptors belonged to a system it has left.
void forget();

// "pid 1234: 3 evr0, 4 evg0" for each process with descriptors open.
std::string describe(HostedSystem &sys);

// For tests: runs f(arg) with the model lock held, as a thread inside the
// board model holds it.
__attribute__((visibility("default"))) void with_model_lock(void (*f)(void *), void *arg);

}  // namespace driver
}  // namespace zelt::sim

#endif
