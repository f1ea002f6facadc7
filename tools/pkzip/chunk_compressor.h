// Compresses one chunk of a file into its part of a single deflate stream.
// The chunks are compressed independently (libdeflate has no preset
// dictionary), each by a whole-buffer compressor that always ends its
// output with a final block. A part that is not the last is opened up
// again: the final block's flag is cleared and the stream is ended on a
// byte boundary by an empty stored block, so that the next part can
// follow it as its next block. Every part is decoded as it is made and
// compared with its input (find_stream_end).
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

  // The room compress() needs for input_bytes of input.
  static std::size_t bound(std::size_t input_bytes);

  struct Part {
    std::size_t length;  // 0 when output had no room
    // Whether the part, decoded alone, gave exactly the input, referring to
    // nothing before it. A part that did not is not opened up.
    bool gives_input;
  };

  // Compresses input (not empty) into output, which holds at least
  // bound(input.size()) bytes. The part ends the stream when last.
  Part compress(std::span<const std::uint8_t> input, bool last, std::span<std::uint8_t> output);

 private:
  libdeflate_compressor* compressor_;
};

}  // namespace trund::pkzip
