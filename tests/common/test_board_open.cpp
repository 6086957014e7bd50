// Opening and closing boards through device nodes. Temporary files stand in
// for the nodes (byte N of the file is register offset N); /dev/null opens
// but refuses a mapping.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "egapi.h"
#include "erapi.h"

namespace {

// A file of `size` zero bytes standing in for a device node.
class NodeFile {
 public:
  NodeFile(const NodeFile &) = delete;
  NodeFile &operator=(const NodeFile &) = delete;
  explicit NodeFile(std::size_t size) {
    char tmpl[] = "/tmp/zelt-node-XXXXXX";
    const int fd = mkstemp(tmpl);
    path_ = tmpl;
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    close(fd);
  }
  ~NodeFile() { unlink(path_.c_str()); }
  const char *path() const { return path_.c_str(); }

  std::vector<unsigned char> read_bytes(std::size_t off, std::size_t n) const {
    std::vector<unsigned char> b(n);
    const int fd = open(path_.c_str(), O_RDONLY);
    EXPECT_EQ(pread(fd, b.data(), n, static_cast<off_t>(off)), static_cast<ssize_t>(n));
    close(fd);
    return b;
  }
  void write_bytes(std::size_t off, std::vector<unsigned char> b) const {
    const int fd = open(path_.c_str(), O_WRONLY);
    EXPECT_EQ(pwrite(fd, b.data(), b.size(), static_cast<off_t>(off)),
              static_cast<ssize_t>(b.size()));
    close(fd);
  }

 private:
  std::string path_;
};

bool mapped(const std::string &path) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(path) != std::string::npos) return true;
  return false;
}

bool fd_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

}  // namespace

TEST(BoardOpen, MissingNodeFailsAndLeavesPointerAlone) {
  volatile ZeltEgRegs *eg = reinterpret_cast<volatile ZeltEgRegs *>(0x1234);
  volatile ZeltErRegs *er = reinterpret_cast<volatile ZeltErRegs *>(0x5678);
  EXPECT_EQ(EvgOpen(&eg, "/nonexistent/evg"), -1);
  EXPECT_EQ(EvrOpen(&er, "/nonexistent/evr"), -1);
  EXPECT_EQ(eg, reinterpret_cast<volatile ZeltEgRegs *>(0x1234));
  EXPECT_EQ(er, reinterpret_cast<volatile ZeltErRegs *>(0x5678));
}

TEST(BoardOpen, RefusedMappingLeavesMapFailedAndNoDescriptor) {
  // The descriptor Open got is closed again: the next open gets that number.
  const int probe = open("/dev/null", O_RDONLY);
  close(probe);
  volatile ZeltErRegs *er = nullptr;
  EXPECT_EQ(EvrOpen(&er, "/dev/null"), -1);
  EXPECT_EQ(er, MAP_FAILED);
  EXPECT_FALSE(fd_open(probe));
  volatile ZeltEgRegs *eg = nullptr;
  EXPECT_EQ(EvgOpen(&eg, "/dev/null"), -1);
  EXPECT_EQ(eg, MAP_FAILED);
  EXPECT_FALSE(fd_open(probe));
}

// A regular file stands in for a node only when it holds the whole window:
// a shorter one is refused before it is mapped (an access past its end would
// kill the program with SIGBUS), keeps its bytes and leaves no descriptor.
TEST(BoardOpen, RegularFileShorterThanTheWindowIsRefused) {
  const struct {
    std::size_t size;
    bool generator;
  } cases[] = {{0, true},  {100, true},  {0x8000, true}, {0xFFFF, true},
               {0, false}, {100, false}, {0x7FFF, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.generator ? "EvgOpen" : "EvrOpen") + " of " +
                 std::to_string(c.size) + " bytes");
    NodeFile node(c.size);
    std::vector<unsigned char> bytes(c.size);
    for (std::size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    if (c.size) node.write_bytes(0, bytes);
    const int probe = open("/dev/null", O_RDONLY);
    close(probe);
    errno = 0;
    void *regs = nullptr;
    int fd;
    if (c.generator) {
      volatile ZeltEgRegs *eg = nullptr;
      fd = EvgOpen(&eg, node.path());
      regs = const_cast<ZeltEgRegs *>(eg);
    } else {
      volatile ZeltErRegs *er = nullptr;
      fd = EvrOpen(&er, node.path());
      regs = const_cast<ZeltErRegs *>(er);
    }
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(regs, MAP_FAILED);
    EXPECT_FALSE(fd_open(probe));
    EXPECT_FALSE(mapped(node.path()));
    if (c.size) {
      EXPECT_EQ(node.read_bytes(0, c.size), bytes);
    }
  }
}

// A file at least as large as the window is a register image: it opens, and
// the board's registers are its bytes (the generator's below).
TEST(BoardOpen, RegularFileAsLargeAsTheWindowOrLargerOpens) {
  for (std::size_t size : {std::size_t{0x8000}, std::size_t{0x10000}, std::size_t{0x12345}}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    NodeFile node(size);
    node.write_bytes(0x002C, {0x11, 0x00, 0x00, 0x01});  // FPGAVersion: form factor 1
    volatile ZeltErRegs *er = nullptr;
    const int fd = EvrOpen(&er, node.path());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(EvrGetFormFactor(er), 1);
    EXPECT_EQ(EvrSetFracDiv(er, 0x01020304), 0x01020304);  // reads back
    EXPECT_EQ(node.read_bytes(0x0080, 4), (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_EQ(EvrClose(fd), 0);
    EXPECT_FALSE(mapped(node.path()));
  }
}

// Neither a regular file nor a character device: a directory does not even
// open read-write; a named pipe opens, but is no board.
TEST(BoardOpen, DirectoryAndPipeAreNoBoards) {
  char dir[] = "/tmp/zelt-dir-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  volatile ZeltErRegs *er = reinterpret_cast<volatile ZeltErRegs *>(0x5678);
  errno = 0;
  EXPECT_EQ(EvrOpen(&er, dir), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(er, reinterpret_cast<volatile ZeltErRegs *>(0x5678));

  const std::string pipe = std::string(dir) + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int probe = open("/dev/null", O_RDONLY);
  close(probe);
  volatile ZeltEgRegs *eg = nullptr;
  errno = 0;
  EXPECT_EQ(EvgOpen(&eg, pipe.c_str()), -1);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(eg, MAP_FAILED);
  EXPECT_FALSE(fd_open(probe));
  unlink(pipe.c_str());
  rmdir(dir);
}

TEST(BoardOpen, WindowIsTheNodeBigEndian) {
  for (std::size_t size : {std::size_t{0x10000}, std::size_t{0x12345}}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    NodeFile node(size);
    node.write_bytes(0x0018, {0x00, 0x00, 0x01, 0x00});  // SWEvent: SWENA
    volatile ZeltEgRegs *eg = nullptr;
    const int fd = EvgOpen(&eg, node.path());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(EvgGetSWEventEnable(eg), 0x100);
    EXPECT_EQ(EvgEnable(eg, 1), static_cast<int>(0x80000000));
    EXPECT_EQ(node.read_bytes(0x0004, 4), (std::vector<unsigned char>{0x80, 0, 0, 0}));
    EXPECT_TRUE(mapped(node.path()));
    EXPECT_EQ(EvgClose(fd), 0);
    EXPECT_FALSE(mapped(node.path()));
    EXPECT_FALSE(fd_open(fd));
  }
}

TEST(BoardOpen, TwoBoardsAreIndependent) {
  NodeFile a(0x8000), b(0x8000);
  volatile ZeltErRegs *ra = nullptr, *rb = nullptr;
  const int fa = EvrOpen(&ra, a.path());
  const int fb = EvrOpen(&rb, b.path());
  ASSERT_GE(fa, 0);
  ASSERT_GE(fb, 0);
  EXPECT_NE(fa, fb);
  EXPECT_NE(ra, rb);
  EXPECT_EQ(EvrClose(fa), 0);
  EXPECT_FALSE(mapped(a.path()));
  EXPECT_EQ(EvrEnable(rb, 1), static_cast<int>(0x80000000));  // still usable
  EXPECT_EQ(b.read_bytes(0x0004, 1)[0], 0x80);
  EXPECT_EQ(EvrClose(fb), 0);
  EXPECT_FALSE(mapped(b.path()));
}

TEST(BoardOpen, CloseOfDescriptorNotOpenFails) {
  EXPECT_EQ(EvgClose(-1), -1);
  EXPECT_EQ(EvrClose(987654), -1);
  NodeFile node(0x8000);
  volatile ZeltErRegs *er = nullptr;
  const int fd = EvrOpen(&er, node.path());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(EvrClose(fd), 0);
  EXPECT_EQ(EvrClose(fd), -1);
}

// Close of a descriptor that holds no board still closes it, with close's
// result.
TEST(BoardOpen, CloseOfDescriptorWithoutBoardClosesIt) {
  for (int (*close_board)(int) : {EvgClose, EvrClose}) {
    const int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(close_board(fd), 0);
    EXPECT_FALSE(fd_open(fd));
  }
}

// Threads opening and closing their own boards at the same time: each Close
// releases the window its own Open mapped.
TEST(BoardOpen, ConcurrentOpenCloseOfDifferentBoards) {
  constexpr int kThreads = 8, kRounds = 200;
  std::vector<std::unique_ptr<NodeFile>> nodes;
  for (int t = 0; t < kThreads; ++t) nodes.push_back(std::make_unique<NodeFile>(0x10000));
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        volatile ZeltEgRegs *eg = nullptr;
        const int fd = EvgOpen(&eg, nodes[t]->path());
        if (fd < 0) {
          ++failures[t];
          continue;
        }
        EvgSendSWEvent(eg, t);
        if ((EvgSendSWEvent(eg, t) & 0xFF) != t) ++failures[t];
        if (EvgClose(fd) != 0) ++failures[t];
      }
    });
  }
  for (auto &th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_FALSE(mapped(nodes[t]->path()));
  }
}

TEST(DebugSwitch, StartsAtOne) { EXPECT_EQ(erapiDebug, 1u); }

// Close releases the window its Open mapped, even through the other board's
// Close: a generator's 64 KiB release on a receiver's 32 KiB window would
// also unmap whatever lies behind it.
TEST(BoardOpen, CloseReleasesExactlyTheWindowOpenMapped) {
  NodeFile node(0x8000);
  // New mappings are placed just below the last one: the window should land
  // right in front of this page.
  char *behind = static_cast<char *>(
      mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(behind, MAP_FAILED);
  behind[0] = 42;
  volatile ZeltErRegs *er = nullptr;
  const int fd = EvrOpen(&er, node.path());
  ASSERT_GE(fd, 0);
  if (reinterpret_cast<volatile char *>(er) + 0x8000 != behind) {
    EvrClose(fd);
    munmap(behind, 4096);
    GTEST_SKIP() << "the window did not land in front of the test's page";
  }
  EXPECT_EQ(EvgClose(fd), 0);
  EXPECT_FALSE(mapped(node.path()));
  EXPECT_EQ(behind[0], 42);  // still mapped
  munmap(behind, 4096);
}
