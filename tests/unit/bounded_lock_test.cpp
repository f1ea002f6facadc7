// Waiting for a lock another process holds: bounded, and the holder named.
#include "common/bounded_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "host_tree.h"

namespace trund::stand_in {
namespace {

// The kernel's name for this process. A forked child keeps it, so it is also the name expected for
// the holder.
std::string own_name() {
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TEST(BoundedLock, GivesUpAfterTheLimitNamingTheHolderThenGetsTheLockOnceItIsFree) {
  testing::HostTree tree;
  const std::string directory = tree.directory("arc");
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(release[1]);
    const int held = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (held < 0 || ::flock(held, LOCK_EX) != 0) ::_exit(2);
    char byte = 'r';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
    // Blocks until the parent closes its write end and read returns 0. The child closed its own
    // copy first, since an open write end would keep this read waiting for ever.
    while (::read(release[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(release[0]);
  char byte;
  // Waits for the child's byte, which it sends only once it holds the lock.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  // Opened after the fork: flock belongs to the open file description, so a descriptor shared with
  // the child would share its lock and never have to wait.
  const int mine = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(mine, 0);
  const auto started = std::chrono::steady_clock::now();
  const LockWait refused = lock_within(mine, LOCK_EX, std::chrono::milliseconds{200});
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(refused.locked);
  EXPECT_EQ(refused.error_number, 0);
  EXPECT_EQ(refused.holder, own_name() + ", process " + std::to_string(holder));
  EXPECT_GE(waited, std::chrono::milliseconds{200});
  EXPECT_LT(waited, std::chrono::seconds{2});

  ::close(release[1]);
  ::waitpid(holder, nullptr, 0);
  // The child has been reaped by now, so its descriptor is closed and its lock is gone.
  const LockWait granted = lock_within(mine, LOCK_EX, std::chrono::seconds{5});
  EXPECT_TRUE(granted.locked);
  EXPECT_EQ(flock_holder(mine), "") << "our own lock is nobody else's hold";
  ::close(mine);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace trund::stand_in
