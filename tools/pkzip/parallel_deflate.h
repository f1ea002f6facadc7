// One file as a raw deflate stream, compressed in chunks on every
// processor the archiver may use. The chunks are compressed independently
// and joined into one stream (see chunk_compressor.h); at most two chunks
// per compressing thread, and one more, are in flight at a time, so the
// memory needed does not grow with the file, and a thread that finished
// its chunk early need not wait for the slowest one to be handed out.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "pkzip/stream_layout.h"

namespace trund::pkzip {

struct DeflateSettings {
  int level;  // libdeflate's, 1 to 12
  std::size_t chunk_bytes;
  unsigned workers;  // processors to compress on
};

// The settings chosen for the archiver: see docs/stand-ins.md for why.
DeflateSettings default_deflate_settings();

class ParallelDeflate {
 public:
  // Starts compressing the file fd from its start: its first `size`
  // bytes, or fewer when it ends before (a file that grows meanwhile is
  // read as it was when the size was taken). A file of one chunk, or a
  // single worker, is compressed by read() itself, without threads.
  ParallelDeflate(int fd, DeflateSettings settings,
                  std::uint64_t size = std::numeric_limits<std::uint64_t>::max());
  ~ParallelDeflate();
  ParallelDeflate(const ParallelDeflate&) = delete;
  ParallelDeflate& operator=(const ParallelDeflate&) = delete;

  // Copies the next compressed bytes into out; 0 once the stream has
  // ended. Throws std::system_error when reading the file failed or
  // there was no memory.
  std::size_t read(std::span<std::uint8_t> out);

  // Bytes read from the file so far (the workers run ahead of read()).
  std::uint64_t bytes_read() const;
  // Valid once read() has answered 0: the file's bytes and their CRC-32,
  // and how the stream is laid out (take_layout() hands that over).
  std::uint64_t total_bytes() const { return total_bytes_; }
  std::uint32_t crc() const { return crc_; }
  std::uint64_t compressed_bytes() const { return compressed_bytes_; }
  const StreamLayout& layout() const { return layout_; }
  StreamLayout take_layout() { return std::move(layout_); }

 private:
  struct Piece;
  struct Workspace;
  static constexpr std::uint64_t end_unknown = ~std::uint64_t{0};

  bool more_to_claim() const;
  bool may_claim() const;
  // Reads and compresses the next chunk; called with the lock held, which
  // it gives up while it works.
  void compress_next(std::unique_lock<std::mutex>& lock, Workspace& workspace);
  void run_worker();
  void stop();
  Piece& piece(std::uint64_t index);
  std::size_t hand_out(Piece& front, std::span<std::uint8_t> out);

  int fd_;
  DeflateSettings settings_;
  std::uint64_t size_;

  mutable std::mutex mutex_;
  // The workers wait on claimable_ for a place to compress into, which
  // read() frees one at a time; read() waits on handed_ for the chunk it
  // hands out next.
  std::condition_variable claimable_;
  std::condition_variable handed_;
  std::vector<Piece> pieces_;  // chunk i in pieces_[i % size], while in flight
  std::uint64_t next_claim_ = 0;
  std::uint64_t next_out_ = 0;
  std::uint64_t end_index_ = end_unknown;  // the chunk that ends the file
  unsigned live_workers_ = 0;
  bool stopping_ = false;
  int error_ = 0;
  std::uint64_t bytes_read_ = 0;
  std::unique_ptr<Workspace> own_workspace_;  // for compressing in read()

  std::size_t output_offset_ = 0;  // within the front piece's output
  std::size_t trailer_offset_ = 0;  // of the final block handed out
  std::uint64_t total_bytes_ = 0;
  std::uint32_t crc_ = 0;
  std::uint64_t compressed_bytes_ = 0;
  StreamLayout layout_;

  std::vector<std::thread> workers_;
};

}  // namespace trund::pkzip
