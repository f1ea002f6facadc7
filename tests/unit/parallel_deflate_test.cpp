#include "pkzip/parallel_deflate.h"
#include "pkzip/stream_check.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace trund::pkzip {
namespace {

// Text with long repeats and noise, so matches reach across chunk ends.
std::string sample_text(std::size_t size) {
  std::mt19937 random(1996);
  std::string text;
  while (text.size() < size) {
    text += "06-14-1996 09:05:30 CALL " + std::to_string(random() % 100000) + " ANSWERED\r\n";
  }
  text.resize(size);
  return text;
}

std::string inflate_raw(const std::string& compressed, bool& ended) {
  z_stream stream{};
  inflateInit2(&stream, -15);
  std::string out;
  char buffer[65536];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  ended = status == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return out;
}

TEST(ParallelDeflate, StreamInflatesToTheFileAtEveryChunkEdge) {
  constexpr std::size_t chunk = 32 * 1024;
  const std::string text = sample_text(5 * chunk + 7);
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, chunk - 1, chunk, chunk + 1, 3 * chunk,
                                 5 * chunk + 7}) {
    for (const unsigned workers : {1u, 4u}) {
      FILE* file = std::tmpfile();
      ASSERT_NE(file, nullptr);
      std::fwrite(text.data(), 1, size, file);
      std::fflush(file);
      ::lseek(fileno(file), 0, SEEK_SET);
      ParallelDeflate deflate(fileno(file), {.level = 7, .chunk_bytes = chunk, .workers = workers});
      std::string compressed;
      std::uint8_t buffer[1000];  // smaller than a chunk's output: handed out in parts
      while (const std::size_t got = deflate.read(buffer)) compressed.append(reinterpret_cast<char*>(buffer), got);
      std::fclose(file);

      bool ended = false;
      const std::string restored = inflate_raw(compressed, ended);
      EXPECT_TRUE(ended) << size << " bytes, " << workers << " workers";
      EXPECT_EQ(restored, text.substr(0, size)) << size << " bytes, " << workers << " workers";
      EXPECT_EQ(deflate.total_bytes(), size);
      EXPECT_EQ(deflate.compressed_bytes(), compressed.size());
      EXPECT_EQ(deflate.crc(), crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(size)));
    }
  }
}

// A file on disk and the stream made from it, for the read-back check.
struct MadeStream {
  FILE* file;
  std::string compressed;
  StreamLayout layout;
};

MadeStream make_stream(const std::string& text, std::size_t chunk) {
  FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
  ::lseek(fileno(file), 0, SEEK_SET);
  ParallelDeflate deflate(fileno(file), {.level = 7, .chunk_bytes = chunk, .workers = 3});
  std::string compressed;
  std::uint8_t buffer[4096];
  while (const std::size_t got = deflate.read(buffer)) compressed.append(reinterpret_cast<char*>(buffer), got);
  return {file, compressed, deflate.layout()};
}

std::optional<std::string> check(const MadeStream& made, const std::string& stored) {
  std::size_t position = 0;
  const StreamReader read = [&](std::span<std::uint8_t> buffer) -> long {
    const std::size_t count = std::min(buffer.size(), stored.size() - position);
    std::memcpy(buffer.data(), stored.data() + position, count);
    position += count;
    return static_cast<long>(count);
  };
  return check_stream(read, made.layout, fileno(made.file), 4);
}

TEST(StreamCheck, PassesWhatWasMadeAndCatchesEveryDamage) {
  constexpr std::size_t chunk = 32 * 1024;
  for (const std::size_t size : {std::size_t{0}, 3 * chunk, 3 * chunk + 100}) {
    const MadeStream made = make_stream(sample_text(size), chunk);
    EXPECT_EQ(made.layout.final_block_appended, size % chunk == 0) << size;
    EXPECT_EQ(check(made, made.compressed), std::nullopt) << size;
    EXPECT_NE(check(made, made.compressed.substr(0, made.compressed.size() - 1)), std::nullopt) << size;
    EXPECT_NE(check(made, made.compressed + "x"), std::nullopt) << size;
    if (size > 0) {
      std::string flipped = made.compressed;
      flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
      EXPECT_NE(check(made, flipped), std::nullopt) << size;
      // The window that primes the second chunk no longer holds the file's
      // bytes: the matches that reach into it give other bytes.
      const std::string other(window_bytes, '#');
      ASSERT_EQ(::pwrite(fileno(made.file), other.data(), other.size(), static_cast<off_t>(chunk - window_bytes)),
                static_cast<ssize_t>(other.size()));
      EXPECT_NE(check(made, made.compressed), std::nullopt) << size;
    }
    std::fclose(made.file);
  }
}

TEST(ParallelDeflate, ReadFailureIsReported) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  // A write-only descriptor cannot be read: the reader's error reaches read().
  ParallelDeflate deflate(pipe_ends[1], {.level = 7, .chunk_bytes = 32 * 1024, .workers = 2});
  std::uint8_t buffer[100];
  EXPECT_THROW(while (deflate.read(buffer) > 0){}, std::system_error);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace trund::pkzip
