// zelt::Generator and zelt::Receiver own their boards: the road of 0x7D,
// a move that hands the board over, the Open that fails with the tools'
// reason, and the operations of a closed board.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <type_traits>
#include <utility>
#include <zelt/zelt.hpp>

#include "zelt_sim.h"

// In a unit of its own, built with every conversion warning as an error.
std::optional<zelt::Event> take_in_second_unit(zelt::Receiver &r);

namespace {

namespace sim = zelt::sim;
using namespace std::chrono_literals;

class CppBoards : public ::testing::Test {
 protected:
  void SetUp() override { sim::reset(1); }
};

// The receiver saves 0x7D in its FIFO; the generator sends it from software.
void road(zelt::Generator &g, zelt::Receiver &r) {
  ASSERT_TRUE(r.enable(true));
  r.set_fifo_event(0, 0x7D, true);
  EXPECT_TRUE(zelt::bits::has(r.map_ram_enable(0, true), zelt::bits::EvrControl::MAPENA));
  EXPECT_FALSE(r.enable_fifo(true));  // running
  ASSERT_TRUE(g.enable(true));
  ASSERT_TRUE(g.sw_event_enable(true));
}

TEST_F(CppBoards, EventSentArrivesAsAValue) {
  zelt::Generator g(sim::evg_path());
  zelt::Receiver r(sim::evr_path());
  road(g, r);
  sim::advance(1000);
  g.send_sw_event(0x7D);
  const std::optional<zelt::Event> e = take_in_second_unit(r);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 0x7Du);
  EXPECT_EQ(e->seconds, r.get_seconds_counter());
  EXPECT_EQ(*e, (zelt::Event{0x7D, e->seconds, e->timestamp}));
  EXPECT_FALSE(r.next_event());  // taken out
}

static_assert(!std::is_copy_constructible_v<zelt::Receiver> &&
              !std::is_copy_assignable_v<zelt::Generator>);
static_assert(std::is_nothrow_move_constructible_v<zelt::Receiver> &&
              std::is_nothrow_move_assignable_v<zelt::Generator>);

TEST_F(CppBoards, MovedBoardStillWorksAndItsSourceIsClosed) {
  zelt::Generator g(sim::evg_path());
  zelt::Receiver first(sim::evr_path());
  const int fd = first.fd();
  road(g, first);

  zelt::Receiver moved(std::move(first));
  EXPECT_EQ(moved.fd(), fd);
  EXPECT_FALSE(first.is_open());
  EXPECT_EQ(first.regs(), nullptr);
  EXPECT_THROW(first.enable(true), std::logic_error);
  g.send_sw_event(0x7D);
  ASSERT_TRUE(moved.next_event());

  // Assigned over an open board: that one is closed, this one taken over.
  zelt::Receiver other(sim::evr_path());
  const int other_fd = other.fd();
  other = std::move(moved);
  EXPECT_EQ(other.fd(), fd);
  EXPECT_EQ(fcntl(other_fd, F_GETFD), -1);
  g.send_sw_event(0x7D);
  EXPECT_EQ(other.next_event()->code, 0x7Du);
}

TEST_F(CppBoards, DestructorAndCloseReleaseTheBoard) {
  int fd;
  {
    zelt::Receiver r(sim::evr_path());
    fd = r.fd();
    ASSERT_GE(fcntl(fd, F_GETFD), 0);
  }
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);

  zelt::Receiver armed(sim::evr_path());
  armed.irq_assign_handler();
  armed.close();
  EXPECT_THROW(armed.next_event(), std::logic_error);

  zelt::Generator g(sim::evg_path());
  g.close();
  EXPECT_FALSE(g.is_open());
  g.close();  // twice: nothing
  try {
    g.enable(true);
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error &e) {
    EXPECT_STREQ(e.what(), "enable: the board /dev/zelt-sim/evg0 is not open");
  }
  // close(2) failing is reported, and the board is closed all the same.
  zelt::Generator h(sim::evg_path());
  ::close(h.fd());
  try {
    h.close();
    ADD_FAILURE() << "no exception";
  } catch (const std::system_error &e) {
    EXPECT_EQ(e.code().value(), EBADF);
  }
  EXPECT_FALSE(h.is_open());
}

// A sequence loaded ends with code 0 at its last timestamp, as the RAM reads it.
TEST_F(CppBoards, SequenceLoadedWithItsEnd) {
  zelt::Generator g(sim::evg_path());
  const zelt::SeqEvent seq[] = {{100, 0x7D}, {250, 1}};
  g.load_seq_ram(1, seq);
  const std::uint32_t ram1 = 0xC000;  // SeqRam[1][0]: Timestamp, then EventCode
  const std::uint32_t want[][2] = {{100, 0x7D}, {250, 1}, {250, 0}};
  for (std::uint32_t pos = 0; pos < 3; ++pos) {
    EXPECT_EQ(sim::peek32("evg0", ram1 + 8 * pos), want[pos][0]) << pos;
    EXPECT_EQ(sim::peek32("evg0", ram1 + 8 * pos + 4), want[pos][1]) << pos;
  }
}

// Each Open that fails throws a std::system_error with its errno and the
// reason the tools give.
TEST_F(CppBoards, FailedOpenSaysWhyAsTheToolsDo) {
  char dir[] = "/tmp/zelt-cpp-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string small = std::string(dir) + "/small";
  std::ofstream(small) << std::string(100, '\0');

  struct Case {
    bool receiver;
    std::string node;
    int err;
    std::string what;
  } cases[] = {
      {true, "/dev/zelt-sim/evr3", ENOENT,
       "/dev/zelt-sim/evr3: No such file or directory; no such board among the simulated boards "
       "of this process"},
      {true, "evr0", ENOENT, "evr0: No such file or directory; did you mean /dev/zelt-sim/evr0?"},
      {false, "evg0", ENOENT, "evg0: No such file or directory; did you mean /dev/zelt-sim/evg0?"},
      {true, "/dev/zelt-sim/evg0", EINVAL,
       "/dev/zelt-sim/evg0: not a receiver: it opens as an event generator"},
      {false, small, EINVAL,
       small + ": a file of 100 bytes, smaller than an event generator's register window (65536 "
               "bytes)"},
      {true, "/nonexistent/evr0", ENOENT, "/nonexistent/evr0: No such file or directory"},
  };
  for (const Case &c : cases) {
    try {
      if (c.receiver)
        zelt::Receiver r(c.node);
      else
        zelt::Generator g(c.node);
      ADD_FAILURE() << c.node << " opened";
    } catch (const zelt::OpenError &e) {
      EXPECT_EQ(e.code(), std::error_code(c.err, std::generic_category())) << c.node;
      EXPECT_EQ(e.what(), c.what);
      EXPECT_EQ(e.path(), c.node);
    }
  }
  std::system((std::string("rm -rf ") + dir).c_str());
}

// Beside the library of this build lies its simulator.
TEST(CppSimulator, NamedBesideTheLibrary) {
  const std::string lib = zelt::simulator_library();
  EXPECT_EQ(lib.substr(lib.rfind('/') + 1), "libzelt-sim.so");
  EXPECT_EQ(access(lib.c_str(), F_OK), 0) << lib;
}

}  // namespace
