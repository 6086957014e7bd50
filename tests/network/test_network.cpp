// Shared systems linked over loopback: each event reaches the receivers of
// every linked system exactly the link's delay after the generator sent
// it, in the generator's board time; a link that goes down sets the
// receivers' violation flag and locks again when its server is back.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <initializer_list>
#include <string>
#include <vector>
#include <zmq.hpp>

#include "egapi.h"
#include "erapi.h"
#include "fifo_arrivals.h"
#include "linked_systems.h"
#include "zelt_sim.h"

namespace {

using linked::Systems;
namespace shared = zelt::sim::shared;
constexpr std::uint64_t SECOND = zelt::sim::TICKS_PER_SECOND;

// The boards of one system, attached to this process while it lives.
class Boards {
 public:
  explicit Boards(const std::string &system) { shared::attach(system); }
  ~Boards() {
    if (evg_fd_ >= 0) EvgClose(evg_fd_);
    for (int fd : evr_fds_) EvrClose(fd);
  }
  volatile ZeltEgRegs *evg() {
    if (evg_fd_ < 0) evg_fd_ = EvgOpen(&eg_, zelt::sim::evg_path().c_str());
    if (evg_fd_ < 0) throw std::runtime_error("evg0 does not open");
    return eg_;
  }
  volatile ZeltErRegs *evr(int n) {
    volatile ZeltErRegs *er = nullptr;
    const int fd = EvrOpen(&er, zelt::sim::evr_path(n).c_str());
    if (fd < 0) throw std::runtime_error("an evr does not open");
    evr_fds_.push_back(fd);
    return er;
  }

 private:
  volatile ZeltEgRegs *eg_ = nullptr;
  int evg_fd_ = -1;
  std::vector<int> evr_fds_;
};

// Receivers 0..n-1 save every code of `codes` in their started FIFO; their
// violation flags are cleared.
void arm_receivers(const std::string &system, int n, std::initializer_list<int> codes) {
  Boards b(system);
  for (int r = 0; r < n; ++r) {
    volatile ZeltErRegs *er = b.evr(r);
    ASSERT_NE(EvrEnable(er, 1), 0);
    for (int code : codes) ASSERT_EQ(EvrSetFIFOEvent(er, 0, code, 1), 0);
    EvrMapRamEnable(er, 0, 1);
    ASSERT_EQ(EvrEnableFIFO(er, 1), 0);
    EvrGetViolation(er, 1);
  }
}

std::vector<Arrival> fifo(const std::string &system, int n) {
  Boards b(system);
  return fifo_arrivals(b.evr(n));
}

int violation(const std::string &system, int n) {
  Boards b(system);
  return EvrGetViolation(b.evr(n), 1);
}

void arm_generator(const std::string &system) {
  Boards b(system);
  ASSERT_NE(EvgEnable(b.evg(), 1), 0);
  EvgSWEventEnable(b.evg(), 1);
  EvgEvanEnable(b.evg(), 1);
}

void send(const std::string &system, int code) {
  Boards b(system);
  EvgSendSWEvent(b.evg(), code);
}

// Every Evan record of the generator, each moved `delay` ticks later.
std::vector<Arrival> evan_plus(const std::string &system, std::uint64_t delay) {
  Boards b(system);
  std::vector<Arrival> out;
  EvanStruct ev;
  while (EvgEvanGetEvent(b.evg(), &ev) == 0)
    out.push_back(
        {ev.EventCode, (std::uint64_t{ev.TimestampHigh} << 32 | ev.TimestampLow) + delay});
  return out;
}

std::vector<Arrival> later(std::vector<Arrival> v, std::uint64_t ticks) {
  for (Arrival &x : v) x.tick += ticks;
  return v;
}

std::uint64_t number_after(const std::string &text, const std::string &label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) throw std::runtime_error("no '" + label + "' in: " + text);
  return std::stoull(text.substr(at + label.size()));
}

std::uint64_t board_time(const std::string &system) {
  return number_after(shared::status(system), "board time: ");
}

// Codes 1, 2, 3 sent at ticks 0, 500 and 600 before a second's end, so
// that one arrives in the next second (the timestamp counter restarts).
void send_three(const std::string &a) {
  arm_generator(a);
  send(a, 1);
  shared::advance(a, 500);
  send(a, 2);
  shared::advance(a, SECOND - 1100);
  send(a, 3);
  shared::advance(a, 4000);
}

TEST(LinkedSystems, TwoSystemsEventsArriveExactlyTheDelayLaterInTheGeneratorsTime) {
  Systems net;
  const std::string a = net.start("a", linked::serving(1));
  const std::string b = net.start("b", linked::from(Systems::served_port(a), 2, 1000));
  ASSERT_TRUE(Systems::wait_for(b, "locked"));
  arm_receivers(b, 2, {1, 2, 3});
  send_three(a);
  const std::vector<Arrival> sent = evan_plus(a, 1000);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].tick, SECOND + 400);  // in the next second
  for (int r = 0; r < 2; ++r) EXPECT_EQ(fifo(b, r), sent) << "evr" << r;
  EXPECT_EQ(board_time(b), board_time(a));
  EXPECT_EQ(violation(b, 0), 0);
  EXPECT_NE(shared::status(b).find("3 received, 0 lost, 0 late"), std::string::npos);
  EXPECT_NE(shared::status(b).find("2 receivers, time from the link to 127.0.0.1:"),
            std::string::npos)
      << shared::status(b);

  // The receiving system's generator is remote; its time is not its own to move.
  shared::attach(b);
  volatile ZeltEgRegs *eg = nullptr;
  errno = 0;
  EXPECT_LT(EvgOpen(&eg, zelt::sim::evg_path().c_str()), 0);
  EXPECT_EQ(errno, ENXIO);
  EXPECT_THROW(shared::advance(b, 10), std::runtime_error);
}

// A fan-out tree: b takes its link from a and serves it on to c; d takes
// it from a directly. Every delay counts from the generator's send.
TEST(LinkedSystems, ThreeSystemsInATreeEachAtItsOwnDelay) {
  Systems net;
  const std::string a = net.start("a", linked::serving(0));
  shared::Options ob = linked::from(Systems::served_port(a), 1, 1000);
  ob.link_serve = "127.0.0.1:0";
  const std::string b = net.start("b", ob);
  const std::string c = net.start("c", linked::from(Systems::served_port(b), 1, 3000));
  const std::string d = net.start("d", linked::from(Systems::served_port(a), 1, 2000));
  for (const std::string &s : {b, c, d}) ASSERT_TRUE(Systems::wait_for(s, "locked")) << s;
  for (const std::string &s : {b, c, d}) arm_receivers(s, 1, {1, 2, 3});
  send_three(a);
  const std::vector<Arrival> sent = evan_plus(a, 0);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(fifo(b, 0), later(sent, 1000));
  EXPECT_EQ(fifo(c, 0), later(sent, 3000));
  EXPECT_EQ(fifo(d, 0), later(sent, 2000));
  for (const std::string &s : {b, c, d}) EXPECT_EQ(board_time(s), board_time(a)) << s;
}

// The serving system goes (stopped: it says so; killed: the link falls
// silent), the receivers see a violation; it comes back, the link locks
// again and events arrive exactly again, a whole number of seconds later
// than the new run's time (board time here never goes back).
TEST(LinkedSystems, ViolationWhenTheServerGoesAndResyncWhenItComesBack) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "kill -9" : "stop");
    Systems net;
    const std::string port = std::to_string(linked::free_port());
    std::string a = net.start("a", linked::serving(0, port));
    const std::string b = net.start("b", linked::from(port, 1, 1000));
    ASSERT_TRUE(Systems::wait_for(b, "locked"));
    arm_receivers(b, 1, {1, 2});
    arm_generator(a);
    shared::advance(a, 7000);
    send(a, 1);
    shared::advance(a, 2000);
    EXPECT_EQ(fifo(b, 0), evan_plus(a, 1000));
    EXPECT_EQ(violation(b, 0), 0);

    killed ? net.kill9(a) : net.stop(a);
    ASSERT_TRUE(Systems::wait_for(b, "lost since tick 9000"));
    EXPECT_EQ(violation(b, 0), 1);
    EXPECT_NE(shared::status(b).find("1 outages"), std::string::npos);

    a = net.start("a", linked::serving(0, port));
    ASSERT_TRUE(Systems::wait_for(b, ", locked"));
    EXPECT_EQ(violation(b, 0), 0);
    arm_generator(a);
    send(a, 2);
    shared::advance(a, 3000);
    const std::uint64_t offset = number_after(shared::status(b), "(offset ");
    EXPECT_EQ(offset, SECOND);
    EXPECT_EQ(fifo(b, 0), evan_plus(a, offset + 1000));
    EXPECT_EQ(violation(b, 0), 0);
    EXPECT_EQ(board_time(b), board_time(a) + offset);
  }
}

TEST(LinkedSystems, AReceivingSystemStartedFirstLocksOnceTheServerServes) {
  Systems net;
  const std::string port = std::to_string(linked::free_port());
  const std::string b = net.start("b", linked::from(port, 1, 1000));
  EXPECT_NE(shared::status(b).find("waiting for the generator"), std::string::npos);
  const std::string a = net.start("a", linked::serving(0, port));
  ASSERT_TRUE(Systems::wait_for(b, "locked"));
  arm_receivers(b, 1, {1, 2, 3});
  send_three(a);
  EXPECT_EQ(fifo(b, 0), evan_plus(a, 1000));
}

// A back event from a remote receiver's FP input reaches the generator the
// delay later, which sends it on like any other event.
TEST(LinkedSystems, BackEventsOfARemoteReceiverReachTheGenerator) {
  Systems net;
  const std::string a = net.start("a", linked::serving(0));
  const std::string b = net.start("b", linked::from(Systems::served_port(a), 1, 1000));
  ASSERT_TRUE(Systems::wait_for(b, "locked"));
  arm_receivers(b, 1, {0x42});
  arm_generator(a);
  shared::advance(a, 5000);
  {
    Boards boards(b);
    ASSERT_EQ(EvrSetBackEvent(boards.evr(0), 0, 0x42, 1), 0);
    zelt::sim::pulse_input("evr0", 'F', 0);  // at tick 5000
  }
  shared::advance(a, 3000);
  const std::vector<Arrival> at_generator = evan_plus(a, 0);
  EXPECT_EQ(at_generator, (std::vector<Arrival>{{0x42, 6000}}));
  EXPECT_EQ(fifo(b, 0), (std::vector<Arrival>{{0x42, 7000}}));
}

// DBus levels go down the link (a universal input drives bit 2 on the
// generator's side) and back DBus bits come up (a remote FP input drives
// bit 3, whose source is FWD).
TEST(LinkedSystems, DbusBitsCrossTheLinkBothWays) {
  Systems net;
  const std::string a = net.start("a", linked::serving(0));
  const std::string b = net.start("b", linked::from(Systems::served_port(a), 1, 1000));
  ASSERT_TRUE(Systems::wait_for(b, "locked"));
  {
    Boards g(a);
    ASSERT_EQ(EvgSetDBusMap(g.evg(), 2, EVG_DBUSSOURCE_EXT), 0);
    ASSERT_EQ(EvgSetDBusMap(g.evg(), 3, EVG_DBUSSOURCE_FWD), 0);
    ASSERT_EQ(EvgSetUnivinMap(g.evg(), 0, -1, 2), 0);
    zelt::sim::set_input("evg0", 'U', 0, 1);
  }
  {
    Boards r(b);
    ASSERT_EQ(EvrSetBackDBus(r.evr(0), 1, 0x08), 0);
    zelt::sim::set_input("evr0", 'F', 1, 1);
  }
  shared::advance(a, 999);
  EXPECT_NE(shared::status(b).find("dbus 0x00"), std::string::npos) << shared::status(b);
  shared::advance(a, 1);
  EXPECT_NE(shared::status(b).find("dbus 0x04"), std::string::npos) << shared::status(b);
  Boards g(a);
  EXPECT_EQ(zelt::sim::dbus_level(3), 1);
  EXPECT_EQ(zelt::sim::dbus_level(2), 1);
}

// Two systems drive the same back DBus bit: each change reaches the
// generator its own system's delay after it was made, and the bit stays up
// while either drives it.
TEST(LinkedSystems, ABackDbusBitStaysUpWhileAnySystemDrivesIt) {
  Systems net;
  const std::string a = net.start("a", linked::serving(0));
  const std::string b = net.start("b", linked::from(Systems::served_port(a), 1, 1000));
  const std::string c = net.start("c", linked::from(Systems::served_port(a), 1, 500));
  for (const std::string &s : {b, c}) ASSERT_TRUE(Systems::wait_for(s, "locked")) << s;
  {
    Boards g(a);
    ASSERT_EQ(EvgSetDBusMap(g.evg(), 3, EVG_DBUSSOURCE_FWD), 0);
  }
  const auto drive = [](const std::string &system, int level) {
    Boards r(system);
    ASSERT_EQ(EvrSetBackDBus(r.evr(0), 1, 0x08), 0);
    zelt::sim::set_input("evr0", 'F', 1, level);
  };
  const auto bit3 = [&a] {
    Boards g(a);
    return zelt::sim::dbus_level(3);
  };
  drive(b, 1);
  drive(c, 1);
  shared::advance(a, 499);
  EXPECT_EQ(bit3(), 0);
  shared::advance(a, 1);  // c's, 500 ticks on
  EXPECT_EQ(bit3(), 1);
  drive(c, 0);  // falls at 1000, when b's rises
  shared::advance(a, 1000);
  EXPECT_EQ(bit3(), 1);
  drive(b, 0);  // at 1500, falling at 2500
  shared::advance(a, 999);
  EXPECT_EQ(bit3(), 1);
  shared::advance(a, 1);
  EXPECT_EQ(bit3(), 0);
}

// A peer whose messages do not parse is refused; the other systems go on.
TEST(LinkedSystems, APeerThatSpeaksNonsenseIsRefusedWithoutHarmToTheOthers) {
  Systems net;
  const std::string a = net.start("a", linked::serving(0));
  const std::string port = Systems::served_port(a);
  const std::string b = net.start("b", linked::from(port, 1, 1000));
  ASSERT_TRUE(Systems::wait_for(b, "locked"));
  zmq::context_t ctx;
  zmq::socket_t bad(ctx, zmq::socket_type::dealer);
  bad.set(zmq::sockopt::linger, 0);
  bad.connect("tcp://127.0.0.1:" + port);
  bad.send(zmq::str_buffer("not a link message"));
  bad.send(zmq::str_buffer("again"));
  ASSERT_TRUE(Systems::wait_for(a, "refused 1 peer, the last for not a link message"));
  arm_receivers(b, 1, {1, 2, 3});
  send_three(a);
  EXPECT_EQ(fifo(b, 0), evan_plus(a, 1000));
  EXPECT_NE(shared::status(a).find("serving tcp://127.0.0.1:" + port + " to 1 system;"),
            std::string::npos);
}

}  // namespace
