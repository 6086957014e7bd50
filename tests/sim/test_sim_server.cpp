// The shared system's server among clients that misbehave: huge, slow,
// idle and half-closed requests, passed descriptors, bad numbers; and what
// finding the server takes: its folder, its socket's path, a server that
// was killed, one that cannot be reached.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shared_program.h"
#include "zelt_sim.h"

namespace {

using namespace shared_bench;
using Clock = std::chrono::steady_clock;

std::string socket_of(const std::string &name) { return systems_folder() + "/" + name + ".sock"; }

// A connection of our own to the server of `name`, blocking.
int connect_raw(const std::string &name) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = socket_of(name);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// Sends `bytes` with `fds` passed along.
bool send_with_fds(int sock, const std::string &bytes, const std::vector<int> &fds) {
  iovec iov{const_cast<char *>(bytes.data()), bytes.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  std::vector<char> control(CMSG_SPACE(fds.size() * sizeof(int)));
  if (!fds.empty()) {
    msg.msg_control = control.data();
    msg.msg_controllen = control.size();
    cmsghdr *c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
    std::memcpy(CMSG_DATA(c), fds.data(), fds.size() * sizeof(int));
  }
  return sendmsg(sock, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// The whole reply of one raw request; "" when none came within 2 s.
std::string ask_raw(const std::string &name, const std::string &bytes,
                    const std::vector<int> &fds = {}) {
  const int s = connect_raw(name);
  if (s < 0 || !send_with_fds(s, bytes, fds)) {
    if (s >= 0) close(s);
    return "";
  }
  std::string out;
  char buf[4096];
  for (;;) {
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) break;
    const ssize_t n = read(s, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(s);
  return out;
}

int open_descriptors(pid_t pid) {
  int n = 0;
  if (DIR *d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
    while (dirent *e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// The server's descriptors go back to `count` (each connection it held
// closed); what it has after 3 s otherwise.
int settles_at(pid_t pid, int count) {
  const auto until = Clock::now() + std::chrono::seconds(3);
  int n;
  while ((n = open_descriptors(pid)) != count && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return n;
}

std::uint64_t board_time(const std::string &status) {
  const std::size_t at = status.find("board time: ");
  return at == std::string::npos ? 0 : std::stoull(status.substr(at + 12));
}

// Milliseconds that one status takes, from this process.
double status_ms(const std::string &name, std::string *text = nullptr) {
  const auto t0 = Clock::now();
  const std::string s = shared::status(name);
  if (text) *text = s;
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

class Server : public SharedSystem {};

// A 50 MB request line, a client that sends a byte every 100 ms, 64 idle
// connections and requests with descriptors, all at once: every status
// answers within a second, board time keeps up with the wall clock, and
// the server keeps no descriptor once they are gone.
TEST_F(Server, NoClientHoldsTheOthers) {
  const std::string sys = start();
  const pid_t server = server_pid(sys);
  ASSERT_GT(server, 0);
  const int before = open_descriptors(server);
  std::vector<int> idle;
  for (int i = 0; i < 64; ++i) idle.push_back(connect_raw(sys));
  std::atomic<bool> done{false};
  std::thread huge([&] {
    const int s = connect_raw(sys);
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 50 && !done; ++i)
      if (send(s, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) break;
    close(s);
  });
  std::thread slow([&] {
    const int s = connect_raw(sys);
    while (!done && send(s, "s", 1, MSG_NOSIGNAL) == 1)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    close(s);
  });
  const int null = open("/dev/null", O_RDONLY);
  std::string text;
  const std::uint64_t t0 = board_time(shared::status(sys));
  const auto wall0 = Clock::now();
  for (int round = 0; round < 5; ++round) {
    EXPECT_EQ(ask_raw(sys, "status\n", {null, null}), "error: a request carries no descriptors\n");
    EXPECT_LT(status_ms(sys, &text), 1000.0) << "round " << round;
  }
  const double wall_ticks =
      std::chrono::duration<double>(Clock::now() - wall0).count() * zelt::sim::TICKS_PER_SECOND;
  EXPECT_GT(static_cast<double>(board_time(text) - t0), wall_ticks / 4);
  done = true;
  huge.join();
  slow.join();
  for (int s : idle) close(s);
  close(null);
  EXPECT_EQ(settles_at(server, before), before);
}

// Each passed descriptor is closed: a thousand requests with two each
// leave the server with what it had.
TEST_F(Server, PassedDescriptorsAreClosedAndTheRequestRefused) {
  const std::string sys = start();
  const pid_t server = server_pid(sys);
  const int before = open_descriptors(server);
  const int null = open("/dev/null", O_RDONLY);
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(ask_raw(sys, "status\n", {null, null}), "error: a request carries no descriptors\n");
  close(null);
  EXPECT_EQ(settles_at(server, before), before);
}

// A request is one line of digits where a number goes; anything else is
// an error, a line longer than 255 bytes included.
TEST_F(Server, ItsRequestsAreCheckedWhole) {
  shared::Options o;
  o.manual_time = true;
  const std::string sys = start(o);
  EXPECT_EQ(ask_raw(sys, "advance 0\n"), "ok 0 0\n");
  EXPECT_EQ(ask_raw(sys, "advance 18446744073709551615\n"),
            "ok 18446744073709551615 18446744073709551615\n");
  const std::string refused[] = {"advance -1",  "advance abc", "advance ",           "advance +5",
                                 "advance 1 2", "advance 1e3", "advance 0x10",       "advance 1",
                                 "stat",        "status ",     std::string(300, 'a')};
  for (const std::string &r : refused)
    EXPECT_EQ(ask_raw(sys, r + "\n").rfind("error: ", 0), 0u) << r.substr(0, 20);
  // Board time stands at the end: one more tick would pass it.
  EXPECT_EQ(board_time(shared::status(sys)), UINT64_MAX);
}

// A peer that closes its side before its newline is closed, not read again.
TEST_F(Server, APeerGoneBeforeItsNewlineIsClosed) {
  const std::string sys = start();
  const pid_t server = server_pid(sys);
  const int before = open_descriptors(server);
  const int s = connect_raw(sys);
  ASSERT_EQ(write(s, "stat", 4), 4);
  shutdown(s, SHUT_WR);
  char c;
  pollfd p{s, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  EXPECT_EQ(read(s, &c, 1), 0);  // closed without an answer
  close(s);
  EXPECT_LT(status_ms(sys), 1000.0);
  EXPECT_EQ(settles_at(server, before), before);
}

// The longest name is 64 characters; the most receivers 64.
TEST_F(Server, TheLongestNameAndTheMostReceivers) {
  const std::string longest = "n" + std::to_string(getpid()) + std::string(64, 'x');
  const std::string name = longest.substr(0, 64);
  shared::start(name, options(1, false));
  names_.push_back(name);
  EXPECT_TRUE(shared::running(name));
  EXPECT_NE(shared::check_name(name + "x"), "");
  EXPECT_THROW(shared::start(name + "x"), std::runtime_error);
  EXPECT_EQ(shared::check_name(name), "");

  const std::string wide = start(options(64, true));
  EXPECT_EQ(output(wide, {"enabled", "/dev/zelt-sim/evr63"}), "off");
  EXPECT_EQ(output(wide, {"enabled", "/dev/zelt-sim/evr64"}),
            "open /dev/zelt-sim/evr64: No such file or directory");
  EXPECT_THROW(shared::start("more-" + std::to_string(getpid()), options(65, true)),
               std::runtime_error);
}

// The server stops and removes its socket and lock file; after a SIGKILL
// a new server takes the name over (the socket left behind is stale), and
// a program still attached to the killed one is told, once.
TEST_F(Server, AfterItWasKilledANewServerTakesTheNameAndOldClientsAreTold) {
  const std::string sys = start(options(1, true));
  const std::string err = testing::TempDir() + "server-killed-" + std::to_string(getpid());
  Program old(sys, {"outlive", "/dev/zelt-sim/evr0"}, {}, err);
  ASSERT_EQ(old.line(), "ready");
  ASSERT_EQ(kill(server_pid(sys), SIGKILL), 0);
  // Until the old program has noticed, the lock is what tells who runs.
  const auto until = Clock::now() + std::chrono::seconds(3);
  std::string said;
  while (said.empty() && Clock::now() < until) {
    std::ifstream in(err);
    std::getline(in, said, '\0');
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(said.find("zelt-sim: the server of the simulated system '" + sys +
                      "' ended without stopping it"),
            std::string::npos)
      << said;
  struct stat st;
  EXPECT_EQ(stat(socket_of(sys).c_str(), &st), 0);  // left behind
  EXPECT_FALSE(shared::running(sys));
  shared::start(sys, options(1, true));
  EXPECT_TRUE(shared::running(sys));
  EXPECT_EQ(run(sys, {"enable", "/dev/zelt-sim/evr0"}), 0);
  old.say("go");
  const std::string read = old.line();  // its own boards still
  EXPECT_EQ(read.substr(read.size() - 16), "fracdiv 00000005") << read;
  EXPECT_EQ(old.line(), "open ok");
  EXPECT_EQ(old.finish(), 0);
  std::ifstream in(err);
  std::string all;
  std::getline(in, all, '\0');
  EXPECT_EQ(all, said);  // said once
  std::remove(err.c_str());
  shared::stop(sys);
  EXPECT_NE(stat(socket_of(sys).c_str(), &st), 0);
  EXPECT_NE(stat((systems_folder() + "/" + sys + ".lock").c_str(), &st), 0);
}

// A signal that comes while a program attaches does not fail its open.
TEST_F(Server, ASignalDuringAttachIsNoFailure) {
  const std::string sys = start();
  const pid_t server = server_pid(sys);
  ASSERT_EQ(kill(server, SIGSTOP), 0);  // the attach waits, under alarms, until it goes on
  Program p(sys, {"alarmed", "/dev/zelt-sim/evr0"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(kill(server, SIGCONT), 0);
  EXPECT_EQ(p.line(), "opened alarmed");
  EXPECT_EQ(p.finish(), 0);
}

// What a program asked of its own boards, with a shared system: its trace
// is written, and what does not apply is said.
TEST_F(Server, WhatDoesNotApplyToASharedSystemIsSaid) {
  const std::string sys = start();
  const int n = receivers(1);
  const std::string other = n == 3 ? "2" : "3";
  const std::string base = testing::TempDir() + "server-env-" + std::to_string(getpid());
  Program p(sys, {"enable", "/dev/zelt-sim/evr0"},
            {"ZELT_SIM_TRACE=" + base + ".trace", "ZELT_SIM_VCD=" + base + ".vcd",
             "ZELT_SIM_RECEIVERS=" + other},
            base + ".err");
  EXPECT_EQ(p.finish(), 0);
  std::ifstream err(base + ".err"), trace(base + ".trace");
  std::stringstream e, t;
  e << err.rdbuf();
  t << trace.rdbuf();
  EXPECT_NE(e.str().find("zelt-sim: ZELT_SIM_VCD is not recorded: this process uses the shared "
                         "system '" +
                         sys + "'"),
            std::string::npos)
      << e.str();
  EXPECT_NE(e.str().find("zelt-sim: ZELT_SIM_RECEIVERS=" + other +
                         " does not apply: the shared system '" + sys + "' has " +
                         std::to_string(n) + (n == 1 ? " receiver (" : " receivers (")),
            std::string::npos)
      << e.str();
  EXPECT_NE(t.str().find("evr0 W 32 0x0004 0x80000000"), std::string::npos) << t.str();
  for (const char *ext : {".err", ".trace", ".vcd"}) std::remove((base + ext).c_str());
}

// Where the systems live: a folder of this user's alone, a socket path
// that fits. Tried in folders of the test's own ($XDG_RUNTIME_DIR).
class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *was = std::getenv("XDG_RUNTIME_DIR");
    saved_ = was ? was : "";
    had_ = was != nullptr;
    char tmpl[] = "/tmp/zelt-server-XXXXXX";
    base_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    if (had_)
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::system(("rm -rf " + base_).c_str());
  }
  // XDG_RUNTIME_DIR at a folder of `length` characters under the base.
  std::string runtime(std::size_t length) {
    std::string dir = base_ + "/";
    dir.resize(length, 'r');
    mkdir(dir.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    return dir;
  }
  std::string base_, saved_;
  bool had_ = false;
};

TEST_F(Folder, OneOpenToOthersIsRefused) {
  const std::string dir = runtime(base_.size() + 4) + "/zelt-sim";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  try {
    shared::start("open-folder", options(1, false));
    shared::stop("open-folder");
    ADD_FAILURE() << "started in a folder open to others";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find(dir + " is not a folder of this user's alone"),
              std::string::npos)
        << e.what();
  }
  // A program that would use the default system is told, not given boards
  // of its own in silence.
  const std::string err = base_ + "/err";
  Program p("", {"enabled", "/dev/zelt-sim/evr0"}, {}, err);
  EXPECT_EQ(p.line(), "open /dev/zelt-sim/evr0: Permission denied");
  p.finish();
  std::ifstream in(err);
  std::string said;
  std::getline(in, said);
  EXPECT_NE(said.find("is not a folder of this user's alone"), std::string::npos) << said;
}

// sun_path holds 107 characters and the terminating NUL: a socket path of
// 107 works, one of 108 is refused with its reason.
TEST_F(Folder, ASocketPathMustFitTheAddress) {
  const std::string name = "s";
  const std::size_t fixed = std::string("/zelt-sim/" + name + ".sock").size();
  runtime(107 - fixed);
  shared::start(name, options(1, false));
  EXPECT_TRUE(shared::running(name));
  shared::stop(name);
  runtime(108 - fixed);
  try {
    shared::start(name, options(1, false));
    shared::stop(name);
    ADD_FAILURE() << "a socket path of 108 bytes";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("path too long for a socket"), std::string::npos)
        << e.what();
  }
}

// With ZELT_SIM_SYSTEM unset, a program gets boards of its own only when
// no server runs: no socket, or nobody at it. A server that takes the
// request and closes is no success, for a request or an attach.
TEST_F(Folder, BoardsOfItsOwnOnlyWhenNoServerRuns) {
  const std::string dir = runtime(base_.size() + 4) + "/zelt-sim";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  EXPECT_EQ(output("", {"enabled", "/dev/zelt-sim/evr0"}), "off");  // no socket
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = dir + "/default.sock";
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  close(s);  // a socket nobody listens at
  EXPECT_EQ(output("", {"enabled", "/dev/zelt-sim/evr0"}), "off");
  unlink(path.c_str());
  // A server that closes every connection at once.
  s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(s, 16), 0);
  std::atomic<bool> done{false};
  std::thread closer([&] {
    while (!done) {
      pollfd p{s, POLLIN, 0};
      if (poll(&p, 1, 50) == 1) close(accept(s, nullptr, nullptr));
    }
  });
  const std::string err = base_ + "/err";
  Program p("", {"enabled", "/dev/zelt-sim/evr0"}, {}, err);
  EXPECT_EQ(p.line().rfind("open /dev/zelt-sim/evr0: ", 0), 0u);
  EXPECT_NE(p.finish(), 0);
  std::ifstream in(err);
  std::string said;
  std::getline(in, said);
  EXPECT_NE(said.find("the server of the simulated system 'default'"), std::string::npos) << said;
  EXPECT_FALSE(shared::running("default"));
  EXPECT_THROW(shared::stop("default"), std::runtime_error);
  EXPECT_THROW(shared::advance("default", 1), std::runtime_error);
  EXPECT_THROW(shared::status("default"), std::runtime_error);
  done = true;
  closer.join();
  close(s);
}

}  // namespace
