/**
 * @file cpp/wakeup.hpp
 * @brief How a waiting zelt::Receiver learns of its interrupt: SIGIO writes to a pipe it polls.
 *
 * EvrIrqAssignHandler() installs one SIGIO handler for the whole process, and the signal does not
 * say which descriptor raised it. So the handler that zelt::Receiver::irq_assign_handler()
 * installs writes a byte into the pipe of every armed receiver (and runs each one's own handler);
 * a receiver waiting in next_event() polls its pipe. The pipes come from a table of slots that
 * lasts as long as the process and are never closed, so the handler never writes into a
 * descriptor that was closed and handed out again.
 */
#ifndef ZELT_CPP_WAKEUP_HPP
#define ZELT_CPP_WAKEUP_HPP

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <utility>

/** @cond internal */
namespace zelt::detail {

struct WakeSlot {
  std::atomic<bool> taken{false};      // owned by a receiver
  std::atomic<bool> listening{false};  // its pipe is there and SIGIO writes to it
  std::atomic<void (*)(int)> handler{nullptr};
  int read_end = -1, write_end = -1;
};

inline constexpr int wake_slots = 64;
inline WakeSlot wake_table[wake_slots];

// The process's SIGIO handler: async-signal-safe (atomics, write, errno kept).
inline void on_sigio(int signum) {
  const int saved = errno;
  for (WakeSlot &s : wake_table) {
    if (!s.listening.load(std::memory_order_acquire)) continue;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(s.write_end, &byte, 1);  // full: a wakeup waits already
    if (void (*h)(int) = s.handler.load()) h(signum);
  }
  errno = saved;
}

// A receiver's slot from irq_assign_handler() to its close.
class Wakeup {
 public:
  Wakeup() = default;
  Wakeup(Wakeup &&o) noexcept : slot_(std::exchange(o.slot_, nullptr)) {}
  Wakeup &operator=(Wakeup &&o) noexcept {
    if (this != &o) {
      release();
      slot_ = std::exchange(o.slot_, nullptr);
    }
    return *this;
  }
  ~Wakeup() { release(); }

  // Takes a slot (once) and sets the handler to run; false when every slot
  // is taken or no pipe could be made: waits then poll the FIFO.
  bool listen(void (*handler)(int)) {
    if (!slot_) {
      for (WakeSlot &s : wake_table) {
        bool expected = false;
        if (s.taken.compare_exchange_strong(expected, true)) {
          slot_ = &s;
          break;
        }
      }
      if (!slot_) return false;
      if (slot_->read_end < 0) {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) < 0) {
          release();
          return false;
        }
        slot_->read_end = fds[0];
        slot_->write_end = fds[1];
      }
      drain();
    }
    slot_->handler.store(handler);
    slot_->listening.store(true, std::memory_order_release);
    return true;
  }
  explicit operator bool() const noexcept { return slot_ != nullptr; }

  // Whether a SIGIO came, by now or within `limit`.
  bool wait(std::chrono::nanoseconds limit) {
    pollfd pfd{slot_->read_end, POLLIN, 0};
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(limit).count();
    if (::poll(&pfd, 1, static_cast<int>(ms)) <= 0) return false;  // EINTR: look again
    drain();
    return true;
  }

 private:
  void drain() {
    char buf[64];
    while (::read(slot_->read_end, buf, sizeof buf) > 0) {
    }
  }
  void release() noexcept {
    if (!slot_) return;
    slot_->listening.store(false, std::memory_order_release);
    slot_->handler.store(nullptr);
    slot_->taken.store(false, std::memory_order_release);
    slot_ = nullptr;
  }

  WakeSlot *slot_ = nullptr;
};

}  // namespace zelt::detail
/** @endcond */

#endif  // ZELT_CPP_WAKEUP_HPP
