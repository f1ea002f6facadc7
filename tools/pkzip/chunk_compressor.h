// Compresses one chunk of a file into its part of a single deflate stream.
// The chunks are compressed independently (libdeflate has no preset
// dictionary), each by a whole-buffer compressor that always ends its
// output with a final block. A part that is not the last is opened up
// again: the final block's flag is cleared and the stream is ended on a
// byte boundary by an empty stored block, so that the next part can
// follow it as its next block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct libdeflate_compressor;

namespace trund::pkzip {

class ChunkCompressor {
 public:
  // Throws std::bad_alloc when the compressor cannot be had.
  explicit ChunkCompressor(int level);
  ~ChunkCompressor();
  ChunkCompressor(const ChunkCompressor&) = delete;
  ChunkCompressor& operator=(const ChunkCompressor&) = delete;

  // The room compress() needs for input_bytes of input, with room after
  // the part for ChunkInflation's final block.
  static std::size_t bound(std::size_t input_bytes);

  // Compresses input (not empty) into output, which holds at least
  // bound(input.size()) bytes. The part ends the stream when last. Answers
  // the part's length, or 0 when there was no memory to open it up.
  std::size_t compress(std::span<const std::uint8_t> input, bool last, std::span<std::uint8_t> output);

 private:
  libdeflate_compressor* compressor_;
};

}  // namespace trund::pkzip
