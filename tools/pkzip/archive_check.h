// Reads a written archive back before it may replace the old one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkzip/stream_layout.h"

namespace trund::pkzip {

struct ExpectedArchive {
  std::vector<std::string> names;  // every entry, in order; the new one last
  std::uint64_t new_size;
  std::uint32_t new_crc;
  StreamLayout new_layout;  // how the new entry's deflate stream was made
};

// Nothing when the archive at path is consistent, holds exactly the
// expected entries, and its last entry is deflated, new_size bytes with
// new_crc, and its stored bytes are those that were made and decoded, chunk
// by chunk, to the bytes read from the file (check_stream); else what was
// wrong.
std::optional<std::string> check_archive(const std::string& path, const ExpectedArchive& expected);

}  // namespace trund::pkzip
