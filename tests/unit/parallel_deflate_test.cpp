#include "pkzip/parallel_deflate.h"
#include "pkzip/stream_check.h"
#include "pkzip/stream_end.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "deflate_samples.h"

namespace trund::pkzip {
namespace {

constexpr std::size_t chunk = 32 * 1024;

FILE* file_holding(const std::string& bytes) {
  FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fflush(file);
  return file;
}

std::string compress_all(ParallelDeflate& deflate) {
  std::string compressed;
  std::uint8_t buffer[1000];  // smaller than a chunk's output: handed out in parts
  while (const std::size_t got = deflate.read(buffer)) compressed.append(reinterpret_cast<char*>(buffer), got);
  return compressed;
}

TEST(ParallelDeflate, StreamInflatesToTheFileAtEveryChunkEdge) {
  const std::string bytes = sample_bytes(40 * chunk + 7);
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, chunk - 1, chunk, chunk + 1, 3 * chunk,
                                 5 * chunk + 7, 40 * chunk + 7}) {
    for (const unsigned workers : {1u, 4u, 9u}) {
      FILE* file = file_holding(bytes.substr(0, size));
      ASSERT_NE(file, nullptr);
      ParallelDeflate deflate(fileno(file), {.level = 6, .chunk_bytes = chunk, .workers = workers});
      const std::string compressed = compress_all(deflate);
      std::fclose(file);

      bool ended = false;
      const std::string restored = inflate_raw(compressed, ended);
      EXPECT_TRUE(ended) << size << " bytes, " << workers << " workers";
      EXPECT_EQ(restored, bytes.substr(0, size)) << size << " bytes, " << workers << " workers";
      EXPECT_EQ(deflate.total_bytes(), size);
      EXPECT_EQ(deflate.compressed_bytes(), compressed.size());
      EXPECT_EQ(deflate.crc(), crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(size)));
      EXPECT_EQ(deflate.layout().final_block_appended, size % chunk == 0);
      EXPECT_EQ(deflate.layout().chunks.size(), (size + chunk - 1) / chunk);
      EXPECT_TRUE(deflate.layout().every_chunk_inflates);
    }
  }
}

// A file and a stream made from it, for the read-back check.
struct MadeStream {
  FILE* file;
  std::string compressed;
  StreamLayout layout;
};

MadeStream make_stream(const std::string& bytes, unsigned workers) {
  FILE* file = file_holding(bytes);
  ParallelDeflate deflate(fileno(file), {.level = 6, .chunk_bytes = chunk, .workers = workers});
  std::string compressed = compress_all(deflate);
  return {file, compressed, deflate.layout()};
}

// The same file as chunks primed with the window before them, as zlib can
// make them, each a whole stream: matches reach back into the chunk before.
std::vector<std::string> make_primed_chunks(const std::string& bytes) {
  std::vector<std::string> chunks;
  for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) {
    const std::size_t size = std::min(chunk, bytes.size() - offset);
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (offset > 0) deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(bytes.data() + offset - window_bytes),
                                         window_bytes);
    std::string out(deflateBound(&stream, size) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + offset));
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    chunks.push_back(out);
  }
  return chunks;
}

// What zlib inflates a primed chunk to, given the file before it.
std::string inflate_primed(const std::string& compressed, const std::string& before) {
  z_stream stream{};
  inflateInit2(&stream, -15);
  if (before.size() >= window_bytes) {
    inflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(before.data() + before.size() - window_bytes),
                         window_bytes);
  }
  std::string out(chunk + 1, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const bool ended = inflate(&stream, Z_FINISH) == Z_STREAM_END;
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return ended ? out : "";
}

std::optional<std::string> check(const MadeStream& made, const std::string& stored) {
  std::size_t position = 0;
  const StreamReader read = [&](std::span<std::uint8_t> buffer) -> long {
    const std::size_t count = std::min(buffer.size(), stored.size() - position);
    std::memcpy(buffer.data(), stored.data() + position, count);
    position += count;
    return static_cast<long>(count);
  };
  return check_stream(read, made.layout);
}

TEST(StreamCheck, PassesWhatWasMadeAndCatchesEveryDamage) {
  for (const std::size_t size : {std::size_t{0}, 3 * chunk, 3 * chunk + 100}) {
    for (const unsigned workers : {1u, 4u}) {
      MadeStream made = make_stream(sample_bytes(size), workers);
      EXPECT_EQ(check(made, made.compressed), std::nullopt) << size;
      EXPECT_NE(check(made, made.compressed.substr(0, made.compressed.size() - 1)), std::nullopt) << size;
      EXPECT_NE(check(made, made.compressed + "x"), std::nullopt) << size;
      if (size > 0) {
        std::string flipped = made.compressed;
        flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
        EXPECT_NE(check(made, flipped), std::nullopt) << size;
        // The bytes as made, when a chunk of them did not inflate to the file.
        made.layout.every_chunk_inflates = false;
        EXPECT_EQ(check(made, made.compressed), "the new entry reads back differently") << size;
      }
      std::fclose(made.file);
    }
  }
}

// Every chunk must inflate alone: a match into the chunk before is
// refused, even where the bytes it reaches are the file's.
TEST(StreamCheck, RefusesMatchesIntoTheChunkBefore) {
  const std::string bytes = sample_bytes(3 * chunk + 100, false);
  const std::vector<std::string> chunks = make_primed_chunks(bytes);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const std::string_view file_bytes = std::string_view(bytes).substr(i * chunk, chunk);
    ASSERT_EQ(inflate_primed(chunks[i], bytes.substr(0, i * chunk)), file_bytes) << "chunk " << i;
    // The chunk's bytes in place within the file's, so that what a match
    // into the chunk before reaches is the file's. The first chunk has
    // nothing before it to refer to.
    EXPECT_EQ(find_stream_end({reinterpret_cast<const std::uint8_t*>(chunks[i].data()), chunks[i].size()},
                              {reinterpret_cast<const std::uint8_t*>(file_bytes.data()), file_bytes.size()})
                  .has_value(),
              i == 0)
        << "chunk " << i;
  }
}

TEST(ParallelDeflate, ReadFailureIsReported) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  // A write-only descriptor cannot be read: the reader's error reaches read().
  ParallelDeflate deflate(pipe_ends[1], {.level = 6, .chunk_bytes = chunk, .workers = 2});
  std::uint8_t buffer[100];
  EXPECT_THROW(while (deflate.read(buffer) > 0){}, std::system_error);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace trund::pkzip
