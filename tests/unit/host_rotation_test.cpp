#include "common/host_rotation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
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

}  // namespace
}  // namespace trund::stand_in
