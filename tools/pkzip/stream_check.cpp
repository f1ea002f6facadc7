#include "pkzip/stream_check.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace trund::pkzip {
namespace {

struct Job {
  std::size_t index;
  std::uint64_t file_offset;
  std::vector<std::uint8_t> compressed;
};

bool read_exactly(const StreamReader& read, std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const long got = read(buffer.subspan(filled));
    if (got <= 0) return false;
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

bool read_window(int fd, std::uint64_t offset, std::vector<std::uint8_t>& window) {
  window.resize(static_cast<std::size_t>(std::min<std::uint64_t>(window_bytes, offset)));
  std::size_t filled = 0;
  while (filled < window.size()) {
    const ssize_t got = ::pread(fd, window.data() + filled, window.size() - filled,
                                static_cast<off_t>(offset - window.size() + filled));
    if (got <= 0) return false;
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

// True when the chunk inflates to exactly its file bytes, ending the
// stream only when it must.
bool chunk_inflates(const Job& job, const StreamLayout::Chunk& chunk, bool ends_stream, int source_fd,
                    std::vector<std::uint8_t>& window, std::vector<std::uint8_t>& out) {
  if (!read_window(source_fd, job.file_offset, window)) return false;
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return false;
  if (!window.empty() &&
      inflateSetDictionary(&stream, window.data(), static_cast<uInt>(window.size())) != Z_OK) {
    inflateEnd(&stream);
    return false;
  }
  out.resize(static_cast<std::size_t>(chunk.size) + 1);  // room for one byte too many
  stream.next_in = const_cast<Bytef*>(job.compressed.data());
  stream.avail_in = static_cast<uInt>(job.compressed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  int status = Z_OK;
  while (status == Z_OK && stream.avail_in > 0 && stream.avail_out > 0) status = inflate(&stream, Z_SYNC_FLUSH);
  const std::size_t produced = out.size() - stream.avail_out;
  inflateEnd(&stream);
  const bool ended = status == Z_STREAM_END;
  return (ended || status == Z_OK || status == Z_BUF_ERROR) && ended == ends_stream && stream.avail_in == 0 &&
         produced == chunk.size && crc32(0, out.data(), static_cast<uInt>(produced)) == chunk.crc;
}

}  // namespace

std::optional<std::string> check_stream(const StreamReader& read, const StreamLayout& layout, int source_fd,
                                        unsigned workers) {
  workers = std::max(1u, workers);
  const std::size_t most_waiting = 2 * std::size_t{workers};
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> jobs;
  bool all_read = false;
  std::optional<std::string> failure;
  const auto fail = [&](std::string why) {
    std::lock_guard lock(mutex);
    if (!failure) failure = std::move(why);
    changed.notify_all();
  };

  std::vector<std::thread> threads;
  for (unsigned i = 0; i < workers; ++i) {
    threads.emplace_back([&] {
      std::vector<std::uint8_t> window;
      std::vector<std::uint8_t> out;
      for (;;) {
        Job job;
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return !jobs.empty() || all_read || failure; });
          if (failure || jobs.empty()) return;
          job = std::move(jobs.front());
          jobs.pop_front();
          changed.notify_all();
        }
        const bool last = job.index + 1 == layout.chunks.size();
        if (!chunk_inflates(job, layout.chunks[job.index], last && !layout.final_block_appended, source_fd,
                            window, out)) {
          fail("the new entry reads back differently");
        }
      }
    });
  }

  std::uint64_t file_offset = 0;
  for (std::size_t index = 0; index < layout.chunks.size(); ++index) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return jobs.size() < most_waiting || failure; });
      if (failure) break;
    }
    Job job{index, file_offset, std::vector<std::uint8_t>(layout.chunks[index].compressed_size)};
    if (!read_exactly(read, job.compressed)) {
      fail("the new entry is shorter than written");
      break;
    }
    file_offset += layout.chunks[index].size;
    std::lock_guard lock(mutex);
    jobs.push_back(std::move(job));
    changed.notify_all();
  }
  bool chunks_read = false;
  {
    std::lock_guard lock(mutex);
    chunks_read = !failure;
  }
  if (chunks_read) {
    std::vector<std::uint8_t> ending(layout.final_block_appended ? final_block.size() : 0);
    std::uint8_t beyond = 0;
    if (!read_exactly(read, ending) || !std::equal(ending.begin(), ending.end(), final_block.begin())) {
      fail("the new entry ends wrongly");
    } else if (read({&beyond, 1}) != 0) {
      fail("the new entry is longer than written");
    }
  }
  {
    std::lock_guard lock(mutex);
    all_read = true;
  }
  changed.notify_all();
  for (auto& thread : threads) thread.join();
  return failure;
}

}  // namespace trund::pkzip
