// Where a complete raw deflate stream's final block begins and where the
// stream ends, found by decoding it against the bytes it was made from:
// each literal and each match is compared with the bytes expected next,
// without producing them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace trund::pkzip {

struct StreamEnd {
  std::uint64_t final_block_bit;  // from the stream's first bit
  std::uint64_t end_bit;          // the first bit after the final block
};

// Nothing unless the stream gives exactly made_from, refers to nothing
// before its start and ends in its last byte; so nothing too when it is
// not whole: it ends inside a block, a block has a reserved type or a code
// that cannot be decoded (more codes than the lengths allow, or fewer but
// for a single code of one bit), or a stored block's length and its
// complement disagree.
std::optional<StreamEnd> find_stream_end(std::span<const std::uint8_t> stream,
                                        std::span<const std::uint8_t> made_from);

}  // namespace trund::pkzip
