// Waiting for a receiver's interrupt as its driver delivers it: SIGIO to the
// descriptor's owner while the descriptor is asynchronous and armed, armed
// again by each acknowledge. The signal is kept blocked and taken
// synchronously, so the events are read in the program, never in a handler.
#ifndef ZELT_TOOLS_IRQ_WAIT_H
#define ZELT_TOOLS_IRQ_WAIT_H

#include <signal.h>

#include <chrono>

namespace zelt::tools {

class IrqWait {
 public:
  enum class Wake { Interrupt, Stop, Timeout };

  explicit IrqWait(int fd) : fd_(fd) {}
  // Blocks SIGIO and the signals that stop the wait (SIGINT, SIGTERM,
  // SIGHUP; SIGPIPE too, so that a closed pipe is seen as a failed write),
  // makes this process the descriptor's owner and the descriptor
  // asynchronous, and arms it. Throws BoardError when the driver refuses.
  void arm();
  // The next interrupt, a stopping signal, or `most` passed.
  Wake wait(std::chrono::milliseconds most);
  // Arms the descriptor for the next interrupt.
  void acknowledge() const;
  // Takes the descriptor out of asynchronous mode, drops an interrupt
  // still pending, and unblocks the signals (a stopping signal still
  // pending then has its usual effect).
  void disarm();

 private:
  int fd_;
  bool armed_ = false;
  int flags_ = 0;  // the descriptor's flags before
  sigset_t waited_, old_mask_;
};

}  // namespace zelt::tools

#endif
