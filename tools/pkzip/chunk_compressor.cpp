#include "pkzip/chunk_compressor.h"

#include <libdeflate.h>

#include <algorithm>
#include <new>

#include "pkzip/stream_end.h"
#include "pkzip/stream_layout.h"

namespace trund::pkzip {

ChunkCompressor::ChunkCompressor(int level) : compressor_(libdeflate_alloc_compressor(level)) {
  if (compressor_ == nullptr) throw std::bad_alloc();
}

ChunkCompressor::~ChunkCompressor() { libdeflate_free_compressor(compressor_); }

std::size_t ChunkCompressor::bound(std::size_t input_bytes) {
  // Opening a part up adds at most a byte for the stored block's header
  // and its four bytes of length.
  return libdeflate_deflate_compress_bound(nullptr, input_bytes) + 1 + empty_stored_lengths.size();
}

ChunkCompressor::Part ChunkCompressor::compress(std::span<const std::uint8_t> input, bool last,
                                                std::span<std::uint8_t> output) {
  const std::size_t length =
      libdeflate_deflate_compress(compressor_, input.data(), input.size(), output.data(), output.size());
  if (length == 0) return {0, false};
  const auto end = find_stream_end(output.first(length), input);
  if (!end) return {length, false};
  if (last) return {length, true};
  // Only the final flag before the last block's end changes, which its
  // decoding does not depend on: the part decodes as checked up to there.
  output[end->final_block_bit / 8] &= static_cast<std::uint8_t>(~(1u << (end->final_block_bit % 8)));
  // The empty stored block: three bits of zero after the last block, zero
  // bits up to the byte boundary, then its length and the length's
  // complement.
  const std::size_t header_end = static_cast<std::size_t>((end->end_bit + 3 + 7) / 8);
  const unsigned bits_used = static_cast<unsigned>(end->end_bit % 8);
  if (bits_used != 0) output[end->end_bit / 8] &= static_cast<std::uint8_t>((1u << bits_used) - 1);
  for (std::size_t i = (end->end_bit + 7) / 8; i < header_end; ++i) output[i] = 0;
  std::copy(empty_stored_lengths.begin(), empty_stored_lengths.end(), output.begin() + static_cast<std::ptrdiff_t>(header_end));
  return {header_end + empty_stored_lengths.size(), true};
}

}  // namespace trund::pkzip
