#include "host/shared/server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "host/driver.h"
#include "host/hosted_system.h"
#include "host/link/service.h"
#include "host/real.h"
#include "host/region.h"
#include "host/session.h"
#include "host/shared/advance.h"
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

constexpr std::uint64_t kRequestMs = 2000;  // a request line is whole within this time
constexpr std::uint64_t kReplyMs = 5000;    // and its reply taken within this one
constexpr std::size_t kWaitingMax = 256;    // connections yet to say their request

// One connection and where it stands: saying its request, attached (until
// it closes), waiting for its advance to be done, or taking its reply.
struct Connection {
  enum Phase { REQUEST, ATTACHED, ADVANCING, REPLY, CLOSED };
  int sock;
  pid_t pid;
  Phase phase = REQUEST;
  std::uint64_t deadline_ms;
  std::string in, out;
  // An advance: queued in turn; from, to once it runs.
  std::uint64_t turn = 0, ticks = 0, from = 0, to = 0;
  bool running = false;
};

class Server {
 public:
  Server(const std::string &name, const Options &o) : name_(name), opts_(o) {}
  ~Server();
  bool open(std::string &why);
  void run();

 private:
  std::size_t waiting() const;  // connections yet to say their request
  void accept_all();
  void read_request(Connection &c);
  void answer(Connection &c, const std::string &request);
  void reply(Connection &c, const std::string &text);
  void write_reply(Connection &c);
  void close(Connection &c);
  void take_advance(Connection &c, const std::string &number);
  Connection *next_advance();
  void step_advance(Connection &c);
  void end_advances(const std::string &why);
  std::string status();
  void housekeeping();
  void shut_down();

  std::string name_;
  Options opts_;
  std::string folder_, socket_, lock_;
  int lock_fd_ = -1, listen_ = -1;
  HostedSystem *sys_ = nullptr;
  std::vector<Connection> conns_;
  std::uint64_t turns_ = 0;
  std::uint64_t accept_again_ms_ = 0;  // after running out of descriptors
  bool locked_ = false, stopping_ = false, gone_ = false;
  bool turn_free_ = true;  // the advance waiting got its turn, or none waits
  web::View web_;
};

bool Server::open(std::string &why) {
  if (const std::string bad = name_problem(name_); !bad.empty()) {
    why = bad;
    return false;
  }
  if (opts_.receivers < 0 || opts_.receivers > MAX_RECEIVERS) {
    why = "--receivers must be 0.." + std::to_string(MAX_RECEIVERS);
    return false;
  }
  folder_ = folder(why);
  if (folder_.empty()) return false;
  socket_ = socket_path(folder_, name_);
  sockaddr_un addr;
  if (!socket_address(socket_, addr, why)) return false;
  // One server per name: it holds the lock file for as long as it runs, so
  // a socket left by a server that died is known to be stale. A server that
  // stops removes its lock file: the one locked must be the one still there.
  lock_ = lock_path(folder_, name_);
  for (;;) {
    lock_fd_ = real::open(lock_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd_ < 0 || flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      why = errno == EWOULDBLOCK ? "the simulated system '" + name_ + "' runs already"
                                 : lock_ + ": " + std::strerror(errno);
      return false;
    }
    struct stat held, there;
    if (fstat(lock_fd_, &held) == 0 && stat(lock_.c_str(), &there) == 0 &&
        held.st_ino == there.st_ino && held.st_dev == there.st_dev) {
      locked_ = true;
      break;
    }
    real::close(lock_fd_);
  }
  ::unlink(socket_.c_str());
  listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
      listen(listen_, 64) != 0) {
    why = socket_ + ": " + std::strerror(errno);
    return false;
  }
  sys_ = HostedSystem::create(opts_.receivers, name_.c_str(), true);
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
// are gone for every process still attached, no new one can reach the
// system and its socket and lock file are gone.
void Server::shut_down() {
  link::stop();
  if (sys_ && !sys_->removed()) {
    ModelSession session;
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
  if (locked_) ::unlink(lock_.c_str());  // still held: no other server has it
  locked_ = false;
}

Server::~Server() {
  shut_down();
  end_advances("the system was stopped");
  for (Connection &c : conns_) close(c);
  if (lock_fd_ >= 0) real::close(lock_fd_);
}

void Server::housekeeping() {
  ModelSession session;
  tracing::drain(sys_->header().trace);
  vcd::flush(*sys_);
  driver::release_dead(*sys_);
}

std::string plural(std::uint64_t n, const char *what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string Server::status() {
  ModelSession session;
  driver::release_dead(*sys_);  // what it shows is what is there
  RegionHeader &h = sys_->header();
  char line[256];
  std::string out = "system " + name_ + ": running, " + plural(sys_->receivers(), "receiver") +
                    ", " +
                    (!opts_.link_from.empty() ? "time from the link to " + opts_.link_from
                     : sys_->wall_clock()     ? "wall-clock time"
                                              : "manual time") +
                    (h.trace.on ? ", trace " + std::string(h.trace.path) : "") +
                    (h.vcd.on ? ", waveform " + std::string(h.vcd.path) : "") + "\n";
  out += "server: pid " + std::to_string(getpid()) + "\n";
  std::snprintf(line, sizeof line, "board time: %" PRIu64 " ticks (%.6f s)\n", sys_->now(),
                static_cast<double>(sys_->now()) / TICKS_PER_SECOND);
  out += line;
  for (const Connection &c : conns_)
    if (c.phase == Connection::ADVANCING)
      out += "advance: " + plural(c.ticks, "tick") + " for pid " + std::to_string(c.pid) +
             (c.running ? ", " + std::to_string(sys_->now() - c.from) + " done" : ", waiting") +
             "\n";
  out += advances_listed(*sys_);
  out += "boards:\n";
  out += "  evg0  " + std::string(driver::NODE_DIR) + "evg0  " +
         plural(sys_->evg().state.sent, "event") + " sent\n";
  for (int n = 0; n < sys_->receivers(); ++n)
    out += "  evr" + std::to_string(n) + "  " + driver::NODE_DIR + "evr" + std::to_string(n) +
           "  " + plural(sys_->evr(n).state.received, "event") + " received\n";
  const std::string descriptors = driver::describe(*sys_);
  std::string attached;
  std::size_t clients = 0;
  for (const Connection &c : conns_)
    if (c.phase == Connection::ATTACHED) {
      ++clients;
      attached += "  pid " + std::to_string(c.pid) + "\n";
    }
  out += "clients: " + std::to_string(clients) + " attached\n" + attached;
  out += "descriptors:" + std::string(descriptors.empty() ? " none\n" : "\n");
  for (std::size_t start = 0; start < descriptors.size();) {
    const std::size_t end = descriptors.find('\n', start);
    out += "  " + descriptors.substr(start, end - start + 1);
    start = end + 1;
  }
  return out + link::status();
}

void Server::close(Connection &c) {
  if (c.phase == Connection::CLOSED) return;
  if (c.phase == Connection::ATTACHED) gone_ = true;
  real::close(c.sock);
  c.phase = Connection::CLOSED;
}

void Server::reply(Connection &c, const std::string &text) {
  c.out = text;
  c.phase = Connection::REPLY;
  c.deadline_ms = wallclock::monotonic_ms() + kReplyMs;
  write_reply(c);
}

void Server::write_reply(Connection &c) {
  while (!c.out.empty()) {
    const ssize_t n = send(c.sock, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the rest when it has room
    if (n <= 0) break;
    c.out.erase(0, static_cast<std::size_t>(n));
  }
  close(c);
}

std::size_t Server::waiting() const {
  std::size_t n = 0;
  for (const Connection &c : conns_) n += c.phase == Connection::REQUEST;
  return n;
}

void Server::accept_all() {
  for (std::size_t waiting = this->waiting(); waiting < kWaitingMax;) {
    const int sock = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (sock < 0) {
      if (errno == EMFILE || errno == ENFILE) accept_again_ms_ = wallclock::monotonic_ms() + 100;
      return;
    }
    // Only processes of this user: the folder keeps others out, and so does this.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
      real::close(sock);
      continue;
    }
    Connection c;
    c.sock = sock;
    c.pid = cred.pid;
    c.deadline_ms = wallclock::monotonic_ms() + kRequestMs;
    conns_.push_back(std::move(c));
    ++waiting;
  }
}

// What has come of a request so far; answered once its line is whole.
void Server::read_request(Connection &c) {
  char buf[REQUEST_MAX];
  int passed = 0;
  const ssize_t n = recv_closing_fds(c.sock, buf, sizeof buf, &passed);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (passed > 0) return reply(c, "error: a request carries no descriptors\n");
  if (n <= 0) return close(c);  // gone before its newline
  c.in.append(buf, static_cast<std::size_t>(n));
  const std::size_t end = c.in.find('\n');
  if (end == std::string::npos) {
    if (c.in.size() >= REQUEST_MAX)
      reply(c, "error: a request is one line of at most " + std::to_string(REQUEST_MAX - 1) +
                   " bytes\n");
    return;
  }
  answer(c, c.in.substr(0, end));
}

void Server::answer(Connection &c, const std::string &request) {
  if (request == "attach") {
    if (send_line(c.sock, "ok", sys_->region().fd())) {
      c.phase = Connection::ATTACHED;
      c.in.clear();
    } else {
      close(c);
    }
  } else if (request == "status") {
    reply(c, status());
  } else if (request.rfind("advance ", 0) == 0) {
    take_advance(c, request.substr(8));
  } else if (request == "stop") {
    shut_down();  // the waveform is whole when the stop is answered
    end_advances("the system was stopped");
    send_line(c.sock, "ok");
    close(c);
    stopping_ = true;
  } else {
    reply(c, "error: unknown request\n");
  }
}

void Server::take_advance(Connection &c, const std::string &number) {
  errno = 0;
  const unsigned long long ticks = std::strtoull(number.c_str(), nullptr, 10);
  const bool digits = !number.empty() && number.find_first_not_of("0123456789") == number.npos;
  std::uint64_t now;
  {
    ModelSession session;
    now = sys_->now();
  }
  if (!digits || errno == ERANGE) {
    reply(c, "error: TICKS must be a number 0.." + std::to_string(UINT64_MAX) + "\n");
  } else if (std::string why; link::follows(why)) {
    reply(c, "error: " + why + "\n");
  } else if (const std::string refused = advance_refused(*sys_, now, ticks); !refused.empty()) {
    reply(c, "error: " + refused + "\n");
  } else {
    c.phase = Connection::ADVANCING;
    c.ticks = ticks;
    c.turn = ++turns_;
  }
}

// Advances run one after the other, in the order they came.
Connection *Server::next_advance() {
  Connection *first = nullptr;
  for (Connection &c : conns_)
    if (c.phase == Connection::ADVANCING && (!first || c.turn < first->turn)) first = &c;
  return first;
}

// A step of an advance, a few milliseconds at most: then the others get
// their turn (status, attach, accesses).
void Server::step_advance(Connection &c) {
  if (!c.running) link::settle();  // what remote receivers sent back has come in
  bool done;
  std::uint64_t now;
  {
    ModelSession session;
    Clock &clock = sys_->clock;
    // An attached program's advance may run: this one waits its turn.
    if (!c.running && !(turn_free_ = take_advance_turn(*sys_))) return;
    if (!c.running) {
      c.running = true;
      c.from = clock.now();
      c.to = c.ticks > UINT64_MAX - c.from ? UINT64_MAX : c.from + c.ticks;
    }
    done = advance_step(*sys_, c.to);
    now = clock.now();
    if (done) give_advance_turn(*sys_);
  }
  if (!done) return;
  link::settle();  // every linked system stands at this time
  reply(c, "ok " + std::to_string(now) + " " + std::to_string(c.ticks) + "\n");
}

// Advances called off: each told the board time they reached (best
// effort; the connection is not waited for).
void Server::end_advances(const std::string &why) {
  if (!sys_) return;
  std::uint64_t now;
  {
    ModelSession session;
    now = sys_->now();
    give_advance_turn(*sys_);
  }
  for (Connection &c : conns_) {
    if (c.phase != Connection::ADVANCING) continue;
    const std::uint64_t done = c.running ? now - c.from : 0;
    reply(c, "error: " + why + " at board time " + std::to_string(now) + ", after " +
                 std::to_string(done) + " of " + std::to_string(c.ticks) + " ticks\n");
    close(c);
  }
}

void Server::run() {
  std::uint64_t last_chores = wallclock::monotonic_ms();
  std::vector<pollfd> fds;
  while (!stopping_) {
    const std::uint64_t now_ms = wallclock::monotonic_ms();
    Connection *advance = next_advance();
    fds.clear();
    fds.push_back({wake_pipe[0], POLLIN, 0});
    // New connections wait in the backlog while many have yet to speak.
    const bool accepting = now_ms >= accept_again_ms_ && waiting() < kWaitingMax;
    fds.push_back({accepting ? listen_ : -1, POLLIN, 0});
    // With the wall clock, scheduled actions happen within a millisecond
    // while every client waits; manual time moves only when told.
    std::uint64_t timeout = advance ? (turn_free_ ? 0 : 1) : sys_->wall_clock() ? 1 : 100;
    for (const Connection &c : conns_) {
      const short events = c.phase == Connection::REPLY ? POLLOUT : POLLIN;
      fds.push_back({c.sock, events, 0});
      if (c.phase == Connection::REQUEST || c.phase == Connection::REPLY)
        timeout = std::min(timeout, c.deadline_ms > now_ms ? c.deadline_ms - now_ms : 0);
    }
    if (poll(fds.data(), fds.size(), static_cast<int>(timeout)) < 0 && errno != EINTR) break;
    if (fds[0].revents) break;
    if (sys_->wall_clock()) {  // the wall clock's step, while every client waits
      ModelLock lock(sys_);
      if (lock.owner_died()) session::repair(*sys_);
      session::catch_up(*sys_);
      session::run_due(*sys_);
      session::deliver_interrupts(*sys_);
      session::send_sigio();
    }
    if (fds[1].revents & POLLIN) accept_all();
    const std::uint64_t after_ms = wallclock::monotonic_ms();
    for (std::size_t i = 0; i < conns_.size() && i + 2 < fds.size() && !stopping_; ++i) {
      Connection &c = conns_[i];
      const short ev = fds[i + 2].revents;
      if (c.phase == Connection::REPLY) {
        if (ev) write_reply(c);
        if (c.phase == Connection::REPLY && after_ms >= c.deadline_ms) close(c);
      } else if (c.phase == Connection::REQUEST) {
        if (ev) read_request(c);
        if (c.phase == Connection::REQUEST && after_ms >= c.deadline_ms)
          reply(c, "error: no whole request line within " + std::to_string(kRequestMs / 1000) +
                       " s\n");
      } else if (ev && (c.phase == Connection::ATTACHED || c.phase == Connection::ADVANCING)) {
        // Clients say nothing once they are attached or wait: what they
        // send is dropped; an advancing one that closes its side calls its
        // advance off.
        char buf[256];
        int passed = 0;
        const ssize_t n = recv_closing_fds(c.sock, buf, sizeof buf, &passed);
        if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
        if (c.phase == Connection::ADVANCING) {
          ModelSession session;
          if (c.running) give_advance_turn(*sys_);
          const std::uint64_t done = c.running ? sys_->now() - c.from : 0;
          reply(c, "stopped " + std::to_string(sys_->now()) + " " + std::to_string(done) + "\n");
        } else {
          close(c);
        }
      }
    }
    if (!stopping_)
      if (Connection *a = next_advance()) step_advance(*a);
    std::erase_if(conns_, [](const Connection &c) { return c.phase == Connection::CLOSED; });
    if (gone_ || wallclock::monotonic_ms() - last_chores >= 100) {
      if (!stopping_) housekeeping();
      last_chores = wallclock::monotonic_ms();
      gone_ = false;
    }
  }
}

// SIGINT and SIGTERM end the server's loop, through a pipe of this process.
bool stop_on_signals(std::string &why) {
  for (int &fd : wake_pipe)
    if (fd >= 0) real::close(fd);
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    why = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return true;
}

}  // namespace

bool serve(const std::string &name, const Options &o, int ready_fd, std::string &why) {
  Server server(name, o);
  // The system, its socket and lock; then whatever else the server runs
  // beside its loop (threads of their own over the system) starts here,
  // before anyone is told the system runs; a part that cannot start fails
  // the start.
  const bool ok = server.open(why) && stop_on_signals(why);
  if (ready_fd >= 0) {
    const std::string word = ok ? "ok\n" : why + "\n";
    write_all(ready_fd, word.data(), word.size());
    real::close(ready_fd);
  }
  if (!ok) return false;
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
  std::string reply;
  char buf[512];
  for (ssize_t n; (n = ::read(ready[0], buf, sizeof buf)) != 0;)
    if (n > 0)
      reply.append(buf, static_cast<std::size_t>(n));
    else if (errno != EINTR)
      break;
  real::close(ready[0]);
  if (reply == "ok\n") return true;
  why = reply.empty() ? "the system's server did not start" : reply.substr(0, reply.size() - 1);
  return false;
}

}  // namespace zelt::sim::shared
