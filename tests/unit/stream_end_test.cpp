#include "pkzip/stream_end.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "deflate_samples.h"

namespace trund::pkzip {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The same question answered by zlib, which stops after every block and
// tells how many bits of its last byte it left unused.
std::optional<StreamEnd> zlib_stream_end(const Bytes& stream) {
  z_stream walker{};
  inflateInit2(&walker, -15);
  std::array<std::uint8_t, 1 << 16> scratch;
  walker.next_in = const_cast<Bytef*>(stream.data());
  walker.avail_in = static_cast<uInt>(stream.size());
  std::uint64_t block_start = 0;
  std::optional<StreamEnd> end;
  for (;;) {
    walker.next_out = scratch.data();
    walker.avail_out = static_cast<uInt>(scratch.size());
    const int status = inflate(&walker, Z_BLOCK);
    if (status != Z_OK && status != Z_BUF_ERROR) break;
    if ((walker.data_type & 128) != 0) {
      const std::uint64_t position = std::uint64_t{walker.total_in} * 8 - (walker.data_type & 7);
      if ((walker.data_type & 64) != 0) {
        end = StreamEnd{block_start, position};
        break;
      }
      block_start = position;
    } else if (status == Z_BUF_ERROR && walker.avail_out != 0) {
      break;
    }
  }
  inflateEnd(&walker);
  return end;
}

Bytes deflated(const std::string& input, int level) {
  const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(level), libdeflate_free_compressor);
  Bytes output(libdeflate_deflate_compress_bound(compressor.get(), input.size()));
  output.resize(libdeflate_deflate_compress(compressor.get(), input.data(), input.size(), output.data(),
                                            output.size()));
  return output;
}

std::string random_bytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Streams of every kind of block: stored (random bytes), fixed codes
// (short inputs), dynamic codes with long codes (text with rare bytes), at
// several levels, and of several blocks; the ends fall on every bit.
TEST(StreamEnd, FindsWhereZlibSeesTheFinalBlockAndTheEnd) {
  const std::string text = sample_bytes(900 * 1024);
  const std::string plain = sample_bytes(300 * 1024, false);
  const std::string noise = random_bytes(200 * 1024);
  std::vector<std::string> inputs = {"", "a", std::string(70000, 'x'), noise, text, plain, plain + noise + plain};
  for (std::size_t size = 1; size <= 200; size += 7) inputs.push_back(text.substr(1000, size));
  for (const int level : {1, 6, 12}) {
    for (const auto& input : inputs) {
      const Bytes stream = deflated(input, level);
      const auto expected = zlib_stream_end(stream);
      ASSERT_TRUE(expected) << input.size();
      const auto found = find_stream_end(stream);
      ASSERT_TRUE(found) << "level " << level << ", " << input.size() << " bytes";
      EXPECT_EQ(found->final_block_bit, expected->final_block_bit) << "level " << level << ", " << input.size();
      EXPECT_EQ(found->end_bit, expected->end_bit) << "level " << level << ", " << input.size();
    }
  }
}

TEST(StreamEnd, ABrokenStreamHasNoEnd) {
  const Bytes whole = deflated(sample_bytes(100 * 1024), 6);
  const Bytes stored = deflated(random_bytes(1000), 6);
  ASSERT_EQ(stored[0], 0x01) << "random bytes are stored, in a final block";
  Bytes reserved_type = whole;
  reserved_type[0] |= 0x06;  // block type 3
  Bytes bad_stored_length = stored;
  bad_stored_length[3] ^= 0x01;  // the length's complement no longer agrees
  const std::vector<std::pair<const char*, Bytes>> broken = {
      {"nothing", {}},
      {"cut inside its first block", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2))},
      {"cut before its last byte", Bytes(whole.begin(), whole.end() - 1)},
      {"stored block cut short", Bytes(stored.begin(), stored.end() - 1)},
      {"reserved block type", reserved_type},
      {"stored length disagrees", bad_stored_length},
  };
  for (const auto& [what, stream] : broken) EXPECT_FALSE(find_stream_end(stream)) << what;
}

}  // namespace
}  // namespace trund::pkzip
