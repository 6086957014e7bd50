#include "host/shared/server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "boards/system.h"
#include "host/driver.h"
#include "host/link/service.h"
#include "host/lock.h"
#include "host/real.h"
#include "host/region.h"
#include "host/shared/paths.h"
#include "host/shared/protocol.h"
#include "host/systems.h"
#include "host/trace.h"
#include "host/vcd/recording.h"
#include "host/wallclock.h"
#include "host/web/view.h"
#include "host/write_all.h"
#include "zelt_sim.h"

namespace zelt::sim::shared {

namespace {

int wake_pipe[2] = {-1, -1};  // SIGINT and SIGTERM stop the server through it

void on_stop_signal(int) { (void)!::write(wake_pipe[1], "x", 1); }

std::uint64_t ms_now() { return wallclock::monotonic_ns() / 1000000; }

struct Client {
  int sock;
  pid_t pid;
};

class Server {
 public:
  Server(const std::string &name, const Options &o) : name_(name), opts_(o) {}
  ~Server();
  bool open(std::string &why);
  void run();

 private:
  void accept_one();
  void answer(int sock, pid_t pid, const std::string &request);
  std::string status();
  void housekeeping();
  void shut_down();

  std::string name_;
  Options opts_;
  std::string folder_, socket_;
  int lock_fd_ = -1, listen_ = -1;
  System *sys_ = nullptr;
  std::vector<Client> clients_;
  bool stopping_ = false;
  web::View web_;
};

bool Server::open(std::string &why) {
  if (!valid_name(name_)) {
    why = "'" + name_.substr(0, NAME_MAX_LEN) +
          "' is no system name (1 to 64 letters, digits, '.', '_' or '-', not \"private\")";
    return false;
  }
  if (opts_.receivers < 0 || opts_.receivers > MAX_RECEIVERS) {
    why = "--receivers must be 0.." + std::to_string(MAX_RECEIVERS);
    return false;
  }
  folder_ = folder(why);
  if (folder_.empty()) return false;
  // One server per name: it holds the lock file for as long as it runs, so
  // a socket left by a server that died is known to be stale.
  lock_fd_ = real::open(lock_path(folder_, name_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0 || flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    why = errno == EWOULDBLOCK ? "the simulated system '" + name_ + "' runs already"
                               : lock_path(folder_, name_) + ": " + std::strerror(errno);
    return false;
  }
  socket_ = socket_path(folder_, name_);
  sockaddr_un addr;
  if (!socket_address(socket_, addr, why)) return false;
  ::unlink(socket_.c_str());
  listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
      listen(listen_, 64) != 0) {
    why = socket_ + ": " + std::strerror(errno);
    return false;
  }
  sys_ = System::create(opts_.receivers, name_.c_str(), true);
  if (!sys_) {
    why = std::string("the system's memory: ") + std::strerror(errno);
    return false;
  }
  // This process drives board time itself; a wall clock thread it may have
  // had for boards of its own is not wanted here.
  wallclock::stop();
  if (!opts_.trace.empty()) {
    SystemTrace &t = sys_->header().trace;
    // Whichever process finds the queue full writes it out: every one to
    // the same file, wherever it runs.
    std::snprintf(t.path, sizeof t.path, "%s", absolute(opts_.trace).c_str());
    const int fd = real::open(t.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      why = opts_.trace + ": " + std::strerror(errno);
      return false;
    }
    real::close(fd);
    t.on = 1;
  }
  if (!opts_.vcd.empty() && !vcd::start(*sys_, opts_.vcd, why)) return false;
  if (!opts_.manual_time && opts_.link_from.empty()) sys_->start_wall_clock();
  replace_system(sys_);
  if (!link::start(*sys_, opts_, why)) return false;
  return web_.start(*sys_, name_, opts_, why);
}

// Before the server says it has stopped, the waveform is whole, the boards
// are gone for every process still attached and no new one can reach the
// system.
void Server::shut_down() {
  link::stop();
  if (sys_ && !sys_->removed()) {
    ModelLock lock;
    vcd::stop(*sys_);
    sys_->header().stopped = 1;
    sys_->header().wall_start_ns = 0;
    tracing::drain(sys_->header().trace);
  }
  if (listen_ >= 0) {
    real::close(listen_);
    listen_ = -1;
    ::unlink(socket_.c_str());
  }
  web_.stop();
}

Server::~Server() {
  shut_down();
  for (const Client &c : clients_) real::close(c.sock);
  if (lock_fd_ >= 0) real::close(lock_fd_);
}

void Server::housekeeping() {
  ModelLock lock;
  tracing::drain(sys_->header().trace);
  vcd::flush(*sys_);
  driver::release_dead(*sys_);
}

std::string Server::status() {
  ModelLock lock;
  driver::release_dead(*sys_);  // what it shows is what is there
  RegionHeader &h = sys_->header();
  char line[256];
  std::string out = "system " + name_ + ": running, " + std::to_string(sys_->receivers()) +
                    " receiver" + (sys_->receivers() == 1 ? "" : "s") + ", " +
                    (sys_->wall_clock() ? "wall-clock time" : "manual time") +
                    (h.trace.on ? ", trace " + std::string(h.trace.path) : "") +
                    (h.vcd.on ? ", waveform " + std::string(h.vcd.path) : "") + "\n";
  std::snprintf(line, sizeof line, "board time: %" PRIu64 " ticks (%.6f s)\n", sys_->now(),
                static_cast<double>(sys_->now()) / TICKS_PER_SECOND);
  out += line;
  out += "boards:\n";
  std::snprintf(line, sizeof line, "  evg0  %sevg0  %" PRIu64 " events sent\n", driver::NODE_DIR,
                sys_->evg().state.sent);
  out += line;
  for (int n = 0; n < sys_->receivers(); ++n) {
    std::snprintf(line, sizeof line, "  evr%d  %sevr%d  %" PRIu64 " events received\n", n,
                  driver::NODE_DIR, n, sys_->evr(n).state.received);
    out += line;
  }
  const std::string descriptors = driver::describe(*sys_);
  out += "clients: " + std::to_string(clients_.size()) + " attached\n";
  for (const Client &c : clients_) out += "  pid " + std::to_string(c.pid) + "\n";
  out += "descriptors:" + std::string(descriptors.empty() ? " none\n" : "\n");
  for (std::size_t start = 0; start < descriptors.size();) {
    const std::size_t end = descriptors.find('\n', start);
    out += "  " + descriptors.substr(start, end - start + 1);
    start = end + 1;
  }
  return out + link::status();
}

void Server::answer(int sock, pid_t pid, const std::string &request) {
  if (request == "attach") {
    if (send_line(sock, "ok", sys_->region().fd())) {
      clients_.push_back({sock, pid});
      return;
    }
  } else if (request == "status") {
    const std::string text = status();
    write_all(sock, text.data(), text.size());
  } else if (request.rfind("advance ", 0) == 0) {
    char *end = nullptr;
    const unsigned long long ticks = std::strtoull(request.c_str() + 8, &end, 10);
    if (*end != '\0' || request.size() == 8) {
      send_line(sock, "error: TICKS must be a number");
    } else if (std::string why; link::follows(why)) {
      send_line(sock, "error: " + why);
    } else if (sys_->wall_clock()) {
      send_line(sock, "error: the system runs with the wall clock; start it with --manual-time");
    } else {
      link::settle();  // what remote receivers sent back has come in
      std::uint64_t now;
      {
        ModelLock lock;
        sys_->clock.run_until(sys_->now() + ticks);
        now = sys_->now();
      }
      link::settle();  // every linked system stands at this time
      send_line(sock, "ok " + std::to_string(now));
    }
  } else if (request == "stop") {
    shut_down();  // the waveform is whole when the stop is answered
    send_line(sock, "ok");
    stopping_ = true;
  } else {
    send_line(sock, "error: unknown request");
  }
  real::close(sock);
}

void Server::accept_one() {
  const int sock = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
  if (sock < 0) return;
  // Only processes of this user: the folder keeps others out, and so does this.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
    real::close(sock);
    return;
  }
  const timeval timeout{1, 0};  // a client that says nothing does not hold the server up
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string request;
  if (!recv_line(sock, request)) {
    real::close(sock);
    return;
  }
  answer(sock, cred.pid, request);
}

void Server::run() {
  std::uint64_t last_chores = ms_now();
  while (!stopping_) {
    std::vector<pollfd> fds = {{listen_, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    for (const Client &c : clients_) fds.push_back({c.sock, POLLIN, 0});
    // With the wall clock, scheduled actions happen within a millisecond
    // while every client waits; manual time moves only when told.
    const int timeout = sys_->wall_clock() ? 1 : 100;
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    if (fds[1].revents) break;
    if (sys_->wall_clock()) ModelLock lock;  // catches up with the wall clock
    if (fds[0].revents & POLLIN) accept_one();
    bool gone = false;
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      char c;
      if (::read(fds[i].fd, &c, 1) > 0) continue;  // clients say nothing once attached
      real::close(fds[i].fd);
      std::erase_if(clients_, [&](const Client &k) { return k.sock == fds[i].fd; });
      gone = true;
    }
    if (gone || ms_now() - last_chores >= 100) {
      housekeeping();
      last_chores = ms_now();
    }
  }
}

}  // namespace

bool serve(const std::string &name, const Options &o, int ready_fd, std::string &why) {
  Server server(name, o);
  const bool ok = server.open(why);
  if (ready_fd >= 0) {
    const std::string word = ok ? "ok\n" : why + "\n";
    write_all(ready_fd, word.data(), word.size());
    real::close(ready_fd);
  }
  if (!ok) return false;
  if (pipe2(wake_pipe, O_CLOEXEC) == 0) {
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
  }
  signal(SIGPIPE, SIG_IGN);
  server.run();
  return true;
}

bool start_server(const std::string &name, const Options &o, std::string &why) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    why = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    why = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    // Detached from the terminal and the caller's process group, in a
    // grandchild that init adopts.
    real::close(ready[0]);
    setsid();
    if (fork() != 0) _exit(0);
    const int null = real::open("/dev/null", O_RDWR, 0);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    std::string ignored;
    _exit(serve(name, o, ready[1], ignored) ? 0 : 1);
  }
  real::close(ready[1]);
  waitpid(child, nullptr, 0);
  const std::string reply = recv_all(ready[0]);
  real::close(ready[0]);
  if (reply == "ok\n") return true;
  why = reply.empty() ? "the system's server did not start" : reply.substr(0, reply.size() - 1);
  return false;
}

}  // namespace zelt::sim::shared
