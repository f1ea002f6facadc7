#include "pkzip/chunk_compressor.h"

#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <new>
#include <optional>

#include "pkzip/stream_layout.h"

namespace trund::pkzip {
namespace {

// Where, in bits from the start, a complete deflate stream's final block
// begins and where the stream ends.
struct StreamEnd {
  std::uint64_t final_block_bit;
  std::uint64_t end_bit;
};

// Walks the stream block by block (zlib stops after each one and tells
// how many bits of its last byte it left unused). Nothing when zlib has
// no memory or the stream is not whole.
std::optional<StreamEnd> find_stream_end(std::span<const std::uint8_t> stream) {
  z_stream walker{};
  if (inflateInit2(&walker, -15) != Z_OK) return std::nullopt;
  std::array<std::uint8_t, 16 * 1024> scratch;
  walker.next_in = const_cast<Bytef*>(stream.data());
  walker.avail_in = static_cast<uInt>(stream.size());
  std::uint64_t block_start = 0;
  std::optional<StreamEnd> end;
  for (;;) {
    walker.next_out = scratch.data();
    walker.avail_out = static_cast<uInt>(scratch.size());
    const int status = inflate(&walker, Z_BLOCK);
    if (status != Z_OK && status != Z_BUF_ERROR) break;
    constexpr int at_block_end = 128;
    constexpr int after_final_block = 64;
    if ((walker.data_type & at_block_end) != 0) {
      const std::uint64_t position = std::uint64_t{walker.total_in} * 8 - (walker.data_type & 7);
      if ((walker.data_type & after_final_block) != 0) {
        end = StreamEnd{block_start, position};
        break;
      }
      block_start = position;
    } else if (status == Z_BUF_ERROR && walker.avail_out != 0) {
      break;  // the input ended inside a block
    }
  }
  inflateEnd(&walker);
  return end;
}

}  // namespace

ChunkCompressor::ChunkCompressor(int level) : compressor_(libdeflate_alloc_compressor(level)) {
  if (compressor_ == nullptr) throw std::bad_alloc();
}

ChunkCompressor::~ChunkCompressor() { libdeflate_free_compressor(compressor_); }

std::size_t ChunkCompressor::bound(std::size_t input_bytes) {
  // Opening a part up adds at most a byte for the stored block's header
  // and its four bytes of length.
  return libdeflate_deflate_compress_bound(nullptr, input_bytes) + 1 + empty_stored_lengths.size();
}

std::size_t ChunkCompressor::compress(std::span<const std::uint8_t> input, bool last,
                                      std::span<std::uint8_t> output) {
  const std::size_t length =
      libdeflate_deflate_compress(compressor_, input.data(), input.size(), output.data(), output.size());
  if (length == 0 || last) return length;
  const auto end = find_stream_end(output.first(length));
  if (!end) return 0;
  output[end->final_block_bit / 8] &= static_cast<std::uint8_t>(~(1u << (end->final_block_bit % 8)));
  // The empty stored block: three bits of zero after the last block, zero
  // bits up to the byte boundary, then its length and the length's
  // complement.
  const std::size_t header_end = static_cast<std::size_t>((end->end_bit + 3 + 7) / 8);
  const unsigned bits_used = static_cast<unsigned>(end->end_bit % 8);
  if (bits_used != 0) output[end->end_bit / 8] &= static_cast<std::uint8_t>((1u << bits_used) - 1);
  for (std::size_t i = (end->end_bit + 7) / 8; i < header_end; ++i) output[i] = 0;
  std::copy(empty_stored_lengths.begin(), empty_stored_lengths.end(), output.begin() + static_cast<std::ptrdiff_t>(header_end));
  return header_end + empty_stored_lengths.size();
}

}  // namespace trund::pkzip
