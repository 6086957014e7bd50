// Programs of a shared-system bench: shared_client with the simulator
// preloaded, each a process of its own, on a system each test starts.
#ifndef ZELT_TESTS_SIM_SHARED_PROGRAM_H
#define ZELT_TESTS_SIM_SHARED_PROGRAM_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zelt_sim.h"

extern char **environ;

namespace shared_bench {

namespace shared = zelt::sim::shared;

// A program of the bench: shared_client with the simulator preloaded, on
// the system `system`, its standard input and output on pipes.
class Program {
 public:
  // system "" leaves ZELT_SIM_SYSTEM unset; `extra` adds to the
  // environment; standard error goes to the file `err` if given.
  Program(const std::string &system, const std::vector<std::string> &args,
          const std::vector<std::string> &extra = {}, const std::string &err = "") {
    std::vector<std::string> env = {std::string("LD_PRELOAD=") + ZELT_SIM_LIB};
    if (!system.empty()) env.push_back("ZELT_SIM_SYSTEM=" + system);
    env.insert(env.end(), extra.begin(), extra.end());
    for (char **e = environ; *e; ++e)
      if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "ZELT_SIM_", 9) != 0)
        env.push_back(*e);
    std::vector<std::string> argv = {SHARED_CLIENT};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> a, e;
    for (auto &s : argv) a.push_back(s.data());
    for (auto &s : env) e.push_back(s.data());
    a.push_back(nullptr);
    e.push_back(nullptr);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    if (!err.empty())
      posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, err.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, SHARED_CLIENT, &fa, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~Program() {
    if (pid_ > 0) finish();
    if (to_) std::fclose(to_);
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

 private:
  pid_t pid_ = -1;
  FILE *to_ = nullptr;
  FILE *from_ = nullptr;
};

// A system of its own for each test, stopped at its end.
class SharedSystem : public ::testing::Test {
 protected:
  std::string start(shared::Options o = {}) {
    static int n = 0;
    const std::string name = "test-" + std::to_string(getpid()) + "-" + std::to_string(++n);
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

shared::Options options(int receivers, bool manual_time) {
  shared::Options o;
  o.receivers = receivers;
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
