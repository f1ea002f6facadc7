#include "pkzip/stream_chunk_inflation.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "pkzip/stream_layout.h"

namespace trund::pkzip {

ChunkInflation::ChunkInflation(std::size_t chunk_bytes)
    : decompressor_(libdeflate_alloc_decompressor()),
      // One byte more than a chunk holds, so that a chunk that inflates to
      // more than its file bytes is seen as such rather than cut short.
      room_(chunk_bytes + 1),
      out_(std::make_unique_for_overwrite<std::uint8_t[]>(room_)) {
  if (decompressor_ == nullptr) throw std::bad_alloc();
}

ChunkInflation::~ChunkInflation() { libdeflate_free_decompressor(decompressor_); }

bool ChunkInflation::gives(std::span<std::uint8_t> part, std::size_t length, std::span<const std::uint8_t> file_bytes,
                           bool ends_stream) {
  std::size_t end = length;
  if (!ends_stream) {
    if (length < empty_stored_lengths.size() || part.size() < length + final_block.size() ||
        !std::equal(empty_stored_lengths.begin(), empty_stored_lengths.end(),
                    part.begin() + static_cast<std::ptrdiff_t>(length - empty_stored_lengths.size()))) {
      return false;
    }
    std::copy(final_block.begin(), final_block.end(), part.begin() + static_cast<std::ptrdiff_t>(length));
    end += final_block.size();
  }
  std::size_t used = 0;
  std::size_t produced = 0;
  return file_bytes.size() < room_ &&
         libdeflate_deflate_decompress_ex(decompressor_, part.data(), end, out_.get(), room_, &used, &produced) ==
             LIBDEFLATE_SUCCESS &&
         used == end && produced == file_bytes.size() &&
         std::memcmp(out_.get(), file_bytes.data(), produced) == 0;
}

}  // namespace trund::pkzip
