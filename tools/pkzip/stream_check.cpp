#include "pkzip/stream_check.h"

#include <libdeflate.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>


namespace trund::pkzip {
namespace {

// One chunk's stored bytes, read from the stream, with room after them
// for a final block.
struct Job {
  std::size_t index;
  std::unique_ptr<std::uint8_t[]> bytes;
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

// The most that a chunk of the layout holds of field.
std::size_t largest(const StreamLayout& layout, std::uint64_t StreamLayout::Chunk::*field) {
  std::uint64_t most = 0;
  for (const auto& chunk : layout.chunks) most = std::max(most, chunk.*field);
  return static_cast<std::size_t>(most);
}

// Inflates one chunk as a whole-buffer inflater can: as a stream of its
// own, which, when the chunk must not end the entry's stream, ends with an
// empty final block after it. The chunk is inflated with nothing before
// it, so a match that reaches back before its start is refused: the
// archiver's chunks never refer to the one before, so within the whole
// entry every chunk inflates as it does alone.
class ChunkInflater {
 public:
  explicit ChunkInflater(const StreamLayout& layout)
      : layout_(layout),
        decompressor_(libdeflate_alloc_decompressor()),
        room_(largest(layout, &StreamLayout::Chunk::size) + 1),
        out_(decompressor_ ? new (std::nothrow) std::uint8_t[room_] : nullptr) {}
  ~ChunkInflater() { libdeflate_free_decompressor(decompressor_); }
  ChunkInflater(const ChunkInflater&) = delete;
  ChunkInflater& operator=(const ChunkInflater&) = delete;

  bool ready() const { return out_ != nullptr; }

  // True when the chunk inflates to exactly its file bytes, ending the
  // stream only when it must.
  bool inflates(Job& job) const {
    const StreamLayout::Chunk& chunk = layout_.chunks[job.index];
    const bool ends_stream = job.index + 1 == layout_.chunks.size() && !layout_.final_block_appended;
    std::uint8_t* const bytes = job.bytes.get();
    const auto stored_end = static_cast<std::size_t>(chunk.compressed_size);
    std::size_t end = stored_end;
    if (!ends_stream) {
      // A chunk that does not end the stream ends with an empty stored block.
      if (chunk.compressed_size < empty_stored_lengths.size() ||
          !std::equal(empty_stored_lengths.begin(), empty_stored_lengths.end(),
                      bytes + stored_end - empty_stored_lengths.size())) {
        return false;
      }
      std::copy(final_block.begin(), final_block.end(), bytes + stored_end);
      end += final_block.size();
    }
    std::size_t used = 0;
    std::size_t produced = 0;
    return libdeflate_deflate_decompress_ex(decompressor_, bytes, end, out_.get(), room_, &used, &produced) ==
               LIBDEFLATE_SUCCESS &&
           used == end && produced == chunk.size &&
           libdeflate_crc32(0, out_.get(), static_cast<std::size_t>(chunk.size)) == chunk.crc;
  }

  static std::size_t job_room(const StreamLayout& layout) {
    return largest(layout, &StreamLayout::Chunk::compressed_size) + final_block.size();
  }

 private:
  const StreamLayout& layout_;
  libdeflate_decompressor* decompressor_;
  std::size_t room_;
  std::unique_ptr<std::uint8_t[]> out_;
};

// The chunks are read in order by the caller and inflated by the threads,
// or by the caller itself when there are none; one buffer per thread and
// one more are in use at a time.
class ChunkChecks {
 public:
  ChunkChecks(const StreamLayout& layout, unsigned threads) : layout_(layout) {
    try {
      for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run_thread(); });
    } catch (const std::system_error&) {
      // Checked on the threads there are, or by the caller.
    }
    if (threads_.empty()) {
      own_inflater_ = std::make_unique<ChunkInflater>(layout);
      if (!own_inflater_->ready()) fail("there is not enough memory to check the new entry");
    }
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i <= threads_.size(); ++i) {
      spare_.emplace_back(new (std::nothrow) std::uint8_t[ChunkInflater::job_room(layout)]);
      if (!spare_.back() && !failure_) failure_ = "there is not enough memory to check the new entry";
    }
  }

  ~ChunkChecks() {
    {
      std::lock_guard lock(mutex_);
      all_read_ = true;
    }
    jobs_changed_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

  void fail(std::string why) {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(why);
    jobs_changed_.notify_all();
    progress_.notify_all();
  }

  // Reads chunk index from the stream and has it checked; false once
  // something failed.
  bool check_next(const StreamReader& read, std::size_t index) {
    Job job{index, nullptr};
    {
      std::unique_lock lock(mutex_);
      progress_.wait(lock, [&] { return !spare_.empty() || failure_; });
      if (failure_) return false;
      job.bytes = std::move(spare_.back());
      spare_.pop_back();
      ++unchecked_;
    }
    if (!read_exactly(read, {job.bytes.get(), static_cast<std::size_t>(layout_.chunks[index].compressed_size)})) {
      fail("the new entry is shorter than written");
      return false;
    }
    if (own_inflater_) {
      const bool inflated = own_inflater_->inflates(job);
      finish(inflated, std::move(job.bytes));
    } else {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      jobs_changed_.notify_one();
    }
    return true;
  }

  // Waits for every check; what failed, if anything did.
  std::optional<std::string> outcome() {
    std::unique_lock lock(mutex_);
    progress_.wait(lock, [&] { return failure_ || unchecked_ == 0; });
    return failure_;
  }

 private:
  // The count of unchecked chunks falls under the same lock that records
  // the chunk's failure, so outcome() never sees a chunk done before its
  // result is in.
  void finish(bool inflated, std::unique_ptr<std::uint8_t[]> bytes) {
    std::lock_guard lock(mutex_);
    --unchecked_;
    if (!inflated && !failure_) failure_ = "the new entry reads back differently";
    spare_.push_back(std::move(bytes));
    progress_.notify_one();
  }

  void run_thread() {
    const ChunkInflater inflater(layout_);
    if (!inflater.ready()) fail("there is not enough memory to check the new entry");
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        jobs_changed_.wait(lock, [&] { return !jobs_.empty() || all_read_ || failure_; });
        if (failure_ || jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      const bool inflated = inflater.inflates(job);
      finish(inflated, std::move(job.bytes));
    }
  }

  const StreamLayout& layout_;
  std::mutex mutex_;
  // The threads wait on jobs_changed_ for a job; the caller on progress_
  // for a spare buffer or the end of the checks, each woken alone.
  std::condition_variable jobs_changed_;
  std::condition_variable progress_;
  std::vector<std::unique_ptr<std::uint8_t[]>> spare_;
  std::deque<Job> jobs_;
  // Chunks read from the stream whose inflation has not finished.
  std::size_t unchecked_ = 0;
  bool all_read_ = false;
  std::optional<std::string> failure_;
  std::unique_ptr<ChunkInflater> own_inflater_;
  std::vector<std::thread> threads_;
};

}  // namespace

std::optional<std::string> check_stream(const StreamReader& read, const StreamLayout& layout, unsigned workers) {
  const unsigned threads =
      workers < 2 || layout.chunks.size() < 2
          ? 0
          : static_cast<unsigned>(std::min<std::size_t>(workers, layout.chunks.size()));
  ChunkChecks checks(layout, threads);
  for (std::size_t index = 0; index < layout.chunks.size(); ++index) {
    if (!checks.check_next(read, index)) break;
  }
  if (auto failure = checks.outcome()) return failure;
  std::vector<std::uint8_t> ending(layout.final_block_appended ? final_block.size() : 0);
  std::uint8_t beyond = 0;
  if (!read_exactly(read, ending) || !std::equal(ending.begin(), ending.end(), final_block.begin())) {
    return "the new entry ends wrongly";
  }
  if (read({&beyond, 1}) != 0) return "the new entry is longer than written";
  return std::nullopt;
}

}  // namespace trund::pkzip
