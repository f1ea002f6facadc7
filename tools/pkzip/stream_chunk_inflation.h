// The check that every chunk of a deflate stream made in chunks passes
// just after it is compressed, while its bytes and the file's are still in
// the processor's cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct libdeflate_decompressor;

namespace trund::pkzip {

// Inflates one chunk as a whole-buffer inflater can: as a stream of its
// own, which, when the chunk must not end the entry's stream, ends with an
// empty final block after it. The chunk is inflated with nothing before
// it, so a match that reaches back before its start is refused: within the
// whole entry every chunk then inflates as it does alone, and the entry
// inflated in one pass gives every chunk's bytes in turn.
class ChunkInflation {
 public:
  // For chunks of at most chunk_bytes file bytes. Throws std::bad_alloc
  // when the inflater or its room cannot be had.
  explicit ChunkInflation(std::size_t chunk_bytes);
  ~ChunkInflation();
  ChunkInflation(const ChunkInflation&) = delete;
  ChunkInflation& operator=(const ChunkInflation&) = delete;

  // True when the chunk, the first `length` bytes of part, inflates to
  // exactly file_bytes and ends the stream only when ends_stream; a chunk
  // that does not end it must end with an empty stored block. part holds
  // room for final_block after the chunk, which this overwrites.
  bool gives(std::span<std::uint8_t> part, std::size_t length, std::span<const std::uint8_t> file_bytes,
             bool ends_stream);

 private:
  libdeflate_decompressor* decompressor_;
  std::size_t room_;
  std::unique_ptr<std::uint8_t[]> out_;
};

}  // namespace trund::pkzip
