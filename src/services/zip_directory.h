// What a ZIP archive's central directory says of one entry. The directory
// is found through the end-of-central-directory record, which must end the
// archive (so bytes appended after a good archive make it unreadable), and
// through ZIP64's records when a count or a place overflows its field.
// Only the end and the directory are read, in small reads, so a large
// archive costs no more than a small one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace trund {

// The bytes of an archive, read at given places.
class ArchiveBytes {
 public:
  virtual ~ArchiveBytes() = default;
  virtual std::uint64_t length() const = 0;
  // Fills buffer from offset; false when not all of it could be read.
  virtual bool read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
};

// Whether the archive's directory is well formed (one disk, its records
// in a row that ends where the end records begin, each entry's local
// header and data before the directory) and holds an entry stored for
// file_name (see is_stored_name) whose uncompressed size is at least
// least_size.
bool zip_holds_entry(ArchiveBytes& archive, std::string_view file_name, std::uint64_t least_size);

// Whether an archiver stored a file named file_name (a last component,
// without path) under stored: that name, or, when it was taken, a variant
// STEM~N.EXT of it (STEM before its last ".", .EXT from there, N from 1);
// ASCII case does not count.
bool is_stored_name(std::string_view stored, std::string_view file_name);

}  // namespace trund
