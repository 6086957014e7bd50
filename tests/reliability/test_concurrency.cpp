// Many threads opening and closing many boards at once. Plain files of the
// windows' sizes stand in for the device nodes, so the library maps real
// memory and /proc/self/maps shows every window by its file: while a board is
// open its window is mapped exactly, at the address Open stored and with the
// board's length; once closed it is gone, and at the end no mapping and no
// descriptor is left behind. Built under ThreadSanitizer, the same runs show
// that the record Close uses to find a window is free of races.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <dirent.h>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "egapi.h"
#include "erapi.h"

namespace {

// One mapping of /proc/self/maps.
struct Mapping {
  std::uintptr_t start, end;
  std::string path;
};

std::vector<Mapping> maps() {
  std::vector<Mapping> out;
  std::ifstream in("/proc/self/maps");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string range, perms, offset, dev, inode, path;
    f >> range >> perms >> offset >> dev >> inode;
    std::getline(f >> std::ws, path);
    const std::size_t dash = range.find('-');
    out.push_back({std::stoul(range.substr(0, dash), nullptr, 16),
                   std::stoul(range.substr(dash + 1), nullptr, 16), path});
  }
  return out;
}

// The mappings of one file.
std::vector<Mapping> maps_of(const std::vector<Mapping> &all, const std::string &path) {
  std::vector<Mapping> out;
  for (const Mapping &m : all)
    if (m.path == path) out.push_back(m);
  return out;
}

int open_descriptors() {
  int n = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// A file standing in for a board: its first and last words hold markers, so
// a read through the window proves which file and how much of it is mapped.
struct Node {
  std::string path;
  bool generator;
  std::uint32_t first, last;
  std::size_t window() const { return generator ? EVG_WINDOW_SIZE : EVR_WINDOW_SIZE; }
};

class Nodes : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zelt-conc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    for (const Node &n : nodes_) unlink(n.path.c_str());
    rmdir(dir_.c_str());
  }

  Node &make(bool generator) {
    const std::size_t i = nodes_.size();
    Node n{dir_ + (generator ? "/evg" : "/evr") + std::to_string(i), generator,
           0x5A000000u + static_cast<std::uint32_t>(i),
           0xA5000000u + static_cast<std::uint32_t>(i)};
    const int fd = ::open(n.path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(n.window())), 0);
    EXPECT_EQ(pwrite(fd, &n.first, 4, 0), 4);
    EXPECT_EQ(pwrite(fd, &n.last, 4, static_cast<off_t>(n.window() - 4)), 4);
    ::close(fd);
    nodes_.push_back(n);
    return nodes_.back();
  }

  std::string dir_;
  std::vector<Node> nodes_;
};

// An open board as the application holds it.
struct Open {
  const Node *node;
  int fd;
  volatile unsigned int *words;  // the window, as the register pointer
};

Open open_node(const Node &n) {
  Open o{&n, -1, nullptr};
  if (n.generator) {
    volatile ZeltEgRegs *eg = nullptr;
    o.fd = EvgOpen(&eg, n.path.c_str());
    o.words = reinterpret_cast<volatile unsigned int *>(eg);
  } else {
    volatile ZeltErRegs *er = nullptr;
    o.fd = EvrOpen(&er, n.path.c_str());
    o.words = reinterpret_cast<volatile unsigned int *>(er);
  }
  return o;
}

int close_node(const Open &o) { return o.node->generator ? EvgClose(o.fd) : EvrClose(o.fd); }

// What one thread found wrong, kept until it is reported from the test body.
struct Findings {
  std::vector<std::string> faults;
  void add(const std::string &what) { faults.push_back(what); }
};

// Opens every node of a thread, checks each window, closes them in an order
// that changes with the round, and checks that every window is gone.
void open_close_rounds(const std::vector<const Node *> &mine, int rounds, std::atomic<int> &start,
                       Findings &f) {
  start.fetch_sub(1);
  while (start.load() > 0) std::this_thread::yield();
  for (int round = 0; round < rounds && f.faults.empty(); ++round) {
    std::vector<Open> open;
    for (const Node *n : mine) {
      const Open o = open_node(*n);
      if (o.fd < 0 || o.words == MAP_FAILED) {
        f.add("open failed: " + n->path);
        continue;
      }
      if (o.words[0] != n->first || o.words[n->window() / 4 - 1] != n->last)
        f.add("window does not show its file: " + n->path);
      open.push_back(o);
    }
    const std::vector<Mapping> during = maps();
    for (const Open &o : open) {
      const std::vector<Mapping> m = maps_of(during, o.node->path);
      const auto at = reinterpret_cast<std::uintptr_t>(o.words);
      if (m.size() != 1 || m[0].start != at || m[0].end != at + o.node->window())
        f.add("open window is not mapped exactly: " + o.node->path);
    }
    for (std::size_t k = 0; k < open.size(); ++k) {
      const Open &o = open[(k + static_cast<std::size_t>(round)) % open.size()];
      if (close_node(o) != 0) f.add("close failed: " + o.node->path);
    }
    const std::vector<Mapping> after = maps();
    for (const Node *n : mine)
      if (!maps_of(after, n->path).empty()) f.add("closed window still mapped: " + n->path);
  }
}

void run_threads(const std::vector<std::vector<const Node *>> &per_thread, int rounds) {
  std::atomic<int> start{static_cast<int>(per_thread.size())};
  std::vector<Findings> findings(per_thread.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < per_thread.size(); ++t)
    threads.emplace_back(open_close_rounds, std::cref(per_thread[t]), rounds, std::ref(start),
                         std::ref(findings[t]));
  for (std::thread &t : threads) t.join();
  for (std::size_t t = 0; t < findings.size(); ++t)
    for (const std::string &what : findings[t].faults)
      ADD_FAILURE() << "thread " << t << ": " << what;
}

using Concurrency = Nodes;

TEST_F(Concurrency, ThreadsOpenAndCloseTheirOwnBoardsAndLeaveNothing) {
  constexpr int kThreads = 8, kBoardsEach = 4, kRounds = 60;
  const int fds_before = open_descriptors();
  nodes_.reserve(kThreads * kBoardsEach);
  std::vector<std::vector<const Node *>> per_thread(kThreads);
  for (int t = 0; t < kThreads; ++t)
    for (int b = 0; b < kBoardsEach; ++b) per_thread[t].push_back(&make(b % 2 == 0));
  run_threads(per_thread, kRounds);

  const std::vector<Mapping> all = maps();
  for (const Node &n : nodes_) EXPECT_TRUE(maps_of(all, n.path).empty()) << n.path;
  EXPECT_EQ(open_descriptors(), fds_before);
}

// Boards opened by one thread and closed by another: the record that Close
// reads was written by a different thread, and descriptor numbers freed by
// one close are taken by the next open anywhere.
TEST_F(Concurrency, BoardsClosedByAnotherThreadReleaseTheirOwnWindows) {
  constexpr int kPairs = 4, kBoards = 64;
  const int fds_before = open_descriptors();
  nodes_.reserve(kPairs * kBoards);
  std::vector<std::thread> threads;
  std::vector<Findings> findings(kPairs);
  std::vector<std::vector<const Node *>> mine(kPairs);
  for (int p = 0; p < kPairs; ++p)
    for (int b = 0; b < kBoards; ++b) mine[p].push_back(&make(b % 3 != 0));
  for (int p = 0; p < kPairs; ++p) {
    threads.emplace_back([&, p] {
      std::vector<Open> handed(kBoards);
      std::atomic<int> ready{0};
      Findings closer_found;
      std::thread closer([&] {
        for (int b = 0; b < kBoards; ++b) {
          while (ready.load(std::memory_order_acquire) <= b) std::this_thread::yield();
          if (close_node(handed[b]) != 0) closer_found.add("close failed: " + handed[b].node->path);
        }
      });
      for (int b = 0; b < kBoards; ++b) {
        handed[b] = open_node(*mine[p][b]);
        if (handed[b].fd < 0) findings[p].add("open failed: " + mine[p][b]->path);
        ready.store(b + 1, std::memory_order_release);
      }
      closer.join();
      for (const std::string &what : closer_found.faults) findings[p].add(what);
    });
  }
  for (std::thread &t : threads) t.join();
  for (int p = 0; p < kPairs; ++p)
    for (const std::string &what : findings[p].faults) ADD_FAILURE() << what;
  const std::vector<Mapping> all = maps();
  for (const Node &n : nodes_) EXPECT_TRUE(maps_of(all, n.path).empty()) << n.path;
  EXPECT_EQ(open_descriptors(), fds_before);
}

// Failing opens race with good ones: a missing node leaves the out-parameter
// as it was, a node that cannot be mapped (a character device without
// mmap) leaves MAP_FAILED, and neither leaves a descriptor open.
TEST_F(Concurrency, FailedOpensLeaveNoDescriptorWhileOthersSucceed) {
  constexpr int kThreads = 6, kRounds = 300;
  const int fds_before = open_descriptors();
  const Node &good = make(false);
  std::vector<std::thread> threads;
  std::vector<Findings> findings(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        volatile ZeltErRegs *er = reinterpret_cast<volatile ZeltErRegs *>(&findings[t]);
        if (EvrOpen(&er, (dir_ + "/missing").c_str()) != -1 ||
            er != reinterpret_cast<volatile ZeltErRegs *>(&findings[t]))
          findings[t].add("missing node");
        volatile ZeltEgRegs *eg = nullptr;
        if (EvgOpen(&eg, "/dev/null") != -1 || eg != MAP_FAILED) findings[t].add("unmappable node");
        const Open o = open_node(good);
        if (o.fd < 0 || close_node(o) != 0) findings[t].add("good node");
        if (EvrClose(INT_MAX) != -1 || EvgClose(-1) != -1) findings[t].add("close of no board");
      }
    });
  }
  for (std::thread &t : threads) t.join();
  for (int t = 0; t < kThreads; ++t)
    for (const std::string &what : findings[t].faults)
      ADD_FAILURE() << "thread " << t << ": " << what;
  EXPECT_TRUE(maps_of(maps(), good.path).empty());
  EXPECT_EQ(open_descriptors(), fds_before);
}

// Descriptors past the first thousand live in record chunks that the first
// open to need one allocates; threads that need the same new chunk at once
// must agree on one, and their boards must still close right.
TEST_F(Concurrency, FirstUseOfAHighDescriptorRangeFromManyThreads) {
  rlimit lim{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
  constexpr rlim_t kNeed = 2200;
  if (lim.rlim_cur < kNeed) {
    lim.rlim_cur = lim.rlim_max < kNeed ? lim.rlim_max : kNeed;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
  if (lim.rlim_cur < kNeed) GTEST_SKIP() << "descriptor limit below " << kNeed;
  // Fill the low numbers so that every board gets one above 2047.
  std::vector<int> fillers;
  for (int fd = 0; fd < 2047;) {
    fd = ::open("/dev/null", O_RDONLY);
    if (fd < 0) break;
    fillers.push_back(fd);
  }
  constexpr int kThreads = 8, kBoardsEach = 2, kRounds = 20;
  nodes_.reserve(kThreads * kBoardsEach);
  std::vector<std::vector<const Node *>> per_thread(kThreads);
  for (int t = 0; t < kThreads; ++t)
    for (int b = 0; b < kBoardsEach; ++b) per_thread[t].push_back(&make((t + b) % 2 == 0));
  run_threads(per_thread, kRounds);
  for (int fd : fillers) ::close(fd);
  const std::vector<Mapping> all = maps();
  for (const Node &n : nodes_) EXPECT_TRUE(maps_of(all, n.path).empty()) << n.path;
}

}  // namespace
