// The board driver stand-in. It serves the device nodes /dev/zelt-sim/evg<N>
// and /dev/zelt-sim/evr<N> through interposed open, openat, mmap, munmap,
// close, ioctl and fcntl (and their 64-bit and fortified aliases); every
// other path and descriptor passes through to the C library untouched.
#ifndef ZELT_SIM_DRIVER_H
#define ZELT_SIM_DRIVER_H

namespace zelt::sim {

class System;

namespace driver {

constexpr const char *NODE_DIR = "/dev/zelt-sim/";

// Sends SIGIO (through queue_sigio) for every receiver descriptor that is in
// asynchronous mode, has an owner and is armed while its board requests an
// interrupt; sending disarms the descriptor until EVR_IRQ_HANDLED.
void deliver_interrupts(System &sys);

// EVR_IRQ_HANDLED requests received on a board descriptor; -1 if fd is none.
int acks(int fd);

}  // namespace driver
}  // namespace zelt::sim

#endif
