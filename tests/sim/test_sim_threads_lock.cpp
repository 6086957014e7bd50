// The program's own descriptors and memory never wait for the boards:
// while another thread is inside the board model (holding its lock, which
// on a shared system every process shares), mmap, munmap, close, ioctl and
// fcntl on anything that is not a board return at once.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/driver.h"
#include "sim_fixture.h"

namespace {

struct Meeting {
  std::mutex m;
  std::condition_variable cv;
  bool holding = false, done = false, waited_out = false;
};

// Inside the model: says so, then waits for the other thread's calls (at
// most 5 s, after which they are taken to wait for the lock).
void hold(void *arg) {
  auto &t = *static_cast<Meeting *>(arg);
  std::unique_lock<std::mutex> l(t.m);
  t.holding = true;
  t.cv.notify_all();
  t.waited_out = !t.cv.wait_for(l, std::chrono::seconds(5), [&] { return t.done; });
}

class ModelHeld : public simt::Boards {};

}  // namespace

TEST_F(ModelHeld, CallsOnOtherDescriptorsDoNotWaitForIt) {
  Meeting t;
  std::thread inside(zelt::sim::driver::with_model_lock, hold, &t);
  {
    std::unique_lock<std::mutex> l(t.m);
    t.cv.wait(l, [&] { return t.holding; });
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  void *m = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  EXPECT_NE(m, MAP_FAILED);
  EXPECT_EQ(munmap(m, 4096), 0);
  EXPECT_EQ(fcntl(fds[0], F_GETFL) & O_ACCMODE, O_RDONLY);
  int n = -1;
  EXPECT_EQ(ioctl(fds[0], FIONREAD, &n), 0);
  EXPECT_EQ(close(fds[0]), 0);
  EXPECT_EQ(close(fds[1]), 0);
  {
    std::lock_guard<std::mutex> l(t.m);
    t.done = true;
    t.cv.notify_all();
  }
  inside.join();
  EXPECT_FALSE(t.waited_out) << "a call waited for the model lock";
}
