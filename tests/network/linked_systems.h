// Shared systems linked over loopback, each server a child process of the
// test (so that it can be killed), and the boards of one system at a time
// attached to the test process through the library.
#ifndef ZELT_TEST_LINKED_SYSTEMS_H
#define ZELT_TEST_LINKED_SYSTEMS_H

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "zelt_sim.h"

namespace linked {

namespace shared = zelt::sim::shared;

// A loopback port that nothing listens on now.
inline int free_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

class Systems {
 public:
  ~Systems() {
    for (auto &[name, pid] : servers_) {
      try {
        shared::stop(name);
      } catch (const std::exception &) {
      }
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // A system of this test (its name made unique), its server in a child.
  std::string start(const std::string &tag, const shared::Options &o) {
    const std::string name = "net-" + std::to_string(getpid()) + "-" + tag;
    const pid_t pid = fork();
    if (pid == 0) {
      try {
        shared::run(name, o);
      } catch (const std::exception &) {
        _exit(1);
      }
      _exit(0);
    }
    servers_[name] = pid;
    for (int i = 0; i < 1000 && !shared::running(name); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!shared::running(name)) throw std::runtime_error(name + " did not start");
    return name;
  }

  void kill9(const std::string &name) {
    kill(servers_.at(name), SIGKILL);
    waitpid(servers_.at(name), nullptr, 0);
    servers_.erase(name);
  }

  void stop(const std::string &name) {
    shared::stop(name);
    waitpid(servers_.at(name), nullptr, 0);
    servers_.erase(name);
  }

  // Waits (for the network, not for board time) until status shows `text`.
  static bool wait_for(const std::string &name, const std::string &text) {
    for (int i = 0; i < 1000; ++i) {
      if (shared::status(name).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The port a system serves its link on (it was given port 0).
  static std::string served_port(const std::string &name) {
    const std::string s = shared::status(name);
    const std::size_t at = s.find("serving tcp://127.0.0.1:");
    if (at == std::string::npos) throw std::runtime_error(name + " serves no link");
    return std::to_string(std::stoi(s.substr(at + 24)));
  }

 private:
  std::map<std::string, pid_t> servers_;
};

inline shared::Options serving(int receivers, const std::string &port = "0") {
  shared::Options o;
  o.receivers = receivers;
  o.manual_time = true;
  o.link_serve = "127.0.0.1:" + port;
  return o;
}

inline shared::Options from(const std::string &port, int receivers, std::uint64_t delay) {
  shared::Options o;
  o.receivers = receivers;
  o.link_from = "127.0.0.1:" + port;
  o.link_delay = delay;
  return o;
}

}  // namespace linked

#endif
