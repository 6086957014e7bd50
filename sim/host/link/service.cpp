#include "host/link/service.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <zmq.hpp>
#include <zmq_addon.hpp>

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "host/hosted_system.h"
#include "host/link/discipline.h"
#include "host/link/endpoint.h"
#include "host/link/messages.h"
#include "host/session.h"
#include "host/signals/signals_blocked.h"
#include "host/wallclock.h"

namespace zelt::sim::link {

namespace {

constexpr std::uint64_t MS = 1000000;
constexpr std::uint64_t WALL_PERIOD_NS = MS / 4;  // time messages of a wall-clock generator
constexpr std::uint64_t MANUAL_PERIOD_NS = 50 * MS;
constexpr std::uint64_t MIN_PERIOD_NS = MS / 20;
constexpr std::uint64_t UP_PERIOD_NS = 20 * MS;  // a receiving system's heartbeat
constexpr std::uint64_t PEER_TIMEOUT_NS = 2000 * MS;
constexpr std::uint64_t ACK_TIMEOUT_NS = 2000 * MS;
constexpr int HWM = 100000;

struct Peer {
  std::uint64_t seen_ns = 0, acked = 0;
  std::uint8_t back_dbus = 0;
};

class Service {
 public:
  Service(HostedSystem &sys, const shared::Options &o) : sys_(sys), opts_(o) {}
  bool open(std::string &why);
  void stop();
  std::string status();
  void settle();
  bool receiving() const { return dealer_.handle() != nullptr; }
  const std::string &from() const { return opts_.link_from; }

 private:
  void run();
  void wait(std::uint64_t ns);
  void receive_down(std::uint64_t ns);
  void receive_up(std::uint64_t ns);
  void publish(std::uint64_t ns);
  void send_up(std::uint64_t ns);
  bool send_to(const std::string &id, const void *data, std::size_t size);
  void relay(const zmq::message_t &m);
  void refuse(const std::string &id, const std::string &why);
  void peers_changed();
  void forget(const Peer &p);  // before p is erased
  void ask(std::uint64_t id, std::uint64_t ns);
  void answer(std::uint64_t ns);

  HostedSystem &sys_;
  shared::Options opts_;
  bool origin_ = false;
  zmq::context_t ctx_{1};
  zmq::socket_t router_, dealer_;
  std::string served_;  // the endpoint bound
  std::thread thread_;
  std::atomic<bool> running_{false};
  int wake_ = -1;  // settle() wakes the thread through it

  // The serving end (link thread only, but for the counts status reads under mu_).
  std::uint64_t epoch_ = 0, seq_ = 0, published_ = 0, last_pub_ns_ = 0;
  std::map<std::string, Peer> peers_;
  std::set<std::string> refused_;
  // Acknowledgements: asked of the peers (asked_), answered (done_).
  std::uint64_t asked_ = 0, asked_ns_ = 0;
  std::set<std::string> waiting_;
  // The receiving end: the acknowledgement to give upstream once the
  // systems below have given it, and back items of those systems to relay.
  // Acknowledgements are numbered by each run of the generator (ack_epoch_).
  std::uint64_t to_give_ = 0, ready_ = 0, given_ = 0, last_up_ns_ = 0, ack_epoch_ = 0;
  std::vector<Item> relay_up_;
  std::string bad_why_;

  std::mutex mu_;
  std::condition_variable cv_;
  std::atomic<std::uint64_t> want_{0};
  std::uint64_t done_ = 0;
  // What status shows of the serving end.
  std::size_t shown_peers_ = 0, shown_refused_ = 0;
  std::string shown_why_;
};

Service *service = nullptr;

// A socket of the link: closed at once when the server stops, queues that
// hold a while of messages for a slow peer, no message larger than the
// largest the link sends (a peer that sends one is disconnected).
zmq::socket_t link_socket(zmq::context_t &ctx, zmq::socket_type type, const Endpoint &e) {
  zmq::socket_t s(ctx, type);
  s.set(zmq::sockopt::linger, 0);
  s.set(zmq::sockopt::sndhwm, HWM);
  s.set(zmq::sockopt::rcvhwm, HWM);
  s.set(zmq::sockopt::maxmsgsize, static_cast<int64_t>(MAX_MESSAGE));
  s.set(zmq::sockopt::ipv6, e.ipv6);
  return s;
}

std::uint64_t now_ns() { return wallclock::monotonic_ns(); }

bool Service::open(std::string &why) {
  const std::uint64_t delay = opts_.link_delay;
  if (!opts_.link_from.empty() && (delay == 0 || delay > TICKS_PER_SECOND * 60)) {
    why = "--link-delay must be 1.." + std::to_string(TICKS_PER_SECOND * 60) + " ticks";
    return false;
  }
  if (!opts_.link_from.empty() && opts_.manual_time) {
    why = "a system that takes its link from another follows that one's time: no --manual-time";
    return false;
  }
  Endpoint serve, from;
  if (!opts_.link_serve.empty() && !parse_endpoint(opts_.link_serve, true, serve, why))
    return false;
  if (!opts_.link_from.empty() && !parse_endpoint(opts_.link_from, false, from, why)) return false;
  origin_ = opts_.link_from.empty();
  try {
    if (!serve.zmq.empty()) {
      router_ = link_socket(ctx_, zmq::socket_type::router, serve);
      router_.set(zmq::sockopt::router_mandatory, 1);
      router_.bind(serve.zmq);
      served_ = router_.get(zmq::sockopt::last_endpoint);
    }
    if (!from.zmq.empty()) {
      dealer_ = link_socket(ctx_, zmq::socket_type::dealer, from);
      dealer_.set(zmq::sockopt::immediate, 1);
      dealer_.set(zmq::sockopt::reconnect_ivl, 100);
      dealer_.set(zmq::sockopt::reconnect_ivl_max, 1000);
      dealer_.connect(from.zmq);
    }
  } catch (const zmq::error_t &e) {
    why = "the link at " +
          (served_.empty() && !serve.zmq.empty() ? opts_.link_serve : opts_.link_from) + ": " +
          e.what();
    return false;
  }
  std::random_device rd;
  while (epoch_ == 0) epoch_ = (std::uint64_t{rd()} << 32) ^ rd();
  {
    ModelSession session;
    State &s = sys_.link.state;
    s.delay = delay;
    s.origin = origin_;
    s.remote = !origin_;
    std::snprintf(s.from, sizeof s.from, "%s", opts_.link_from.c_str());
    // A receiving system's time stands until it has heard its generator.
    if (s.remote) sys_.header().wall_start_ns = 0;
  }
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  running_ = true;
  SignalsBlocked blocked;  // from its first instruction: no handler of the program runs on it
  thread_ = std::thread([this] { run(); });
  return true;
}

void Service::stop() {
  if (!running_.exchange(false)) return;
  thread_.join();
  if (router_.handle()) {
    Message bye;
    bye.type = BYE;
    bye.epoch = epoch_;
    const std::string bytes = encode(bye);
    try {
      for (const auto &[id, p] : peers_) send_to(id, bytes.data(), bytes.size());
      router_.set(zmq::sockopt::linger, 200);  // BYE goes out before the socket closes
    } catch (const zmq::error_t &) {
    }
  }
  router_.close();
  dealer_.close();
  if (wake_ >= 0) ::close(wake_);
  {
    std::lock_guard l(mu_);
    done_ = want_;
  }
  cv_.notify_all();
}

// Until a socket has something or ns have passed; ZeroMQ's descriptors say
// when to look again, and every socket is then read until it is empty.
void Service::wait(std::uint64_t ns) {
  pollfd fds[3] = {{wake_, POLLIN, 0}};
  int n = 1;
  for (zmq::socket_t *s : {&router_, &dealer_}) {
    if (!s->handle()) continue;
    if (s->get(zmq::sockopt::events) & ZMQ_POLLIN) return;
    fds[n++] = {s->get(zmq::sockopt::fd), POLLIN, 0};
  }
  const timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  if (ppoll(fds, static_cast<nfds_t>(n), &t, nullptr) > 0 && fds[0].revents) {
    std::uint64_t count;
    (void)!::read(wake_, &count, sizeof count);
  }
}

void Service::run() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  while (running_.load()) {
    std::uint64_t period = origin_ && sys_.wall_clock() ? WALL_PERIOD_NS : MANUAL_PERIOD_NS;
    // A receiving system looks at its link's silence four times within its
    // delay while its generator runs with the wall clock.
    if (receiving() && sys_.wall_clock())
      period = std::min(period, std::max(MIN_PERIOD_NS, sys_.link.state.delay * NS_PER_TICK / 4));
    wait(std::min(period, MS));
    const std::uint64_t ns = now_ns();
    try {
      if (receiving()) receive_down(ns);
      if (router_.handle()) receive_up(ns);
      if (origin_ && router_.handle() &&
          (ns - last_pub_ns_ >= period || sys_.link.waiting() || want_ > asked_))
        publish(ns);
      if (router_.handle()) answer(ns);
      if (receiving()) {
        {
          ModelSession session;
          check(sys_, ns);
        }
        send_up(ns);
      }
    } catch (const zmq::error_t &) {
      // A socket that fails (the context going) ends nothing else: try again.
    }
  }
}

// One message to one peer; false when the peer is gone (its connection
// closed). A peer whose queue is full misses the message, and counts it
// lost by the generator's count in the next one it gets.
bool Service::send_to(const std::string &id, const void *data, std::size_t size) {
  try {
    if (router_.send(zmq::buffer(id), zmq::send_flags::sndmore | zmq::send_flags::dontwait))
      router_.send(zmq::buffer(data, size), zmq::send_flags::dontwait);
    return true;
  } catch (const zmq::error_t &e) {
    if (e.num() != EHOSTUNREACH) throw;
    return false;
  }
}

void Service::relay(const zmq::message_t &m) {
  for (auto it = peers_.begin(); it != peers_.end();) {
    if (send_to(it->first, m.data(), m.size())) {
      ++it;
      continue;
    }
    waiting_.erase(it->first);
    forget(it->second);
    it = peers_.erase(it);
    peers_changed();
  }
}

void Service::receive_down(std::uint64_t ns) {
  for (zmq::message_t m; dealer_.recv(m, zmq::recv_flags::dontwait);) {
    Message msg;
    std::string why;
    if (!decode(m.data(), m.size(), msg, why) || msg.type == UP) {
      ModelSession session;
      ++sys_.link.state.bad;
      bad_why_ = why.empty() ? "an UP message from the generator's side" : why;
      continue;
    }
    {
      ModelSession session;
      if (msg.type == BYE)
        lose(sys_);
      else
        take(sys_, msg, ns);
    }
    if (msg.type == DOWN && msg.epoch != ack_epoch_) {
      // Another run of the generator numbers its acknowledgements afresh.
      ack_epoch_ = msg.epoch;
      to_give_ = ready_ = given_ = asked_ = 0;
      waiting_.clear();
      for (auto &[who, p] : peers_) p.acked = 0;
    }
    if (router_.handle()) relay(m);
    if (msg.type == DOWN && msg.ack != 0) {
      to_give_ = msg.ack;
      if (router_.handle()) ask(msg.ack, ns);
    }
  }
  if (!router_.handle()) ready_ = to_give_;
}

void Service::refuse(const std::string &id, const std::string &why) {
  refused_.insert(id);
  if (const auto p = peers_.find(id); p != peers_.end()) {
    forget(p->second);
    peers_.erase(p);
    peers_changed();
  }
  waiting_.erase(id);
  {
    std::lock_guard l(mu_);
    shown_refused_ = refused_.size();
    shown_why_ = why;
  }
  const std::string line = "zelt-sim: link: refused a peer: " + why + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

// A serving system that also receives sends its peers' back DBus bits on
// up at once; the generator's system takes each change at its tick
// (back_dbus_due), and a peer that is gone drives none from now on.
void Service::peers_changed() {
  {
    std::lock_guard l(mu_);
    shown_peers_ = peers_.size();
  }
  if (origin_) return;
  std::uint8_t bits = 0;
  for (const auto &[id, p] : peers_) bits |= p.back_dbus;
  ModelSession session;
  sys_.link.state.back_dbus = bits;
}

void Service::forget(const Peer &p) {
  if (!origin_ || !p.back_dbus) return;
  ModelSession session;
  sys_.link.back_dbus_due(p.back_dbus, 0, sys_.now());
}

void Service::receive_up(std::uint64_t ns) {
  for (;;) {
    std::vector<zmq::message_t> parts;
    if (!zmq::recv_multipart(router_, std::back_inserter(parts), zmq::recv_flags::dontwait)) break;
    const std::string who = parts[0].to_string();
    if (refused_.count(who)) continue;
    Message msg;
    std::string why;
    if (parts.size() != 2 || !decode(parts[1].data(), parts[1].size(), msg, why) ||
        msg.type != UP) {
      refuse(who, why.empty() ? "messages that are no UP message" : why);
      continue;
    }
    const bool known = peers_.count(who) != 0;
    Peer &p = peers_[who];
    if (!known) peers_changed();
    p.seen_ns = ns;
    // What a peer says of another run of the generator is old news.
    const bool current = msg.epoch == (origin_ ? epoch_ : ack_epoch_);
    if (current) p.acked = std::max(p.acked, msg.ack);
    std::uint8_t back = p.back_dbus;
    std::uint64_t back_due = 0;
    for (const Item &i : msg.items) {
      if (i.kind == BACK_DBUS) {
        back = i.code;
        back_due = i.tick;
      }
      if (i.kind != BACK_EVENT || !current) continue;
      if (!origin_) {
        relay_up_.push_back(i);
        continue;
      }
      ModelSession session;
      State &s = sys_.link.state;
      if (i.tick < sys_.now() || !sys_.link.arrive(i)) ++s.late;
    }
    if (back != p.back_dbus) {
      if (origin_) {
        ModelSession session;
        sys_.link.back_dbus_due(p.back_dbus, back, back_due);
      }
      p.back_dbus = back;
      peers_changed();
    }
  }
  for (auto it = peers_.begin(); it != peers_.end();) {
    if (ns - it->second.seen_ns <= PEER_TIMEOUT_NS) {
      ++it;
      continue;
    }
    waiting_.erase(it->first);
    forget(it->second);
    it = peers_.erase(it);
    peers_changed();
  }
}

void Service::ask(std::uint64_t id, std::uint64_t ns) {
  asked_ = id;
  asked_ns_ = ns;
  waiting_.clear();
  for (const auto &[who, p] : peers_) waiting_.insert(who);
}

// An acknowledgement asked for is answered once every peer asked has
// given it (or has been given up on).
void Service::answer(std::uint64_t ns) {
  if (asked_ == 0) return;
  for (auto it = waiting_.begin(); it != waiting_.end();)
    it = peers_.count(*it) && peers_[*it].acked < asked_ ? std::next(it) : waiting_.erase(it);
  if (!waiting_.empty() && ns - asked_ns_ < ACK_TIMEOUT_NS) return;
  waiting_.clear();
  if (origin_) {
    std::lock_guard l(mu_);
    done_ = std::max(done_, asked_);
    cv_.notify_all();
  } else {
    ready_ = std::max(ready_, asked_);
  }
}

void Service::publish(std::uint64_t ns) {
  Message m;
  m.type = DOWN;
  m.epoch = epoch_;
  {
    ModelSession session;
    Port &port = sys_.link;
    port.put_dbus();  // an MXC counter's toggles since the last look
    port.take(MAX_ITEMS, [&m](const Item &i, const std::uint8_t *data) {
      Item copy = i;
      if (i.kind == DBUF) {
        copy.slot = static_cast<std::uint32_t>(m.bytes.size());
        m.bytes.insert(m.bytes.end(), data, data + i.size);
      }
      m.items.push_back(copy);
    });
    m.time = sys_.now();
    m.wall = sys_.wall_clock();
    m.total = published_ + port.state.dropped;
  }
  published_ += m.events();
  {
    const std::uint64_t want = want_.load();
    if (want > asked_) {
      m.ack = want;
      ask(want, ns);
    }
  }
  m.seq = ++seq_;
  const std::string bytes = encode(m);
  relay(zmq::message_t(bytes.data(), bytes.size()));
  last_pub_ns_ = ns;
}

void Service::send_up(std::uint64_t ns) {
  Message m;
  m.type = UP;
  {
    ModelSession session;
    Port &port = sys_.link;
    m.epoch = port.state.epoch;
    const bool heard = port.state.epoch != 0;
    port.take(MAX_ITEMS / 2, [&](const Item &i, const std::uint8_t *) {
      if (heard) m.items.push_back({upstream_due(sys_, i.tick), i.kind, i.code, 0, 0});
    });
    std::uint8_t back = 0;
    for (int n = 0; n < sys_.receivers(); ++n)
      back |= static_cast<std::uint8_t>(sys_.evr(n).fpin.back_dbus());
    back |= port.state.back_dbus;
    m.items.push_back({upstream_due(sys_, sys_.now()), BACK_DBUS, back, 0, 0});
  }
  const std::size_t relayed = std::min<std::size_t>(relay_up_.size(), MAX_ITEMS / 2 - 1);
  m.items.insert(m.items.end(), relay_up_.begin(), relay_up_.begin() + relayed);
  relay_up_.erase(relay_up_.begin(), relay_up_.begin() + relayed);
  if (m.items.size() == 1 && ready_ == given_ && ns - last_up_ns_ < UP_PERIOD_NS) return;
  m.ack = ready_;
  const std::string bytes = encode(m);
  if (dealer_.send(zmq::buffer(bytes), zmq::send_flags::dontwait)) {
    given_ = ready_;
    last_up_ns_ = ns;
  }
}

void Service::settle() {
  std::unique_lock l(mu_);
  const std::uint64_t id = want_.fetch_add(1) + 1;
  const std::uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
  cv_.wait_for(l, std::chrono::seconds(5), [&] { return done_ >= id || !running_.load(); });
}

std::string Service::status() {
  std::string out;
  if (receiving()) {
    out += describe(sys_);
    if (!bad_why_.empty()) out += "  last bad message: " + bad_why_ + "\n";
  }
  if (router_.handle()) {
    std::lock_guard l(mu_);
    char line[256];
    std::snprintf(line, sizeof line, "link: serving %s to %zu system%s", served_.c_str(),
                  shown_peers_, shown_peers_ == 1 ? "" : "s");
    out += line;
    if (origin_) {
      const State &s = sys_.link.state;
      std::snprintf(line, sizeof line,
                    "; %" PRIu64 " events sent on it, %" PRIu64 " dropped (link full), %" PRIu64
                    " back events late",
                    s.sent, s.dropped, s.late);
      out += line;
    }
    out += "\n";
    if (shown_refused_ != 0)
      out += "  refused " + std::to_string(shown_refused_) + " peer" +
             (shown_refused_ == 1 ? "" : "s") + ", the last for " + shown_why_ + "\n";
  }
  return out;
}

}  // namespace

bool start(HostedSystem &sys, const shared::Options &o, std::string &why) {
  if (o.link_serve.empty() && o.link_from.empty()) return true;
  auto *s = new Service(sys, o);
  if (!s->open(why)) {
    delete s;
    return false;
  }
  service = s;
  return true;
}

void stop() {
  if (!service) return;
  service->stop();
  delete service;
  service = nullptr;
}

std::string status() { return service ? service->status() : ""; }

bool follows(std::string &why) {
  if (!service || !service->receiving()) return false;
  why = "the system's time follows its link from " + service->from();
  return true;
}

void settle() {
  if (service) service->settle();
}

}  // namespace zelt::sim::link
