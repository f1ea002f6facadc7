// Sample file contents and a raw inflater for the tests of the deflate
// stream and its check.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>

namespace trund::pkzip {

// Log-like text with noise, so that matches are long and many, and
// stretches of random bytes between, which deflate can only store.
inline std::string sample_bytes(std::size_t size, bool with_random_stretches = true) {
  std::mt19937 random(1996);
  std::string bytes;
  while (bytes.size() < size) {
    if (with_random_stretches && random() % 64 == 0) {
      for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(random());
    }
    bytes += "06-14-1996 09:05:30 CALL " + std::to_string(random() % 100000) + " ANSWERED\r\n";
  }
  bytes.resize(size);
  return bytes;
}

// The bytes a raw deflate stream gives; ended tells whether it ended with
// its final block exactly at its last byte.
inline std::string inflate_raw(const std::string& compressed, bool& ended) {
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

}  // namespace trund::pkzip
