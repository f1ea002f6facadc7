#include "pkzip/stream_check.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace trund::pkzip {
namespace {

bool read_exactly(const StreamReader& read, std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const long got = read(buffer.subspan(filled));
    if (got <= 0) return false;
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

std::size_t largest_chunk(const StreamLayout& layout) {
  std::uint64_t most = 0;
  for (const auto& chunk : layout.chunks) most = std::max(most, chunk.compressed_size);
  return static_cast<std::size_t>(most);
}

}  // namespace

std::optional<std::string> check_stream(const StreamReader& read, const StreamLayout& layout) {
  if (!layout.every_chunk_inflates) return "the new entry reads back differently";
  const std::size_t room = largest_chunk(layout);
  const std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[std::max<std::size_t>(room, 1)]);
  if (!bytes) return "there is not enough memory to check the new entry";
  for (const auto& chunk : layout.chunks) {
    const std::span<std::uint8_t> stored(bytes.get(), static_cast<std::size_t>(chunk.compressed_size));
    if (!read_exactly(read, stored)) return "the new entry is shorter than written";
    if (libdeflate_crc32(0, stored.data(), stored.size()) != chunk.compressed_crc) {
      return "the new entry reads back differently";
    }
  }
  std::vector<std::uint8_t> ending(layout.final_block_appended ? final_block.size() : 0);
  std::uint8_t beyond = 0;
  if (!read_exactly(read, ending) || !std::equal(ending.begin(), ending.end(), final_block.begin())) {
    return "the new entry ends wrongly";
  }
  if (read({&beyond, 1}) != 0) return "the new entry is longer than written";
  return std::nullopt;
}

}  // namespace trund::pkzip
