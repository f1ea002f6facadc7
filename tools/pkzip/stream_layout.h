// How a deflate stream made in chunks is laid out, so that it can be
// checked chunk by chunk: every chunk starts on a byte boundary with a
// new block, and every chunk but the one that ends the stream ends with an
// empty stored block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trund::pkzip {

// The bytes of the file before a chunk that an inflater holds when it
// reaches the chunk: deflate's window.
inline constexpr std::size_t window_bytes = 32 * 1024;

// The lengths of an empty stored block (zero and its complement), which
// follow its header on the next byte boundary.
inline constexpr std::array<std::uint8_t, 4> empty_stored_lengths = {0x00, 0x00, 0xff, 0xff};

// An empty final block with fixed codes. It ends the stream when the
// file's length is a whole number of chunks, so that no chunk knew it was
// the last.
inline constexpr std::array<std::uint8_t, 2> final_block = {0x03, 0x00};

struct StreamLayout {
  struct Chunk {
    std::uint64_t size;             // file bytes
    std::uint64_t compressed_size;  // deflate bytes
    std::uint32_t crc;              // CRC-32 of the file bytes
    std::uint32_t compressed_crc;   // CRC-32 of the deflate bytes
  };
  std::vector<Chunk> chunks;          // in file order
  bool final_block_appended = false;  // after the last chunk
  // Whether every chunk, just made, decoded alone to its file bytes
  // (ChunkCompressor).
  bool every_chunk_inflates = true;
};

}  // namespace trund::pkzip
