#include "host/wallclock.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <thread>

#include "host/hosted_system.h"
#include "host/session.h"
#include "host/signals/signals_blocked.h"
#include "host/systems.h"
#include "host/trace.h"
#include "host/vcd/recording.h"

namespace zelt::sim::wallclock {

namespace {

std::atomic<bool> running{false};
std::thread *thread = nullptr;  // never destroyed: the process may exit while it runs

void run() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  int ticks = 0;
  while (running.load()) {
    const timespec period = {0, PERIOD_US * 1000L};
    nanosleep(&period, nullptr);
    ModelSession session;  // catches board time up with the wall clock
    if (++ticks % 100 == 0) {
      tracing::flush();
      if (HostedSystem *sys = current_system()) vcd::flush(*sys);
    }
  }
}

// A forked child has no wall-clock thread: it starts its own.
void restart_in_child() {
  if (!running.load()) return;
  thread = nullptr;  // the parent's, which does not run here
  running = false;
  start();
}

[[maybe_unused]] const int fork_handler = pthread_atfork(nullptr, nullptr, restart_in_child);

}  // namespace

void start() {
  if (running.exchange(true)) return;
  SignalsBlocked blocked;  // from its first instruction: no handler of the program runs on it
  thread = new std::thread(run);
}

void stop() {
  if (!running.exchange(false)) return;
  thread->join();
  delete thread;
  thread = nullptr;
}

}  // namespace zelt::sim::wallclock
