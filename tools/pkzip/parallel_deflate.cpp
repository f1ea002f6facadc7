#include "pkzip/parallel_deflate.h"

#include <libdeflate.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "pkzip/chunk_compressor.h"
#include "common/processors.h"
#include "common/read_at.h"

namespace trund::pkzip {
namespace {

// The chunks that the file is expected to give, the last perhaps empty.
std::uint64_t expected_chunks(int fd, const DeflateSettings& settings, std::uint64_t most) {
  struct stat status {};
  const std::uint64_t size =
      std::min(most, ::fstat(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0);
  return size / settings.chunk_bytes + 1;
}

// How many threads compress that many chunks: none for one chunk or one
// processor, since read() then does the work itself.
unsigned compressing_threads(const DeflateSettings& settings, std::uint64_t chunks) {
  if (settings.workers < 2 || chunks < 2) return 0;
  return static_cast<unsigned>(std::min<std::uint64_t>(settings.workers, chunks));
}

}  // namespace

DeflateSettings default_deflate_settings() {
  return DeflateSettings{.level = 6, .chunk_bytes = std::size_t{256} << 10,
                         .workers = std::min(stand_in::usable_processors(), 64u)};
}

struct ParallelDeflate::Piece {
  enum class State { unclaimed, claimed, done };
  State state = State::unclaimed;
  std::unique_ptr<std::uint8_t[]> output;  // kept for the next chunk in this place
  std::size_t length = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressed_crc = 0;
  bool inflates = false;
  bool failed = false;
};

struct ParallelDeflate::Workspace {
  explicit Workspace(const DeflateSettings& settings)
      : compressor(settings.level), input(std::make_unique_for_overwrite<std::uint8_t[]>(settings.chunk_bytes)) {}
  ChunkCompressor compressor;
  std::unique_ptr<std::uint8_t[]> input;
};

ParallelDeflate::ParallelDeflate(int fd, DeflateSettings settings, std::uint64_t size)
    : fd_(fd), settings_(settings), size_(size) {
  settings_.chunk_bytes = std::max(settings_.chunk_bytes, window_bytes);
  const std::uint64_t chunks = expected_chunks(fd, settings_, size_);
  // Kept until the end, so made large enough once rather than grown.
  layout_.chunks.reserve(static_cast<std::size_t>(chunks));
  const unsigned threads = compressing_threads(settings_, chunks);
  // Room for two chunks a thread: the threads seldom wait for the chunk
  // that must be handed out next, also when other work takes processors.
  pieces_.resize(2 * threads + 1);
  live_workers_ = threads;
  try {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { run_worker(); });
  } catch (...) {
    {
      std::lock_guard lock(mutex_);
      live_workers_ -= threads - static_cast<unsigned>(workers_.size());
    }
    stop();
    throw;
  }
}

ParallelDeflate::~ParallelDeflate() { stop(); }

void ParallelDeflate::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  claimable_.notify_all();
  handed_.notify_all();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

ParallelDeflate::Piece& ParallelDeflate::piece(std::uint64_t index) { return pieces_[index % pieces_.size()]; }

bool ParallelDeflate::more_to_claim() const {
  return !stopping_ && error_ == 0 && (end_index_ == end_unknown || next_claim_ <= end_index_);
}

bool ParallelDeflate::may_claim() const { return next_claim_ < next_out_ + pieces_.size(); }

void ParallelDeflate::compress_next(std::unique_lock<std::mutex>& lock, Workspace& workspace) {
  const std::uint64_t index = next_claim_++;
  Piece& claimed = piece(index);
  claimed.state = Piece::State::claimed;
  lock.unlock();
  const std::uint64_t start = index * settings_.chunk_bytes;
  const std::size_t wanted =
      start >= size_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(settings_.chunk_bytes, size_ - start));
  const long got = stand_in::read_at(fd_, {workspace.input.get(), wanted}, start);
  claimed.failed = false;
  if (got > 0) {
    const std::span<const std::uint8_t> input(workspace.input.get(), static_cast<std::size_t>(got));
    const bool last = input.size() < settings_.chunk_bytes;
    claimed.size = input.size();
    claimed.crc = libdeflate_crc32(0, input.data(), input.size());
    const std::size_t room = ChunkCompressor::bound(settings_.chunk_bytes);
    if (!claimed.output) claimed.output.reset(new (std::nothrow) std::uint8_t[room]);
    const auto made = claimed.output ? workspace.compressor.compress(input, last, {claimed.output.get(), room})
                                     : ChunkCompressor::Part{0, false};
    claimed.length = made.length;
    claimed.inflates = made.gives_input;
    claimed.failed = claimed.length == 0;
    // The read-back compares the written bytes with these (stream_check.h).
    if (!claimed.failed) claimed.compressed_crc = libdeflate_crc32(0, claimed.output.get(), claimed.length);
  } else {
    claimed.size = 0;
    claimed.length = 0;
  }
  lock.lock();
  if (got < 0) {
    error_ = static_cast<int>(-got);
  } else {
    bytes_read_ += static_cast<std::uint64_t>(got);
    if (static_cast<std::size_t>(got) < settings_.chunk_bytes) end_index_ = std::min(end_index_, index);
  }
  claimed.state = Piece::State::done;
  handed_.notify_one();
  // The file's end or a failure ends the claiming of every worker.
  if (!more_to_claim()) claimable_.notify_all();
}

void ParallelDeflate::run_worker() {
  std::unique_ptr<Workspace> workspace;
  try {
    workspace = std::make_unique<Workspace>(settings_);
  } catch (const std::bad_alloc&) {
    // read() compresses itself once no worker is left.
  }
  std::unique_lock lock(mutex_);
  while (workspace) {
    claimable_.wait(lock, [&] { return !more_to_claim() || may_claim(); });
    if (!more_to_claim()) break;
    compress_next(lock, *workspace);
  }
  --live_workers_;
  handed_.notify_one();
}

std::size_t ParallelDeflate::hand_out(Piece& front, std::span<std::uint8_t> out) {
  const std::size_t count = std::min(out.size(), front.length - output_offset_);
  if (count > 0) std::memcpy(out.data(), front.output.get() + output_offset_, count);
  output_offset_ += count;
  compressed_bytes_ += count;
  if (output_offset_ < front.length) return count;
  if (front.size > 0) {
    crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, front.crc, static_cast<z_off_t>(front.size)));
    total_bytes_ += front.size;
    layout_.chunks.push_back({front.size, front.length, front.crc, front.compressed_crc});
    if (!front.inflates) layout_.every_chunk_inflates = false;
  }
  // A file that ends on a chunk's end gets an empty final block: the
  // chunk before did not know it was the last.
  if (front.size == 0) layout_.final_block_appended = true;
  output_offset_ = 0;
  front.state = Piece::State::unclaimed;
  ++next_out_;
  claimable_.notify_one();
  return count;
}

std::size_t ParallelDeflate::read(std::span<std::uint8_t> out) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (error_ != 0) throw std::system_error(error_, std::generic_category());
    if (end_index_ != end_unknown && next_out_ > end_index_) {
      if (!layout_.final_block_appended) return 0;
      const std::size_t count = std::min(out.size(), final_block.size() - trailer_offset_);
      std::memcpy(out.data(), final_block.data() + trailer_offset_, count);
      trailer_offset_ += count;
      compressed_bytes_ += count;
      return count;
    }
    Piece& front = piece(next_out_);
    if (front.state == Piece::State::unclaimed && live_workers_ == 0) {
      if (!own_workspace_) {
        try {
          own_workspace_ = std::make_unique<Workspace>(settings_);
        } catch (const std::bad_alloc&) {
          throw std::system_error(ENOMEM, std::generic_category());
        }
      }
      compress_next(lock, *own_workspace_);
      continue;
    }
    if (front.state != Piece::State::done) {
      handed_.wait(lock);
      continue;
    }
    if (front.failed) throw std::system_error(ENOMEM, std::generic_category());
    const std::size_t count = hand_out(front, out);
    if (count > 0) return count;
  }
}

std::uint64_t ParallelDeflate::bytes_read() const {
  std::lock_guard lock(mutex_);
  return bytes_read_;
}

}  // namespace trund::pkzip
