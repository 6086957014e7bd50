#include "host/shared/watch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "host/hosted_system.h"
#include "host/real.h"

namespace zelt::sim::shared {

namespace {

HostedSystem *watched = nullptr;
int link_fd = -1;
int wake[2] = {-1, -1};
pthread_t thread;
bool running = false;
std::atomic<bool> gone{false};     // the server of the system watched went
std::atomic<bool> waiting{false};  // the thread has begun to wait

void *run(void *) {
  pollfd fds[2] = {{link_fd, POLLIN | POLLRDHUP, 0}, {wake[0], POLLIN, 0}};
  waiting = true;
  for (;;) {
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return nullptr;
    char c;
    if (fds[0].revents & POLLIN && ::read(link_fd, &c, 1) > 0) continue;  // servers say nothing
    break;
  }
  gone = true;
  if (!watched->removed()) {
    const std::string name = watched->header().name;
    const std::string text =
        "zelt-sim: the server of the simulated system '" + name +
        "' ended without stopping it: this process keeps its boards, shared only with the "
        "programs attached before; a system started again as '" +
        name + "' is another one, which this process does not see (start the program again)\n";
    (void)!::write(STDERR_FILENO, text.data(), text.size());
  }
  return nullptr;
}

void start() {
  if (pipe2(wake, O_CLOEXEC) != 0) return;
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);  // the thread starts with every signal blocked
  waiting = false;
  running = pthread_create(&thread, nullptr, run, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!running) {
    real::close(wake[0]);
    real::close(wake[1]);
    return;
  }
  // Until it waits, the new thread may hold a lock of the allocator (its
  // own start takes some): a fork meanwhile (a server started next, say)
  // would give the child that lock for good.
  while (!waiting) sched_yield();
}

// A forked child has no watching thread, and starts none: a child of a
// process with threads may make no thread before it runs another program
// (a lock of the allocator, say, may be held for good). Its parent says it.
[[maybe_unused]] const int fork_handler = pthread_atfork(nullptr, nullptr, [] {
  if (!running) return;
  real::close(wake[0]);
  real::close(wake[1]);
  running = false;
});

// Stops the thread, whichever system it watches.
void stop() {
  if (running) {
    (void)!::write(wake[1], "x", 1);
    pthread_join(thread, nullptr);
    real::close(wake[0]);
    real::close(wake[1]);
    running = false;
  }
  watched = nullptr;
  link_fd = -1;
}

// The thread is joined at the latest when the process exits (it may have
// ended already, when the server went).
struct JoinAtExit {
  ~JoinAtExit() { stop(); }
} join_at_exit;

}  // namespace

void watch(HostedSystem &s, int link) {
  stop();
  gone = false;
  watched = &s;
  link_fd = link;
  start();
}

void unwatch(const HostedSystem *s) {
  if (s && s == watched) stop();
}

bool server_gone(const HostedSystem &s) { return &s == watched && gone; }

}  // namespace zelt::sim::shared
