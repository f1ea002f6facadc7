#include "common/head_crc.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "common/read_at.h"

namespace trund::stand_in {
namespace {

// Read in pieces of 128 KiB, left uninitialised: as fast as larger ones,
// and the peak memory is not raised by it.
constexpr std::size_t piece_bytes = std::size_t{128} << 10;
// Less than this for a thread costs more to start it than it saves: a
// 16 MiB head was summed in 1.0 ms on eight runs of 2 MiB, in 3.0 ms on
// two of 8 MiB (15 processors, tmpfs).
constexpr std::uint64_t least_bytes_per_thread = std::uint64_t{2} << 20;
// With at most this many runs, the runs before the last, rounded up to
// whole pieces, never take more than the whole head.
constexpr std::uint64_t most_runs = 64;

struct Run {
  std::uint64_t start;
  std::uint64_t size;
  std::optional<std::uint32_t> crc;
};

void sum(int descriptor, Run& run) {
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(piece_bytes);
  std::uint32_t crc = 0;
  for (std::uint64_t done = 0; done < run.size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece_bytes, run.size - done));
    if (read_at(descriptor, {buffer.get(), want}, run.start + done) != static_cast<long>(want)) return;
    crc = libdeflate_crc32(crc, buffer.get(), want);
    done += want;
  }
  run.crc = crc;
}

}  // namespace

std::optional<std::uint32_t> crc_of_head(int descriptor, std::uint64_t size, unsigned processors) {
  return crc_of_head_beside(descriptor, size, [] {}, processors);
}

std::optional<std::uint32_t> crc_of_head_beside(int descriptor, std::uint64_t size,
                                                const std::function<void()>& meanwhile, unsigned processors) {
  const std::uint64_t useful = std::clamp<std::uint64_t>(size / least_bytes_per_thread, 1, most_runs);
  const auto count = static_cast<std::size_t>(std::clamp<std::uint64_t>(processors, 1, useful));
  // Runs of whole pieces, the last one taking what is left.
  const std::uint64_t run_bytes = (size / count + piece_bytes - 1) / piece_bytes * piece_bytes;
  std::vector<Run> runs;
  for (std::uint64_t start = 0; runs.size() < count; start += run_bytes) {
    runs.push_back({start, runs.size() + 1 == count ? size - start : run_bytes, std::nullopt});
  }
  // Each run is taken by whoever is free first: a thread that started
  // late, or that the scheduler kept waiting, leaves its run to the
  // others instead of holding up the whole.
  std::atomic<std::size_t> next_run{0};
  const auto sum_free_runs = [&] {
    for (std::size_t i = next_run++; i < runs.size(); i = next_run++) sum(descriptor, runs[i]);
  };
  {
    // Joined before the runs are read, also when meanwhile throws.
    std::vector<std::jthread> threads;
    try {
      for (std::size_t started = 1; started < runs.size(); ++started) threads.emplace_back(sum_free_runs);
    } catch (const std::system_error&) {
      // The runs no thread took are summed here.
    }
    meanwhile();
    sum_free_runs();
  }
  std::uint32_t crc = 0;
  for (const Run& run : runs) {
    if (!run.crc) return std::nullopt;
    crc = static_cast<std::uint32_t>(crc32_combine(crc, *run.crc, static_cast<z_off_t>(run.size)));
  }
  return crc;
}

}  // namespace trund::stand_in
