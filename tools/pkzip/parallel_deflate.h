// One file as a raw deflate stream, compressed in chunks on every
// processor at once. Each chunk is primed with the 32 KiB of the file
// before it and ends on a byte boundary, so the chunks join into one
// stream that compresses almost as well as a single pass.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "pkzip/stream_layout.h"

namespace trund::pkzip {

struct DeflateSettings {
  int level;
  std::size_t chunk_bytes;
  unsigned workers;
};

// The settings chosen for the archiver: see docs/stand-ins.md for why.
DeflateSettings default_deflate_settings();

class ParallelDeflate {
 public:
  // Starts reading fd (positioned at its start) and compressing it: its
  // first `size` bytes, or fewer when it ends before (a file that grows
  // meanwhile is read as it was when the size was taken).
  ParallelDeflate(int fd, DeflateSettings settings,
                  std::uint64_t size = std::numeric_limits<std::uint64_t>::max());
  ~ParallelDeflate();
  ParallelDeflate(const ParallelDeflate&) = delete;
  ParallelDeflate& operator=(const ParallelDeflate&) = delete;

  // Copies the next compressed bytes into out; 0 once the stream has
  // ended. Throws std::system_error when reading the file failed.
  std::size_t read(std::span<std::uint8_t> out);

  // Bytes read from the file so far (the reader runs ahead of read()).
  std::uint64_t bytes_read() const;
  // Valid once read() has answered 0: the file's bytes and their CRC-32.
  std::uint64_t total_bytes() const { return total_bytes_; }
  std::uint32_t crc() const { return crc_; }
  std::uint64_t compressed_bytes() const { return compressed_bytes_; }
  const StreamLayout& layout() const { return layout_; }

 private:
  struct Chunk;
  void read_file();
  void compress_chunks();
  void stop();

  int fd_;
  DeflateSettings settings_;
  std::uint64_t size_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Chunk>> in_order_;  // read, not yet handed out
  std::deque<std::shared_ptr<Chunk>> to_compress_;
  bool reading_done_ = false;
  bool stopping_ = false;
  int read_error_ = 0;
  std::uint64_t bytes_read_ = 0;

  std::size_t output_offset_ = 0;  // within in_order_.front()'s output
  bool final_block_needed_ = true;
  std::size_t trailer_offset_ = 0;  // of the final block handed out
  std::uint64_t total_bytes_ = 0;
  std::uint32_t crc_ = 0;
  std::uint64_t compressed_bytes_ = 0;
  StreamLayout layout_;

  std::vector<std::thread> workers_;
  std::thread reader_;
};

}  // namespace trund::pkzip
