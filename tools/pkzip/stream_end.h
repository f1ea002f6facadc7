// Where a complete raw deflate stream's final block begins and where the
// stream ends, found by walking its blocks without producing their bytes:
// each symbol is only decoded far enough to know its length in bits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace trund::pkzip {

struct StreamEnd {
  std::uint64_t final_block_bit;  // from the stream's first bit
  std::uint64_t end_bit;          // the first bit after the final block
};

// Nothing when the stream is not whole: it ends inside a block, a block
// has a reserved type or a code that cannot be decoded, or a stored
// block's length and its complement disagree.
std::optional<StreamEnd> find_stream_end(std::span<const std::uint8_t> stream);

}  // namespace trund::pkzip
