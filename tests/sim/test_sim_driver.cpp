// The driver stand-in: the device nodes keep the driver contract, and every
// other path and descriptor goes to the C library untouched.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "sim_fixture.h"

namespace {

namespace sim = zelt::sim;

// The tests count on the fixture leaving one generator and one receiver open: er, evg_fd and
// evr_fds come from it, and evr1 and evg1 are absent because of that count.
class Driver : public simt::Boards {};

int open_node(const std::string &path, int flags = O_RDWR) { return ::open(path.c_str(), flags); }

}  // namespace

TEST_F(Driver, NodesOpenReadWriteAndOnlyForBoardsThatExist) {
  const struct {
    std::string path;
    int flags;
    int err;  // 0: opens
  } cases[] = {
      {"/dev/zelt-sim/evr0", O_RDWR, 0},        {"/dev/zelt-sim/evg0", O_RDWR | O_CLOEXEC, 0},
      {"/dev/zelt-sim/evr0", O_RDONLY, EACCES}, {"/dev/zelt-sim/evr0", O_WRONLY, EACCES},
      {"/dev/zelt-sim/evr1", O_RDWR, ENOENT},   {"/dev/zelt-sim/evg1", O_RDWR, ENOENT},
      {"/dev/zelt-sim/evr00", O_RDWR, ENOENT},  {"/dev/zelt-sim/evr", O_RDWR, ENOENT},
      {"/dev/zelt-sim/other", O_RDWR, ENOENT},
  };
  // A node name must match to the letter: evr00 names no board although its number reads as 0.
  // Access is checked as well: a receiver that exists still refuses read-only or write-only opens
  // with EACCES.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    errno = 0;
    const int fd = open_node(c.path, c.flags);
    if (c.err == 0) {
      EXPECT_GE(fd, 0);
      EXPECT_EQ(::close(fd), 0);
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(errno, c.err);
    }
  }
  // openat is an entry of its own in the C library, so the driver must answer there too; with an
  // absolute path AT_FDCWD plays no part.
  const int fd = ::openat(AT_FDCWD, "/dev/zelt-sim/evr0", O_RDWR);
  EXPECT_GE(fd, 0);
  ::close(fd);
}

TEST_F(Driver, OnlyTheWholeWindowSharedAtOffsetZeroMaps) {
  const struct {
    const char *node;
    std::size_t len;
    int flags;
    off_t off;
    bool maps;
  } cases[] = {
      {"/dev/zelt-sim/evg0", 0x10000, MAP_SHARED, 0, true},
      {"/dev/zelt-sim/evr0", 0x8000, MAP_SHARED, 0, true},
      {"/dev/zelt-sim/evr0", 0x8000, MAP_SHARED_VALIDATE, 0, true},
      {"/dev/zelt-sim/evg0", 0x8000, MAP_SHARED, 0, false},
      {"/dev/zelt-sim/evr0", 0x10000, MAP_SHARED, 0, false},
      {"/dev/zelt-sim/evr0", 0x1000, MAP_SHARED, 0, false},
      {"/dev/zelt-sim/evr0", 0x8000, MAP_SHARED, 0x1000, false},
      {"/dev/zelt-sim/evr0", 0x8000, MAP_PRIVATE, 0, false},
  };
  // The refused rows break one condition at a time: a length that is the other board's or a single
  // page, an offset of one page, a private mapping. The generator's window is 0x10000 bytes and
  // the receiver's 0x8000, so each length is right for one node and wrong for the other.
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.node << " len " << c.len << " flags " << c.flags << " off " << c.off);
    const int fd = open_node(c.node);
    ASSERT_GE(fd, 0);
    errno = 0;
    void *w = ::mmap(nullptr, c.len, PROT_READ | PROT_WRITE, c.flags, fd, c.off);
    if (c.maps) {
      ASSERT_NE(w, MAP_FAILED);
      EXPECT_EQ(::munmap(w, c.len), 0);
    } else {
      EXPECT_EQ(w, MAP_FAILED);
      EXPECT_EQ(errno, EINVAL);
    }
    ::close(fd);
  }
}

TEST_F(Driver, EveryWindowOfABoardShowsTheSameBoard) {
  const int fd = open_node("/dev/zelt-sim/evr0");
  auto *second = static_cast<volatile unsigned int *>(
      ::mmap(nullptr, 0x8000, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  ASSERT_NE(static_cast<volatile void *>(second), MAP_FAILED);
  ::close(fd);  // the mapping outlives the descriptor, as with a driver
  // The pointer counts 4-byte words, so byte offset 0x100 is element 64, the place of
  // Prescaler[0]. Registers are big-endian: the swap on the way in and the one on the way out
  // cancel on a little-endian host.
  second[0x100 / 4] = __builtin_bswap32(0x12345678);
  EXPECT_EQ(__builtin_bswap32(er->Prescaler[0]), 0x12345678u);
  errno = 0;
  // Half of the 0x8000 bytes. A window goes as a whole or not at all, so the refused call leaves
  // it in place for the full munmap after it.
  EXPECT_EQ(::munmap(const_cast<unsigned int *>(second), 0x4000), -1);  // part of a window
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(::munmap(const_cast<unsigned int *>(second), 0x8000), 0);
}

TEST_F(Driver, AsynchronousModeAndOwnerAreKeptPerDescriptor) {
  const int a = evr_fds[0], b = open_node("/dev/zelt-sim/evr0", O_RDWR | O_NONBLOCK);
  EXPECT_EQ(::fcntl(a, F_GETFL), O_RDWR);
  EXPECT_EQ(::fcntl(b, F_GETFL), O_RDWR | O_NONBLOCK);
  EXPECT_EQ(::fcntl(a, F_GETOWN), 0);
  EXPECT_EQ(::fcntl(a, F_SETOWN, getpid()), 0);
  EXPECT_EQ(::fcntl(a, F_SETFL, ::fcntl(a, F_GETFL) | O_ASYNC), 0);
  EXPECT_EQ(::fcntl(a, F_GETOWN), getpid());
  EXPECT_EQ(::fcntl(a, F_GETFL), O_RDWR | O_ASYNC);
  EXPECT_EQ(::fcntl(b, F_GETFL), O_RDWR | O_NONBLOCK);
  EXPECT_EQ(::fcntl(b, F_GETOWN), 0);
  // Requests the driver does not keep itself work on the descriptor.
  EXPECT_EQ(::fcntl(b, F_SETFD, FD_CLOEXEC), 0);
  EXPECT_EQ(::fcntl(b, F_GETFD), FD_CLOEXEC);
  ::close(b);
}

TEST_F(Driver, OnlyTheAcknowledgeOfAReceiverIsARequest) {
  EXPECT_EQ(::ioctl(evr_fds[0], EVR_IRQ_HANDLED), 0);
  errno = 0;
  EXPECT_EQ(::ioctl(evg_fd, EVR_IRQ_HANDLED), -1);
  EXPECT_EQ(errno, ENOTTY);
  errno = 0;
  // The right descriptor with another request number: success depends on both the board and the
  // number.
  EXPECT_EQ(::ioctl(evr_fds[0], 0xDC02), -1);
  EXPECT_EQ(errno, ENOTTY);
}

TEST_F(Driver, OtherFilesAndDescriptorsPassThroughUntouched) {
  // With boards open, so that every call looks at the descriptor first.
  char path[] = "/tmp/zelt-sim-passXXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "0123456789abcdef", 16), 16);
  ::close(fd);

  const int f = ::open(path, O_RDWR);
  ASSERT_GE(f, 0);
  EXPECT_EQ(::fcntl(f, F_GETFL) & O_ACCMODE, O_RDWR);
  EXPECT_EQ(::fcntl(f, F_SETFL, O_NONBLOCK), 0);
  EXPECT_NE(::fcntl(f, F_GETFL) & O_NONBLOCK, 0);
  void *m = ::mmap(nullptr, 16, PROT_READ | PROT_WRITE, MAP_SHARED, f, 0);
  ASSERT_NE(m, MAP_FAILED);
  EXPECT_EQ(std::memcmp(m, "0123456789abcdef", 16), 0);
  // The store through the mapping must show up in pread below, which holds only if the file itself
  // was mapped shared and not a copy.
  static_cast<char *>(m)[0] = 'X';
  EXPECT_EQ(::munmap(m, 16), 0);
  char c = 0;
  EXPECT_EQ(::pread(f, &c, 1, 0), 1);
  EXPECT_EQ(c, 'X');
  EXPECT_EQ(::close(f), 0);
  errno = 0;
  EXPECT_EQ(::close(f), -1);  // closed already: the C library's answer
  EXPECT_EQ(errno, EBADF);

  const int at = ::openat(AT_FDCWD, path, O_RDONLY);
  EXPECT_GE(at, 0);
  ::close(at);
  errno = 0;
  EXPECT_EQ(::open("/tmp/zelt-sim-no-such-file", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  ::unlink(path);

  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ASSERT_EQ(::write(p[1], "abc", 3), 3);
  int pending = 0;
  EXPECT_EQ(::ioctl(p[0], FIONREAD, &pending), 0);
  EXPECT_EQ(pending, 3);
  ::close(p[0]);
  ::close(p[1]);

  // An anonymous mapping has descriptor -1, which must not be taken for a board's.
  void *anon = ::mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(anon, MAP_FAILED);
  static_cast<char *>(anon)[8191] = 1;
  EXPECT_EQ(::munmap(anon, 8192), 0);
  EXPECT_EQ(sim::trace::count(), 0u);  // none of it reached a board
}

TEST_F(Driver, BoardsKeepTheirRegistersAcrossCloseAndOpen) {
  EvrSetPrescaler(er, 5, 77);
  EvrClose(evr_fds[0]);
  // evr_fds must name open descriptors, so the closed one is taken out here and the new one put in
  // after the open.
  evr_fds.clear();
  volatile ZeltErRegs *again = nullptr;
  const int fd = EvrOpen(&again, sim::evr_path(0).c_str());
  ASSERT_GE(fd, 0);
  evr_fds.push_back(fd);
  // Read through the new mapping: 77 was written before the close, so it lives in the board and
  // not in the open descriptor.
  EXPECT_EQ(__builtin_bswap32(again->Prescaler[5]), 77u);
}

TEST_F(Driver, AForkedChildWorksOnACopyOfTheBoards) {
  EvrSetPrescaler(er, 2, 5);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child reports by exit status, since a failed expectation in its copy of the test would
    // not reach the parent. _exit keeps it from running the parent's cleanup.
    const bool same = EvrSetPrescaler(er, 2, 9) == 9 && __builtin_bswap32(er->Prescaler[2]) == 9;
    _exit(same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A shared mapping would normally carry the child's 9 over to the parent; the 5 set before the
  // fork shows that the child got boards of its own.
  EXPECT_EQ(__builtin_bswap32(er->Prescaler[2]), 5u);
}
