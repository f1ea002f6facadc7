// Reads a written archive back before it may replace the old one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trund::pkzip {

struct ExpectedArchive {
  std::vector<std::string> names;  // every entry, in order; the new one last
  std::uint64_t new_size;
  std::uint32_t new_crc;
};

// Nothing when the archive at path is consistent, holds exactly the
// expected entries, and its last entry inflates to new_size bytes with
// new_crc; else what was wrong.
std::optional<std::string> check_archive(const std::string& path, const ExpectedArchive& expected);

}  // namespace trund::pkzip
