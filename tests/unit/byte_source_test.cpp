/*
 * Checks how a byte source reads through simulated DOS calls: block sizes, the end of input,
 * putting a byte back, and the error number for a failed read. Each test builds a source over
 * given bytes, draws from it and compares both the bytes and the log of read requests. Disk files
 * and character devices differ in all but the putting back.
 */
#include "services/byte_source.h"

#include <gtest/gtest.h>

#include <string>

#include "byte_sources.h"
#include "failure_of.h"
#include "test_values.h"

namespace trund {
namespace {

using testing::failure_of;
using testing::SimSources;

std::vector<std::size_t> requested_sizes(const sim::SimFiles& files) {
  std::vector<std::size_t> sizes;
  for (const auto& call : files.reads) sizes.push_back(call.requested);
  return sizes;
}

// 1300 bytes arrive as 512, 512 and 276. The short third read is not taken as the end; a fourth,
// which returns nothing, is.
TEST(ByteSource, ADiskFileIsReadIn512ByteBlocksUntilAReadOfNothing) {
  SimSources sim;
  std::string bytes;
  for (int i = 0; i < 1300; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  ByteSource source = sim.disk_file(bytes);
  EXPECT_EQ(SimSources::rest(source), bytes);
  EXPECT_EQ(requested_sizes(sim.files), (std::vector<std::size_t>{512, 512, 512, 512}));
  EXPECT_EQ(value_of(source.next()), std::nullopt);
  EXPECT_EQ(sim.files.reads.size(), 4u) << "the end stays without asking DOS again";
}

TEST(ByteSource, ACharacterDeviceIsReadOneByteAtATimeAndDeliversCtrlZ) {
  SimSources sim;
  ByteSource source = sim.character_device("a\x1a" "b");
  EXPECT_EQ(SimSources::rest(source), "a\x1a" "b");
  EXPECT_EQ(requested_sizes(sim.files), (std::vector<std::size_t>{1, 1, 1, 1}));
}

// All five bytes came with the first block, so the cd behind the Ctrl-Z is dropped and no second
// read follows.
TEST(ByteSource, CtrlZEndsADiskFileForGood) {
  SimSources sim;
  ByteSource source = sim.disk_file("ab\x1a" "cd");
  EXPECT_EQ(SimSources::rest(source), "ab");
  EXPECT_EQ(value_of(source.next()), std::nullopt);
  EXPECT_EQ(sim.files.reads.size(), 1u);
}

TEST(ByteSource, UnreadDeliversTheSameByteAgainAlsoAcrossARefill) {
  SimSources sim;
  ByteSource source = sim.disk_file(std::string(512, 'x') + "yz");
  // Uses up the first block exactly, so y is the first byte of the second one and is put back
  // right after the refill.
  for (int i = 0; i < 512; ++i) value_of(source.next());
  EXPECT_EQ(value_of(source.next()), 'y');
  source.unread();
  EXPECT_EQ(value_of(source.next()), 'y');
  EXPECT_EQ(value_of(source.next()), 'z');

  ByteSource device = sim.character_device("pq");
  EXPECT_EQ(value_of(device.next()), 'p');
  device.unread();
  EXPECT_EQ(value_of(device.next()), 'p');
  EXPECT_EQ(value_of(device.next()), 'q');
}

TEST(ByteSource, AFailedReadRaisesByTheKindOfUnitAndTheExtendedError) {
  struct Case {
    bool character_device;
    platform::DosVersion version;
    std::optional<std::uint16_t> extended;
    sim::Refusal refusal;
    ErrorNumber expected;
  };
  const platform::DosError denied{5};
  // A device gives 57, or 24 for a critical error. A disk file gives 70 when the extended error is
  // 32 or 33, which is asked for from DOS 3.0 on, and otherwise 75, or 71 for a critical error.
  // The last case shows the order: extended error 32 wins over the critical error.
  const Case cases[] = {
      {true, {3, 30}, 32, denied, 57},
      {false, {3, 0}, 32, denied, 70},
      {false, {3, 30}, 33, denied, 70},
      {false, {3, 30}, 5, denied, 75},
      {false, {2, 11}, 32, denied, 75},  // DOS 2 has no extended error
      {false, {5, 0}, std::nullopt, platform::DosError{6}, 75},
      {false, {5, 0}, std::nullopt, platform::disk_critical_error(2), 71},
      {true, {5, 0}, std::nullopt, platform::character_device_critical_error(2), 24},
      {false, {3, 30}, 32, platform::disk_critical_error(2), 70},
  };
  for (const Case& c : cases) {
    SimSources sim;
    sim.process.dos_version = c.version;
    sim.files.scripted_extended_error = c.extended;
    ByteSource source = c.character_device ? sim.character_device("abc") : sim.disk_file("abc");
    sim.files.refuse(sim::Call::read, c.character_device ? "C:\\TTY" : "C:\\IN.TXT", c.refusal);
    EXPECT_EQ(failure_of([&] { return source.next(); }), c.expected) << c.character_device << " " << int{c.version.major};
  }
}

}  // namespace
}  // namespace trund
