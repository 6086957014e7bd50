// Runs a built tool as its own process and keeps what it printed and its
// exit status. With the simulator preloaded, its boards stand in for the
// device nodes.
#ifndef ZELT_TESTS_RUN_TOOL_H
#define ZELT_TESTS_RUN_TOOL_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs `tool` with `args`; `env` entries ("NAME=value") are added to this
// process's environment. Standard input comes from `in`; standard output
// goes to the file `to` if given (Result::out stays empty then).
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

  std::vector<std::string> strings{tool};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> envs(env);
  for (char **e = environ; *e; ++e) envs.push_back(*e);
  std::vector<char *> envp;
  for (std::string &s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);

  Result r;
  pid_t pid;
  if (posix_spawn(&pid, tool.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
    int ws;
    waitpid(pid, &ws, 0);
    if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  }
  posix_spawn_file_actions_destroy(&fa);
  if (to.empty()) r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

inline std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tools_test

#endif
