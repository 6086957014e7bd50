// A system's memory carries the layout number of the build that made it; a
// build laid out otherwise refuses to attach.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/region.h"

namespace {

using zelt::sim::Region;

int duplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

TEST(Region, AttachesOnlyToMemoryOfItsOwnLayout) {
  Region *made = Region::create(4096, 1, "region-test", true);
  ASSERT_NE(made, nullptr);
  int link[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, link), 0);
  close(link[1]);
  const char *why = nullptr;
  Region *same = Region::attach(duplicate(made->fd()), duplicate(link[0]), &why);
  ASSERT_NE(same, nullptr) << why;
  delete same;

  made->header().layout ^= 1;  // as another build would have laid it out
  EXPECT_EQ(Region::attach(duplicate(made->fd()), link[0], &why), nullptr);
  EXPECT_STREQ(why, zelt::sim::ANOTHER_BUILD);
  delete made;
}

}  // namespace
