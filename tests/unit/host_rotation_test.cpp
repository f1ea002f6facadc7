#include "common/host_rotation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "host_tree.h"

namespace trund::stand_in {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The pause after the name moves is what lets an open that found the name
// just before reach the lease: work done in it never makes it shorter,
// and work longer than the pause is waited for whole.
TEST(HostRotation, APauseWithWorkMeanwhileLastsAtLeastThePauseAndTheWork) {
  testing::HostTree tree;
  const std::string path = tree.file("CALLS.LOG", "line\r\n");
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  HostRotation host(path, descriptor);
  for (const milliseconds work : {milliseconds{0}, milliseconds{4}, milliseconds{15}}) {
    bool worked = false;
    const auto started = steady_clock::now();
    host.pause_doing(Wait::for_lookups, [&] {
      std::this_thread::sleep_for(work);
      worked = true;
    });
    const auto took = steady_clock::now() - started;
    EXPECT_TRUE(worked);
    EXPECT_GE(took, milliseconds{10}) << work.count() << " ms of work";
    EXPECT_GE(took, work) << work.count() << " ms of work";
  }
  ::close(descriptor);
}

// The cut unit is asked once a rotation; what the file holds is asked
// every time, so growth after the first look is seen.
TEST(HostRotation, TheOpenFileIsLookedAtAfreshWhileItsCutUnitStays) {
  testing::HostTree tree;
  const std::string path = tree.file("CALLS.LOG", "line\r\n");
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  struct stat info {};
  ASSERT_EQ(::fstat(descriptor, &info), 0);
  HostRotation host(path, descriptor);
  const FileFacts first = host.opened();
  std::ofstream(path, std::ios::app) << "another line\r\n";
  const FileFacts second = host.opened();
  EXPECT_EQ(first.size, 6u);
  EXPECT_EQ(second.size, 6u + 14u);
  EXPECT_GE(first.block_size, static_cast<std::uint64_t>(info.st_blksize));
  EXPECT_EQ(second.block_size, first.block_size);
  ::close(descriptor);
}

}  // namespace
}  // namespace trund::stand_in
