// Programs of a shared-system bench: shared_client with the simulator
// preloaded, each a process of its own, on a system each test starts.
#ifndef ZELT_TESTS_SIM_SHARED_PROGRAM_H
#define ZELT_TESTS_SIM_SHARED_PROGRAM_H

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zelt_sim.h"

extern char **environ;

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
#endif

namespace shared_bench {

namespace shared = zelt::sim::shared;

// Under ThreadSanitizer a program's signal handlers run with every signal
// blocked: a handler that reaches a board, whose accesses trap, ends it.
#if defined(__SANITIZE_THREAD__)
constexpr bool kHandlersReachBoards = false;
#else
constexpr bool kHandlersReachBoards = true;
#endif

// What the bench's programs preload: the simulator. Under ThreadSanitizer
// its runtime goes first: it calls mmap and sigaction while it starts, which
// the simulator interposes with code that may run only once it has started.
inline std::string preload() {
  std::string libs = ZELT_SIM_LIB;
#if defined(__SANITIZE_THREAD__)
  Dl_info runtime;
  if (dladdr(reinterpret_cast<void *>(&__tsan_acquire), &runtime) && runtime.dli_fname)
    libs = std::string(runtime.dli_fname) + " " + libs;
#endif
  return libs;
}

// Which program of the bench a Program runs.
struct Client {
  const char *path;
};

// A program of the bench: shared_client (or another client) with the
// simulator preloaded, on the system `system`, its standard input and
// output on pipes.
class Program {
 public:
  // system "" leaves ZELT_SIM_SYSTEM unset; `extra` adds to the
  // environment, which holds none of this process's ZELT_SIM_ variables but
  // ZELT_SIM_PATCH; standard error goes to the file `err` if given.
  Program(const std::string &system, const std::vector<std::string> &args,
          const std::vector<std::string> &extra = {}, const std::string &err = "")
      : Program(Client{SHARED_CLIENT}, system, args, extra, err) {}
  Program(Client client, const std::string &system, const std::vector<std::string> &args,
          const std::vector<std::string> &extra = {}, const std::string &err = "") {
    std::vector<std::string> env = {"LD_PRELOAD=" + preload()};
    if (!system.empty()) env.push_back("ZELT_SIM_SYSTEM=" + system);
    env.insert(env.end(), extra.begin(), extra.end());
    for (char **e = environ; *e; ++e)
      if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 &&
          (std::strncmp(*e, "ZELT_SIM_", 9) != 0 || std::strncmp(*e, "ZELT_SIM_PATCH=", 15) == 0))
        env.push_back(*e);
    std::vector<std::string> argv = {client.path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> a, e;
    for (auto &s : argv) a.push_back(s.data());
    for (auto &s : env) e.push_back(s.data());
    a.push_back(nullptr);
    e.push_back(nullptr);
    // Close-on-exec: no other program of the bench holds this one's pipes.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    if (!err.empty())
      posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, err.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, client.path, &fa, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~Program() {
    if (to_) std::fclose(to_);
    if (pid_ > 0) finish();
    if (from_) std::fclose(from_);
  }

  pid_t pid() const { return pid_; }
  std::string line() {
    char buf[256];
    if (!from_ || !std::fgets(buf, sizeof buf, from_)) return "";
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void say(const std::string &s) {
    std::fputs((s + "\n").c_str(), to_);
    std::fflush(to_);
  }
  // The exit status (-1 for a signal).
  int finish() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void kill_now() { ::kill(pid_, SIGKILL); }
  void terminate() { ::kill(pid_, SIGTERM); }

 private:
  pid_t pid_ = -1;
  FILE *to_ = nullptr;
  FILE *from_ = nullptr;
};

// How many receivers a test's systems have: what it asks for, or more when
// ZELT_TEST_RECEIVERS says so (CTest runs the shared system's tests again
// with 8 and with 64).
inline int receivers(int asked) {
  const char *env = std::getenv("ZELT_TEST_RECEIVERS");
  const int n = env ? std::atoi(env) : 0;
  return n > asked ? n : asked;
}

// A system of its own for each test, stopped at its end.
class SharedSystem : public ::testing::Test {
 protected:
  std::string start(shared::Options o = {}) {
    o.receivers = receivers(o.receivers);
    static int n = 0;
    // The pid alone may be an earlier test's, whose server has not gone yet:
    // process ids come round again within a run of the suite.
    static const std::string mine =
        std::to_string(getpid()) + "-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    const std::string name = "test-" + mine + "-" + std::to_string(++n);
    shared::start(name, o);
    names_.push_back(name);
    return name;
  }
  void TearDown() override {
    for (const std::string &n : names_)
      if (shared::running(n)) shared::stop(n);
  }

  std::vector<std::string> names_;
};

inline shared::Options options(int asked, bool manual_time) {
  shared::Options o;
  o.receivers = receivers(asked);
  o.manual_time = manual_time;
  return o;
}

inline int run(const std::string &system, const std::vector<std::string> &args) {
  return Program(system, args).finish();
}

// Where this user's shared systems keep their sockets.
inline std::string systems_folder() {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && runtime[0] == '/' ? std::string(runtime) + "/zelt-sim"
                                      : "/tmp/zelt-sim-" + std::to_string(geteuid());
}

inline std::string output(const std::string &system, const std::vector<std::string> &args) {
  Program p(system, args);
  const std::string s = p.line();
  p.finish();
  return s;
}

// The pid of the server of system `name`, as its status says (-1 for none).
inline pid_t server_pid(const std::string &name) {
  const std::string s = shared::status(name);
  const std::size_t at = s.find("server: pid ");
  return at == std::string::npos ? -1 : std::stoi(s.substr(at + 12));
}

}  // namespace shared_bench

#endif
