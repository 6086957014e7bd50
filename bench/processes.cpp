#include "processes.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <vector>

namespace zelt::bench {
namespace {

using Clock = std::chrono::steady_clock;

// One child's report: what it counted, or why it failed. One write each,
// so that the reports of several children never interleave.
struct Report {
  std::uint64_t items;
  char error[120];
};
static_assert(sizeof(Report) <= PIPE_BUF);

// Up to n bytes; fewer once every writer has closed the pipe.
std::size_t read_full(int fd, void *to, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = read(fd, static_cast<char *>(to) + got, n - got);
    if (r > 0)
      got += static_cast<std::size_t>(r);
    else if (r == 0 || errno != EINTR)
      break;
  }
  return got;
}

void write_once(int fd, const void *from, std::size_t n) {
  while (write(fd, from, n) < 0 && errno == EINTR) {
  }
}

// A child that failed before its window still waits for it, so that the
// others start together; then it reports and leaves.
[[noreturn]] void run_child(int k, const Work &work, Window &window, int report_fd) {
  Report r{};
  try {
    r.items = work(k, window);
  } catch (const std::exception &e) {
    std::snprintf(r.error, sizeof r.error, "process %d: %s", k, e.what());
  } catch (...) {
    std::snprintf(r.error, sizeof r.error, "process %d failed", k);
  }
  if (!window.begun()) window.begin();
  write_once(report_fd, &r, sizeof r);
  _exit(0);
}

// Why a child that reported nothing ended, or "" when it ended well.
std::string ending(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return std::string("waitpid: ") + std::strerror(errno);
  if (WIFSIGNALED(status))
    return "a process was killed by " + std::string(strsignal(WTERMSIG(status)));
  if (WEXITSTATUS(status) != 0)
    return "a process exited with " + std::to_string(WEXITSTATUS(status));
  return "";
}

}  // namespace

void Window::begin() {
  begun_ = true;
  const char c = 'r';
  write_once(ready_, &c, 1);
  // Closed once said, so that a process that dies before it says so ends
  // the parent's wait for all of them.
  close(ready_);
  ready_ = -1;
  char g;  // the parent closes the pipe: the end of file opens the window for all at once
  while (read(go_, &g, 1) < 0 && errno == EINTR) {
  }
}

Tally run_in_processes(int n, double seconds, const Work &work) {
  Tally t;
  const std::size_t bytes = sizeof(SharedCounter) * static_cast<std::size_t>(n + 1);
  void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return {0, 0, std::string("mmap: ") + std::strerror(errno)};
  SharedCounter *lines = new (memory) SharedCounter[n + 1];
  int ready[2], go[2], report[2];
  if (pipe2(ready, O_CLOEXEC) || pipe2(go, O_CLOEXEC) || pipe2(report, O_CLOEXEC)) {
    munmap(memory, bytes);
    return {0, 0, std::string("pipe: ") + std::strerror(errno)};
  }

  std::vector<pid_t> pids;
  for (int k = 0; k < n; ++k) {
    const pid_t pid = fork();
    if (pid < 0) {
      t.error = std::string("fork: ") + std::strerror(errno);
      break;
    }
    if (pid == 0) {
      close(ready[0]);
      close(go[1]);
      close(report[0]);
      Window window(ready[1], go[0], lines);
      run_child(k, work, window, report[1]);
    }
    pids.push_back(pid);
  }
  close(ready[1]);
  close(go[0]);
  close(report[1]);

  // Every child set up (or gone), then the window: open for all at once,
  // closed by the flag they all watch.
  std::vector<char> ready_bytes(pids.size());
  read_full(ready[0], ready_bytes.data(), ready_bytes.size());
  if (!t.error.empty()) lines[0].value.store(1);
  const auto start = Clock::now();
  close(go[1]);
  if (t.error.empty()) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  lines[0].value.store(1);
  t.seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<Report> reports(pids.size());
  const std::size_t reported =
      read_full(report[0], reports.data(), reports.size() * sizeof(Report)) / sizeof(Report);
  for (std::size_t i = 0; i < reported; ++i) {
    t.items += reports[i].items;
    if (reports[i].error[0] && t.error.empty()) t.error = reports[i].error;
  }
  for (const pid_t pid : pids) {
    const std::string why = ending(pid);
    if (!why.empty() && t.error.empty()) t.error = why;
  }
  if (reported < pids.size() && t.error.empty()) t.error = "a process ended without its count";
  close(ready[0]);
  close(report[0]);
  munmap(memory, bytes);
  return t;
}

}  // namespace zelt::bench
