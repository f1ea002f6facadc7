#include "pkzip/parallel_deflate.h"
#include "pkzip/chunk_compressor.h"
#include "pkzip/stream_check.h"
#include "pkzip/stream_chunk_inflation.h"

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
// make them: matches reach back into the chunk before. Joined, they inflate
// whole to the file, but they are not what the archiver writes.
std::vector<std::string> make_primed_chunks(const std::string& bytes) {
  std::vector<std::string> chunks;
  for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) {
    const std::size_t size = std::min(chunk, bytes.size() - offset);
    const bool last = offset + size == bytes.size();
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (offset > 0) deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(bytes.data() + offset - window_bytes),
                                         window_bytes);
    std::string out(deflateBound(&stream, size) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + offset));
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    chunks.push_back(out);
  }
  return chunks;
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
  std::string joined;
  for (const auto& part : chunks) joined += part;
  bool ended = false;
  ASSERT_EQ(inflate_raw(joined, ended), bytes);
  ASSERT_TRUE(ended);
  ChunkInflation inflation(chunk);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    std::vector<std::uint8_t> part(chunks[i].begin(), chunks[i].end());
    const std::size_t length = part.size();
    part.resize(length + final_block.size());
    const std::string_view file_bytes = std::string_view(bytes).substr(i * chunk, chunk);
    // The first chunk has nothing before it to refer to.
    EXPECT_EQ(inflation.gives(part, length, {reinterpret_cast<const std::uint8_t*>(file_bytes.data()), file_bytes.size()},
                              i + 1 == chunks.size()),
              i == 0)
        << "chunk " << i;
  }
}

// What the compressing threads check of every chunk they make: it gives
// exactly the file's bytes and ends the stream only when it must.
TEST(ChunkInflation, GivesOnlyTheFileBytesEndingTheStreamOnlyWhenItMust) {
  const std::string text = sample_bytes(chunk);
  const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::string changed = text;
  changed[chunk / 2] = static_cast<char>(changed[chunk / 2] ^ 1);
  const std::span<const std::uint8_t> other(reinterpret_cast<const std::uint8_t*>(changed.data()), changed.size());
  ChunkCompressor compressor(6);
  ChunkInflation inflation(chunk);
  struct Case {
    bool made_last;
    std::span<const std::uint8_t> file_bytes;
    bool ends_stream;
    bool gives;
  };
  for (const Case& test : {Case{false, file, false, true}, Case{true, file, true, true},
                           Case{false, file, true, false}, Case{true, file, false, false},
                           Case{false, other, false, false}, Case{true, other, true, false},
                           Case{true, file.first(chunk - 1), true, false}}) {
    std::vector<std::uint8_t> part(ChunkCompressor::bound(chunk));
    const std::size_t length = compressor.compress(file, test.made_last, part);
    ASSERT_NE(length, 0u);
    EXPECT_EQ(inflation.gives(part, length, test.file_bytes, test.ends_stream), test.gives)
        << test.made_last << test.ends_stream << test.file_bytes.size() << (test.file_bytes.data() == other.data());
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
