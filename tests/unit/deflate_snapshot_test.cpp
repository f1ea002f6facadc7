// The archiver's snapshot: only the first N bytes of a file that is
// longer (it grew since N was taken) go into the stream, at every chunk
// edge and with any number of workers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "deflate_samples.h"
#include "pkzip/parallel_deflate.h"

namespace trund::pkzip {
namespace {

constexpr std::size_t chunk = 32 * 1024;

TEST(DeflateSnapshot, OnlyTheFirstBytesAreCompressed) {
  const std::string bytes = sample_bytes(6 * chunk + 5);
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fflush(file);
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, chunk, 2 * chunk, 2 * chunk + 9, 6 * chunk + 5}) {
    for (const unsigned workers : {1u, 4u}) {
      ParallelDeflate deflate(fileno(file), {.level = 6, .chunk_bytes = chunk, .workers = workers}, size);
      std::string compressed;
      std::uint8_t buffer[4096];
      while (const std::size_t got = deflate.read(buffer)) compressed.append(reinterpret_cast<char*>(buffer), got);
      bool ended = false;
      EXPECT_EQ(inflate_raw(compressed, ended), bytes.substr(0, size)) << size << " bytes, " << workers;
      EXPECT_TRUE(ended) << size;
      EXPECT_EQ(deflate.total_bytes(), size);
      EXPECT_EQ(deflate.crc(), crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(size)));
    }
  }
  std::fclose(file);
}

}  // namespace
}  // namespace trund::pkzip
