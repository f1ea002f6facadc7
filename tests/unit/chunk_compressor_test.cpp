/*
 * Checks that deflate parts made in separate calls can be put end to end as one stream. A part
 * that is not the last must finish on a whole byte behind an empty stored block, and only the last
 * part may end the stream. One compressor serves all sizes and both kinds of part, so anything
 * left over from one call would spoil the next.
 */
#include "pkzip/chunk_compressor.h"

#include <gtest/gtest.h>

#include <vector>

#include "deflate_samples.h"
#include "pkzip/stream_layout.h"

namespace trund::pkzip {
namespace {

std::string compress_part(ChunkCompressor& compressor, const std::string& input, bool last) {
  std::vector<std::uint8_t> output(ChunkCompressor::bound(input.size()));
  const auto part =
      compressor.compress({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()}, last, output);
  EXPECT_TRUE(part.gives_input) << input.size();
  return {reinterpret_cast<const char*>(output.data()), part.length};
}

// Every length up to a few hundred bytes ends the last block at every bit
// of a byte; the larger parts hold several blocks, stored ones among them.
TEST(ChunkCompressor, PartsThatDoNotEndTheStreamJoinWithTheNext) {
  ChunkCompressor compressor(6);
  std::vector<std::size_t> sizes;
  for (std::size_t size = 1; size <= 300; ++size) sizes.push_back(size);
  sizes.insert(sizes.end(), {4096, 65536 + 3, 700 * 1024});
  // The last size, 700 * 1024, is also the largest, so the subtraction in the loop cannot wrap.
  const std::string text = sample_bytes(sizes.back());
  for (const std::size_t size : sizes) {
    const std::string input = text.substr(text.size() - size);
    const std::string part = compress_part(compressor, input, false);
    ASSERT_FALSE(part.empty()) << size;
    EXPECT_EQ(part.substr(part.size() - empty_stored_lengths.size()),
              std::string(empty_stored_lengths.begin(), empty_stored_lengths.end()))
        << size;
    bool ended = false;
    EXPECT_EQ(inflate_raw(part + part + compress_part(compressor, input, true), ended), input + input + input)
        << size;
    EXPECT_TRUE(ended) << size;
    // The comma makes inflate_raw set ended before ended is read.
    EXPECT_FALSE((inflate_raw(part, ended), ended)) << size << ": a part that is not the last ended the stream";
  }
}

}  // namespace
}  // namespace trund::pkzip
