#include "pkzip/stream_end.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <tuple>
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

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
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
      const auto found = find_stream_end(stream, bytes_of(input));
      ASSERT_TRUE(found) << "level " << level << ", " << input.size() << " bytes";
      EXPECT_EQ(found->final_block_bit, expected->final_block_bit) << "level " << level << ", " << input.size();
      EXPECT_EQ(found->end_bit, expected->end_bit) << "level " << level << ", " << input.size();
    }
  }
}

TEST(StreamEnd, ABrokenStreamHasNoEnd) {
  const std::string text = sample_bytes(100 * 1024);
  const std::string noise = random_bytes(1000);
  const Bytes whole = deflated(text, 6);
  const Bytes stored = deflated(noise, 6);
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
  for (const auto& [what, stream] : broken) {
    EXPECT_FALSE(find_stream_end(stream, bytes_of(stream == stored || stream == bad_stored_length ? noise : text)))
        << what;
  }
}

// A whole stream is refused unless it gives exactly the bytes it was made
// from: a literal, a match and a stored byte that differ, bytes missing or
// left over, and bytes after the stream's end.
TEST(StreamEnd, AStreamThatGivesOtherBytesHasNoEnd) {
  const std::string text = sample_bytes(100 * 1024);
  const std::string noise = random_bytes(1000);
  std::string other_literal = text;
  other_literal[0] = static_cast<char>(other_literal[0] ^ 1);  // the first byte cannot be a match
  std::string other_match = text;
  other_match[text.size() / 2] = static_cast<char>(other_match[text.size() / 2] ^ 1);
  std::string other_stored = noise;
  other_stored[500] = static_cast<char>(other_stored[500] ^ 1);
  Bytes followed = deflated(text, 6);
  followed.push_back(0);
  ASSERT_TRUE(find_stream_end(deflated(text, 6), bytes_of(text)));
  ASSERT_TRUE(find_stream_end(deflated(noise, 6), bytes_of(noise)));
  const std::vector<std::tuple<const char*, Bytes, std::string>> cases = {
      {"a literal differs", deflated(text, 6), other_literal},
      {"a match differs", deflated(text, 6), other_match},
      {"a stored byte differs", deflated(noise, 6), other_stored},
      {"a byte is not given", deflated(text, 6), text + "x"},
      {"a byte is given beyond", deflated(text, 6), text.substr(0, text.size() - 1)},
      {"a stored byte is given beyond", deflated(noise, 6), noise.substr(0, noise.size() - 1)},
      {"a byte follows", followed, text},
  };
  for (const auto& [what, stream, made_from] : cases) EXPECT_FALSE(find_stream_end(stream, bytes_of(made_from))) << what;
}

// Whether zlib inflates the stream to exactly these bytes, ending at the
// stream's last byte.
bool zlib_gives(const Bytes& stream, const std::string& bytes) {
  z_stream inflater{};
  inflateInit2(&inflater, -15);
  std::string out(bytes.size() + 1, '\0');
  inflater.next_in = const_cast<Bytef*>(stream.data());
  inflater.avail_in = static_cast<uInt>(stream.size());
  inflater.next_out = reinterpret_cast<Bytef*>(out.data());
  inflater.avail_out = static_cast<uInt>(out.size());
  const bool ended = inflate(&inflater, Z_FINISH) == Z_STREAM_END && inflater.avail_in == 0;
  out.resize(inflater.total_out);
  inflateEnd(&inflater);
  return ended && out == bytes;
}

// Damaged anywhere, a stream is taken exactly when zlib inflates it to the
// bytes it was made from: every flipped bit of a stream of fixed codes,
// of a stored one and of the codes of a dynamic one, and bits drawn at
// random from its symbols.
TEST(StreamEnd, TakesADamagedStreamExactlyWhenZlibInflatesItToItsBytes) {
  std::mt19937 random(11);
  const std::string text = sample_bytes(20 * 1024, false);
  const std::vector<std::pair<std::string, int>> inputs = {
      {text.substr(0, 60), 6}, {random_bytes(300), 6}, {text, 1}, {text, 6}, {text, 12}};
  int taken = 0;
  for (const auto& [input, level] : inputs) {
    const Bytes stream = deflated(input, level);
    std::vector<std::uint64_t> flips;
    for (std::uint64_t bit = 0; bit < std::min<std::uint64_t>(stream.size() * 8, 800); ++bit) flips.push_back(bit);
    for (int i = 0; i < 1500; ++i) flips.push_back(random() % (stream.size() * 8));
    for (const std::uint64_t bit : flips) {
      Bytes damaged = stream;
      damaged[bit / 8] = static_cast<std::uint8_t>(damaged[bit / 8] ^ (1u << (bit % 8)));
      const bool zlib_takes = zlib_gives(damaged, input);
      taken += zlib_takes;
      EXPECT_EQ(find_stream_end(damaged, bytes_of(input)).has_value(), zlib_takes)
          << "level " << level << ", " << input.size() << " bytes, bit " << bit;
    }
  }
  // Flips of the unused bits of the last byte are taken by both.
  EXPECT_GT(taken, 0);
}

}  // namespace
}  // namespace trund::pkzip
