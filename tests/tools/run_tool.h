// Runs a built tool as its own process and keeps what it printed and its
// exit status. With the simulator preloaded, its boards stand in for the
// device nodes.
#ifndef ZELT_TESTS_RUN_TOOL_H
#define ZELT_TESTS_RUN_TOOL_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace tools_test {

struct Result {
  int status = -1;  // exit status, or -1 if the tool did not exit normally
  std::string out, err;
};

// A file in a fresh temporary directory, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/zelt-tools-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf " + dir_).c_str()); }
  std::string file(const std::string &name, const std::string &content) const {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// This process's environment with `env` applied: "NAME=value" sets NAME,
// a bare "NAME" removes it.
inline std::vector<std::string> environment(const std::vector<std::string> &env) {
  auto name = [](const std::string &e) { return e.substr(0, e.find('=')); };
  std::vector<std::string> out;
  for (const std::string &e : env)
    if (e.find('=') != std::string::npos) out.push_back(e);
  for (char **e = environ; *e; ++e) {
    bool changed = false;
    for (const std::string &c : env) changed = changed || name(c) == name(*e);
    if (!changed) out.push_back(*e);
  }
  return out;
}

// Starts `tool` with `args` and the environment `env` (as environment()),
// with the file actions `fa`; the pid, or -1.
inline pid_t spawn(const std::string &tool, const std::vector<std::string> &args,
                   const std::vector<std::string> &env, const posix_spawn_file_actions_t &fa) {
  std::vector<std::string> strings{tool};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> envs = environment(env);
  std::vector<char *> envp;
  for (std::string &s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t pid;
  return posix_spawn(&pid, tool.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

// The exit status of pid, or -1 if it did not exit normally.
inline int exit_status(pid_t pid) {
  int ws;
  if (pid < 0 || waitpid(pid, &ws, 0) != pid) return -1;
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

// Runs `tool` with `args`; `env` changes this process's environment (as
// environment()). Standard input comes from `in`; standard output goes to
// the file `to` if given (Result::out stays empty then).
inline Result run(const std::string &tool, const std::vector<std::string> &args,
                  const std::vector<std::string> &env = {}, const std::string &in = "/dev/null",
                  const std::string &to = "") {
  TempDir tmp;
  std::string out = to.empty() ? tmp.path("out") : to, err = tmp.path("err");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Result r;
  r.status = exit_status(spawn(tool, args, env, fa));
  posix_spawn_file_actions_destroy(&fa);
  if (to.empty()) r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// A tool running in the background, its standard output and error on
// pipes that the test reads as the tool writes them.
class Running {
 public:
  Running(const std::string &tool, const std::vector<std::string> &args,
          const std::vector<std::string> &env = {}) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&fa, fd);
    pid_ = spawn(tool, args, env, fa);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    close(err[1]);
    out_ = fdopen(out[0], "r");
    err_ = fdopen(err[0], "r");
  }
  ~Running() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      finish();
    }
    if (out_) std::fclose(out_);
    if (err_) std::fclose(err_);
  }
  pid_t pid() const { return pid_; }
  // The next line of standard output or error, without its newline; ""
  // once the tool has closed it (the tools print no empty lines).
  std::string out_line() { return line(out_); }
  std::string err_line() { return line(err_); }
  // Lines of standard error up to and including the first that holds
  // `text` (all of them if none does).
  std::string err_until(const std::string &text) {
    std::string seen;
    for (std::string l; !(l = err_line()).empty();) {
      seen += l + "\n";
      if (l.find(text) != std::string::npos) break;
    }
    return seen;
  }
  // Waits for the exit: everything left on both pipes and the status.
  Result finish() {
    Result r;
    r.out = rest(out_);
    r.err = rest(err_);
    r.status = exit_status(pid_);
    pid_ = -1;
    return r;
  }

 private:
  static std::string line(FILE *f) {
    char buf[4096];
    if (!f || !std::fgets(buf, sizeof buf, f)) return "";
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  static std::string rest(FILE *f) {
    std::string s;
    char buf[4096];
    for (std::size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    return s;
  }
  pid_t pid_ = -1;
  FILE *out_ = nullptr, *err_ = nullptr;
};

inline std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tools_test

#endif
