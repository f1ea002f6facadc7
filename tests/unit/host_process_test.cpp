#include "services/platform/host/host_process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace trund::host {
namespace {

// The answer is the stack limit this process started with (a whole number
// of pages), had without asking the kernel again.
TEST(HostProcess, FreeStackIsTheStackLimitTheProgramStartedWith) {
  HostProcess process([] {}, [] {});
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
  if (limit.rlim_cur == RLIM_INFINITY) {
    EXPECT_GE(process.free_stack_bytes(), 1u << 20);
    return;
  }
  const auto page = static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlim_t expected = (limit.rlim_cur + page - 1) / page * page;
  EXPECT_EQ(process.free_stack_bytes(), std::min<rlim_t>(expected, UINT32_MAX));
}

// A vector nobody set names the system's handler by its number; one set,
// also to 0, keeps what was set, and 0 and 255 are vectors like the others.
TEST(HostProcess, InterruptVectorsKeepWhatWasSet) {
  HostProcess process([] {}, [] {});
  EXPECT_EQ(process.interrupt_vector(0x24), 0xF000'0024u);
  process.set_interrupt_vector(0x24, 0x1234'5678u);
  process.set_interrupt_vector(0x00, 0);
  process.set_interrupt_vector(0xFF, 0xABCD'0001u);
  EXPECT_EQ(process.interrupt_vector(0x24), 0x1234'5678u);
  EXPECT_EQ(process.interrupt_vector(0x00), 0u);
  EXPECT_EQ(process.interrupt_vector(0xFF), 0xABCD'0001u);
  EXPECT_EQ(process.interrupt_vector(0x23), 0xF000'0023u);
}

}  // namespace
}  // namespace trund::host
