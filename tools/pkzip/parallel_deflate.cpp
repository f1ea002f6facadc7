#include "pkzip/parallel_deflate.h"

#include <sched.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace trund::pkzip {
namespace {

constexpr int raw_deflate_window_bits = -15;
constexpr int memory_level = 9;  // the largest hash and literal buffers

unsigned processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// Reads until the buffer is full or the file ends; answers the count or
// -errno.
long read_fully(int fd, std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<long>(filled);
}

}  // namespace

DeflateSettings default_deflate_settings() {
  return DeflateSettings{.level = 7, .chunk_bytes = std::size_t{1} << 20,
                         .workers = std::min(processors(), 64u)};
}

struct ParallelDeflate::Chunk {
  std::vector<std::uint8_t> input;
  std::vector<std::uint8_t> dictionary;
  std::vector<std::uint8_t> output;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  bool last = false;  // ends the stream: its blocks include the final one
  bool compressed = false;
  bool failed = false;
};

ParallelDeflate::ParallelDeflate(int fd, DeflateSettings settings, std::uint64_t size)
    : fd_(fd), settings_(settings), size_(size) {
  settings_.workers = std::max(1u, settings_.workers);
  settings_.chunk_bytes = std::max(settings_.chunk_bytes, window_bytes);
  for (unsigned i = 0; i < settings_.workers; ++i) workers_.emplace_back([this] { compress_chunks(); });
  reader_ = std::thread([this] { read_file(); });
}

ParallelDeflate::~ParallelDeflate() { stop(); }

void ParallelDeflate::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (reader_.joinable()) reader_.join();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void ParallelDeflate::read_file() {
  const std::size_t most_in_flight = 2 * std::size_t{settings_.workers} + 2;
  std::vector<std::uint8_t> tail;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || in_order_.size() < most_in_flight; });
      if (stopping_) return;
    }
    auto chunk = std::make_shared<Chunk>();
    chunk->input.resize(settings_.chunk_bytes);
    const std::uint64_t left = size_ - bytes_read_;  // only this thread changes bytes_read_
    const long got = read_fully(fd_, std::span(chunk->input).first(
                                         static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk->input.size()))));
    std::unique_lock lock(mutex_);
    if (got < 0) {
      read_error_ = static_cast<int>(-got);
      reading_done_ = true;
      changed_.notify_all();
      return;
    }
    if (got == 0) {
      reading_done_ = true;
      changed_.notify_all();
      return;
    }
    chunk->input.resize(static_cast<std::size_t>(got));
    chunk->size = chunk->input.size();
    chunk->last = chunk->size < settings_.chunk_bytes;
    chunk->dictionary = std::move(tail);
    const std::size_t keep = std::min(window_bytes, chunk->input.size());
    tail.assign(chunk->input.end() - static_cast<std::ptrdiff_t>(keep), chunk->input.end());
    bytes_read_ += chunk->size;
    in_order_.push_back(chunk);
    to_compress_.push_back(chunk);
    if (chunk->last) {
      final_block_needed_ = false;
      reading_done_ = true;
    }
    changed_.notify_all();
    if (chunk->last) return;
  }
}

namespace {

// Compresses input after dictionary into a byte-aligned run of blocks,
// which ends the stream when last. Answers false when zlib has no memory.
bool deflate_chunk(int level, std::span<const std::uint8_t> dictionary,
                   std::span<const std::uint8_t> input, bool last, std::vector<std::uint8_t>& output) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, raw_deflate_window_bits, memory_level,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  if (!dictionary.empty()) {
    deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size()));
  }
  output.resize(deflateBound(&stream, static_cast<uLong>(input.size())) + 16);
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  const int done = last ? Z_STREAM_END : Z_OK;
  int status = Z_OK;
  do {
    if (stream.total_out == output.size()) output.resize(output.size() * 2);
    stream.next_out = output.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(output.size() - stream.total_out);
    status = deflate(&stream, flush);
  } while (status == Z_OK && (last || stream.avail_out == 0));
  output.resize(stream.total_out);
  deflateEnd(&stream);
  return status == done || (!last && status == Z_BUF_ERROR);
}

}  // namespace

void ParallelDeflate::compress_chunks() {
  for (;;) {
    std::shared_ptr<Chunk> chunk;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !to_compress_.empty() || reading_done_; });
      if (stopping_ || to_compress_.empty()) return;
      chunk = to_compress_.front();
      to_compress_.pop_front();
    }
    const bool ok = deflate_chunk(settings_.level, chunk->dictionary, chunk->input, chunk->last, chunk->output);
    chunk->crc = static_cast<std::uint32_t>(
        crc32(0, chunk->input.data(), static_cast<uInt>(chunk->input.size())));
    std::vector<std::uint8_t>().swap(chunk->input);
    std::vector<std::uint8_t>().swap(chunk->dictionary);
    {
      std::lock_guard lock(mutex_);
      chunk->compressed = true;
      chunk->failed = !ok;
    }
    changed_.notify_all();
  }
}

std::size_t ParallelDeflate::read(std::span<std::uint8_t> out) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (read_error_ != 0) throw std::system_error(read_error_, std::generic_category());
    if (in_order_.empty()) {
      if (!reading_done_) {
        changed_.wait(lock);
        continue;
      }
      if (!final_block_needed_) return 0;
      layout_.final_block_appended = true;
      const std::size_t count = std::min(out.size(), final_block.size() - trailer_offset_);
      std::memcpy(out.data(), final_block.data() + trailer_offset_, count);
      trailer_offset_ += count;
      compressed_bytes_ += count;
      return count;
    }
    Chunk& front = *in_order_.front();
    if (!front.compressed) {
      changed_.wait(lock);
      continue;
    }
    if (front.failed) throw std::system_error(ENOMEM, std::generic_category());
    const std::size_t count = std::min(out.size(), front.output.size() - output_offset_);
    std::memcpy(out.data(), front.output.data() + output_offset_, count);
    output_offset_ += count;
    compressed_bytes_ += count;
    if (output_offset_ == front.output.size()) {
      crc_ = static_cast<std::uint32_t>(
          crc32_combine(crc_, front.crc, static_cast<z_off_t>(front.size)));
      total_bytes_ += front.size;
      layout_.chunks.push_back({front.size, front.output.size(), front.crc});
      output_offset_ = 0;
      in_order_.pop_front();
      changed_.notify_all();
    }
    if (count > 0) return count;
  }
}

std::uint64_t ParallelDeflate::bytes_read() const {
  std::lock_guard lock(mutex_);
  return bytes_read_;
}

}  // namespace trund::pkzip
