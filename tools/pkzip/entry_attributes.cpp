#include "pkzip/entry_attributes.h"

#include <cstdint>
#include <limits>

namespace trund::pkzip {
namespace {

// The extended timestamp field ("UT"): a flags byte (1: the modification
// time follows) and the time as 32-bit seconds since 1970, little-endian.
constexpr zip_uint16_t extended_timestamp = 0x5455;

}  // namespace

bool set_entry_attributes(zip_t* archive, zip_uint64_t index, const struct stat& file) {
  // The upper 16 bits of the external attributes hold st_mode on Unix.
  const auto mode = static_cast<zip_uint32_t>(S_IFREG | (file.st_mode & 0777));
  if (zip_file_set_mtime(archive, index, file.st_mtime, 0) != 0 ||
      zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, mode << 16) != 0) {
    return false;
  }
  if (file.st_mtime < 0 || file.st_mtime > std::numeric_limits<std::uint32_t>::max()) return true;
  const auto seconds = static_cast<std::uint32_t>(file.st_mtime);
  const zip_uint8_t field[5] = {1, static_cast<zip_uint8_t>(seconds), static_cast<zip_uint8_t>(seconds >> 8),
                                static_cast<zip_uint8_t>(seconds >> 16), static_cast<zip_uint8_t>(seconds >> 24)};
  return zip_file_extra_field_set(archive, index, extended_timestamp, ZIP_EXTRA_FIELD_NEW, field, sizeof field,
                                  ZIP_FL_LOCAL | ZIP_FL_CENTRAL) == 0;
}

}  // namespace trund::pkzip
