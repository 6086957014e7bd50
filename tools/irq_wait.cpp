#include "irq_wait.h"

#include <erapi.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cli.h"

namespace zelt::tools {

void IrqWait::arm() {
  sigemptyset(&waited_);
  for (int s : {SIGIO, SIGINT, SIGTERM, SIGHUP}) sigaddset(&waited_, s);
  sigset_t blocked = waited_;
  sigaddset(&blocked, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &blocked, &old_mask_);
  armed_ = true;
  flags_ = fcntl(fd_, F_GETFL);
  // The first acknowledge arms the descriptor; made here rather than with
  // EvrIrqHandled, which does not report a device without the request.
  if (flags_ < 0 || fcntl(fd_, F_SETOWN, getpid()) < 0 ||
      fcntl(fd_, F_SETFL, flags_ | O_ASYNC) < 0 || ioctl(fd_, EVR_IRQ_HANDLED) < 0)
    throw BoardError(std::string("monitor: the device delivers no interrupts: ") +
                     std::strerror(errno));
}

IrqWait::Wake IrqWait::wait(std::chrono::milliseconds most) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(most);
  const timespec ts{static_cast<time_t>(s.count()),
                    static_cast<long>(std::chrono::nanoseconds(most - s).count())};
  const int sig = sigtimedwait(&waited_, nullptr, &ts);
  if (sig == SIGIO) return Wake::Interrupt;
  // EAGAIN: the time has passed; EINTR: another signal's handler ran.
  return sig < 0 ? Wake::Timeout : Wake::Stop;
}

void IrqWait::acknowledge() const { EvrIrqHandled(fd_); }

void IrqWait::disarm() {
  if (!armed_) return;
  armed_ = false;
  if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_);
  sigset_t io;
  sigemptyset(&io);
  sigaddset(&io, SIGIO);
  const timespec now{0, 0};
  while (sigtimedwait(&io, nullptr, &now) == SIGIO) {
  }
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

}  // namespace zelt::tools
