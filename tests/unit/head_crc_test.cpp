#include "common/head_crc.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "host_tree.h"

namespace trund::stand_in {
namespace {

constexpr std::uint64_t mib = 1 << 20;

// A file of random bytes, open for reading.
struct RandomFile {
  RandomFile(std::size_t size, unsigned seed) : bytes(size, '\0') {
    std::mt19937 random(seed);
    for (char& byte : bytes) byte = static_cast<char>(random());
    descriptor = ::open(tree.file("f", bytes).c_str(), O_RDONLY);
  }
  ~RandomFile() { ::close(descriptor); }
  RandomFile(const RandomFile&) = delete;
  RandomFile& operator=(const RandomFile&) = delete;

  // The CRC-32 of the first size bytes in one pass; none past the end.
  std::optional<std::uint32_t> crc_of_first(std::uint64_t size) const {
    if (size > bytes.size()) return std::nullopt;
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(size)));
  }

  testing::HostTree tree;
  std::string bytes;
  int descriptor = -1;
};

// Heads split into runs on several threads, at sizes where the runs
// change (2 MiB a run) and ends that are no whole 128 KiB piece, give the
// CRC-32 of one pass; a head longer than the file gives none.
TEST(CrcOfHead, RunsOnSeveralThreadsJoinToTheCrcOfOnePass) {
  const RandomFile file(26 * mib + 5, 20);
  const int descriptor = file.descriptor;
  ASSERT_GE(descriptor, 0);
  for (const std::uint64_t size : {std::uint64_t{0}, std::uint64_t{1}, 2 * mib - 1, 2 * mib, 8 * mib - 1, 16 * mib, 16 * mib + 1,
                                   26 * mib + 5}) {
    const auto expected = file.crc_of_first(size);
    for (const unsigned processors : {1u, 2u, 3u, 200u}) {
      EXPECT_EQ(crc_of_head(descriptor, size, processors), expected) << size << " bytes, " << processors;
    }
  }
  for (const unsigned processors : {1u, 3u}) EXPECT_FALSE(crc_of_head(descriptor, 26 * mib + 6, processors));
}

// With work run meanwhile on the calling thread, the head still reads to
// the CRC-32 of one pass (the calling thread summing what the others left),
// the work runs once and there, and a head longer than the file gives none.
TEST(CrcOfHead, ReadBesideWorkOnTheCallingThread) {
  const RandomFile file(9 * mib + 3, 21);
  const int descriptor = file.descriptor;
  ASSERT_GE(descriptor, 0);
  const auto caller = std::this_thread::get_id();
  for (const std::uint64_t size : {std::uint64_t{0}, mib, 9 * mib + 3, 9 * mib + 4}) {
    const auto expected = file.crc_of_first(size);
    for (const unsigned processors : {1u, 4u, 200u}) {
      int runs = 0;
      bool on_caller = false;
      // While it sleeps, other threads (if any) sum their runs; with one
      // processor the calling thread sums them all afterwards.
      const auto work = [&] {
        ++runs;
        on_caller = std::this_thread::get_id() == caller;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      };
      EXPECT_EQ(crc_of_head_beside(descriptor, size, work, processors), expected) << size << " bytes, " << processors;
      EXPECT_EQ(runs, 1);
      EXPECT_TRUE(on_caller);
    }
  }
}

}  // namespace
}  // namespace trund::stand_in
