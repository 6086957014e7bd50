// Many processes on one shared system while some of them are killed: a
// feeder sends numbered software events in batches, drainers (each on a
// receiver of its own, by polling or from their SIGIO handler) check that
// every event reaches them once and in order, pollers read the drainers'
// receivers without pause. The test kills pollers and drainers with SIGKILL
// at random moments, as far as it can while they run the simulator's code,
// and puts a fresh process on each one's receiver; in some batches it also
// kills a process that holds the model lock. Every stream that was not cut
// must be whole, the system must answer throughout, and every process must
// end. The seed is printed; ZELT_TEST_SEED=SEED runs the same plan again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shared_program.h"

namespace {

using namespace shared_bench;

constexpr long kBatch = 50;  // well within a FIFO (511): a drainer never overflows
constexpr long kBatches = 24;
constexpr long kEvents = kBatch * kBatches;
constexpr int kDrainers = 8;
constexpr int kLimit = 120;  // seconds for the whole run, under sanitizers too

// Kills every process it watches once `limit` has passed, so that a process
// that hangs (and whoever waits for it) ends, and the test fails.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) : thread_([this, limit] { run(limit); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> l(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void watch(pid_t pid) {
    std::lock_guard<std::mutex> l(mutex_);
    pids_.insert(pid);
    if (fired_) ::kill(pid, SIGKILL);
  }
  // Before pid is reaped: from then on the number may be another process's.
  void forget(pid_t pid) {
    std::lock_guard<std::mutex> l(mutex_);
    pids_.erase(pid);
  }
  bool fired() {
    std::lock_guard<std::mutex> l(mutex_);
    return fired_;
  }

 private:
  void run(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> l(mutex_);
    if (wake_.wait_for(l, limit, [this] { return done_; })) return;
    fired_ = true;
    for (const pid_t p : pids_) ::kill(p, SIGKILL);
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::set<pid_t> pids_;
  bool done_ = false, fired_ = false;
  std::thread thread_;
};

// The clients of the run, each watched; those still running at the end
// (after a failure) are killed.
class Crowd {
 public:
  explicit Crowd(std::string system) : system_(std::move(system)) {}
  ~Crowd() {
    for (auto &p : all_)
      if (p->pid() > 0) {
        p->kill_now();
        reap(*p);
      }
    if (dog_.fired())
      ADD_FAILURE() << "a client hung: the watchdog killed every client after " << kLimit << " s";
  }
  Program &spawn(const std::vector<std::string> &args, Client client = {STRESS_CLIENT}) {
    all_.push_back(std::make_unique<Program>(client, system_, args));
    dog_.watch(all_.back()->pid());
    return *all_.back();
  }
  // The exit status (-1 for a signal), once it has ended.
  int reap(Program &p) {
    siginfo_t info;
    waitid(P_PID, static_cast<id_t>(p.pid()), &info, WEXITED | WNOWAIT);
    dog_.forget(p.pid());
    return p.finish();
  }

 private:
  std::string system_;
  std::vector<std::unique_ptr<Program>> all_;
  Watchdog dog_{std::chrono::seconds(kLimit)};
};

// Where process pid runs the simulator's own code: the executable ranges of
// the library in its memory.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> simulator_code(pid_t pid) {
  char *lib = realpath(ZELT_SIM_LIB, nullptr);
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> code;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; lib && std::getline(maps, line);) {
    std::istringstream in(line);
    std::string range, perms, offset, dev, inode, path;
    in >> range >> perms >> offset >> dev >> inode >> path;
    if (path != lib || perms.size() < 3 || perms[2] != 'x') continue;
    const std::size_t dash = range.find('-');
    code.emplace_back(std::stoull(range.substr(0, dash), nullptr, 16),
                      std::stoull(range.substr(dash + 1), nullptr, 16));
  }
  std::free(lib);
  return code;
}

// The state letter of process pid ('T' stopped; '?' gone).
char state_of(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all;
  std::getline(f, all);
  const std::size_t at = all.rfind(')');
  return at == std::string::npos || at + 2 >= all.size() ? '?' : all[at + 2];
}

// Where a stopped process stands in its own code (0: inside a system call).
std::uintptr_t stopped_at(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/syscall");
  std::string nr, sp, pc;
  f >> nr >> sp >> pc;
  return nr == "-1" && !pc.empty() ? std::stoull(pc, nullptr, 16) : 0;
}

// Kills p with SIGKILL while it runs the simulator's code (the board model,
// mostly with the model lock held, not the C library's wait for it): stops
// it at up to `tries` moments to find one, and kills it at the last one
// whatever it runs. True when the kill came inside.
bool kill_inside(Program &p, int tries, std::mt19937 &rng) {
  const auto code = simulator_code(p.pid());
  for (int i = 1;; ++i) {
    ::kill(p.pid(), SIGSTOP);
    char st;
    while ((st = state_of(p.pid())) != 'T' && st != 'Z' && st != '?') {
    }
    const std::uintptr_t pc = stopped_at(p.pid());
    const bool inside = std::any_of(code.begin(), code.end(),
                                    [pc](const auto &r) { return pc >= r.first && pc < r.second; });
    if (inside || i == tries) {
      p.kill_now();
      return inside;
    }
    ::kill(p.pid(), SIGCONT);
    // It runs on for a moment chosen at random; nothing waits on it.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 50));
  }
}

// One place of the run: a receiver and the process on it now.
struct Place {
  int receiver;
  bool drains;
  bool irq;  // drains from its SIGIO handler
  Program *p = nullptr;
  bool killed = false;  // in this batch
};

unsigned seed() {
  const char *s = std::getenv("ZELT_TEST_SEED");
  return s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : std::random_device{}();
}

// n of the batches 0 .. below-1, at random.
std::vector<long> some_batches(std::size_t n, long below, std::mt19937 &rng) {
  std::vector<long> all(static_cast<std::size_t>(below));
  for (long k = 0; k < below; ++k) all[static_cast<std::size_t>(k)] = k;
  std::shuffle(all.begin(), all.end(), rng);
  all.resize(n);
  return all;
}

std::string node(int receiver) { return "/dev/zelt-sim/evr" + std::to_string(receiver); }

class SharedStress : public SharedSystem {};

TEST_F(SharedStress, KilledClientsLeaveTheOthersWholeStreams) {
  const unsigned s = seed();
  std::printf("seed %u (ZELT_TEST_SEED=%u runs the same plan)\n", s, s);
  std::fflush(stdout);  // before the server is forked
  SCOPED_TRACE("seed " + std::to_string(s));
  std::mt19937 rng(s);
  const shared::Options o = options(kDrainers, true);
  const std::string sys = start(o);
  Crowd crowd(sys);

  Program &feeder = crowd.spawn({"feed", std::to_string(kEvents), std::to_string(kBatch)});
  ASSERT_EQ(feeder.line(), "ready");
  auto drainer = [&](Place &d, long first) {
    d.p = &crowd.spawn({"drain", node(d.receiver), std::to_string(first), std::to_string(kEvents),
                        std::to_string(kBatch), d.irq ? "irq" : "poll"});
    d.killed = false;
    if (d.irq) {
      EXPECT_EQ(d.p->line(), "sigaction returned 0");  // the library says so
    }
    return d.p->line();
  };
  auto poller = [&](Place &q) {
    q.p = &crowd.spawn({"poll", node(q.receiver)});
    q.killed = false;
    return q.p->line();
  };
  // Drainers spread over the receivers; two pollers share a receiver with
  // the first drainer, one with the second.
  std::vector<Place> drainers, pollers;
  for (int i = 0; i < kDrainers; ++i)
    drainers.push_back({i * o.receivers / kDrainers, true, kHandlersReachBoards && i % 2 == 1});
  for (int i : {0, 0, 1}) pollers.push_back({drainers[i].receiver, false, false});
  for (Place &d : drainers) ASSERT_EQ(drainer(d, 0), "ready") << node(d.receiver);
  for (Place &q : pollers) ASSERT_EQ(poller(q), "ready") << node(q.receiver);

  // Three drainers killed in the first two thirds of the run, so that their
  // replacements have streams of their own to check; five lock holders; a
  // poller in about every other batch.
  const std::vector<long> drainer_kills = some_batches(3, kBatches * 2 / 3, rng),
                          holds = some_batches(5, kBatches, rng);
  int replaced = 0, kills = 0, inside = 0;

  for (long k = 0; k < kBatches; ++k) {
    SCOPED_TRACE("batch " + std::to_string(k));
    const long next = (k + 1) * kBatch;
    std::vector<Place *> victims;
    if (std::find(drainer_kills.begin(), drainer_kills.end(), k) != drainer_kills.end())
      victims.push_back(&drainers[rng() % drainers.size()]);
    if (rng() % 2) victims.push_back(&pollers[rng() % pollers.size()]);
    // The moment of each kill, at random while the batch is on its way;
    // nothing waits on it.
    const auto when = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(rng));
    Program *holder = nullptr;
    if (std::find(holds.begin(), holds.end(), k) != holds.end()) {
      holder = &crowd.spawn({node(drainers[0].receiver)}, Client{LOCK_HOLDER});
      ASSERT_EQ(holder->line(), "ready");
    }
    feeder.say("go");
    std::this_thread::sleep_for(when);
    if (holder) {
      holder->say("hold");
      ASSERT_EQ(holder->line(), "holding");
      holder->kill_now();
    }
    for (Place *v : victims) {
      inside += kill_inside(*v->p, 400, rng);
      v->killed = true;
      ++kills;
    }
    ASSERT_EQ(feeder.line(), "sent " + std::to_string(next));
    for (Place &d : drainers)
      if (!d.killed) {
        ASSERT_EQ(d.p->line(), "at " + std::to_string(next)) << node(d.receiver);
      }
    // The system answers, and a fresh process takes each killed one's
    // receiver from the next batch on.
    EXPECT_NE(shared::status(sys).find("system " + sys + ": running"), std::string::npos);
    if (holder) {
      EXPECT_EQ(crowd.reap(*holder), -1);
    }
    for (Place *v : victims) {
      EXPECT_EQ(crowd.reap(*v->p), -1) << node(v->receiver);
      ASSERT_EQ(v->drains ? drainer(*v, next) : poller(*v), "ready") << node(v->receiver);
      replaced += v->drains;
    }
  }
  EXPECT_EQ(replaced, 3);
  std::printf("%d of %d clients killed inside the simulator's code, %zu holding the lock\n", inside,
              kills, holds.size());

  // Every stream whole: the drainers end at the last event, the pollers at
  // SIGTERM, none of them stuck in the model.
  EXPECT_EQ(crowd.reap(feeder), 0);
  for (Place &d : drainers) EXPECT_EQ(crowd.reap(*d.p), 0) << node(d.receiver);
  for (Place &q : pollers) q.p->terminate();
  for (Place &q : pollers) {
    EXPECT_EQ(q.p->line(), "polled") << node(q.receiver);
    EXPECT_EQ(crowd.reap(*q.p), 0) << node(q.receiver);
  }
  // Every receiver got every event, and nothing of the dead is left open.
  const std::string status = shared::status(sys);
  const std::string counted = std::to_string(kEvents) + " events";
  EXPECT_NE(status.find("evg0  /dev/zelt-sim/evg0  " + counted + " sent"), std::string::npos)
      << status;
  for (int r = 0; r < o.receivers; ++r) {
    const std::string line = "evr" + std::to_string(r) + "  " + node(r) + "  " + counted;
    EXPECT_NE(status.find(line + " received"), std::string::npos) << status;
  }
  EXPECT_NE(status.find("descriptors: none"), std::string::npos) << status;
}

}  // namespace
