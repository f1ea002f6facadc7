#include "services/zip_directory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "services/name_bytes.h"

namespace trund {

namespace {

constexpr std::uint32_t end_signature = 0x06054B50;
constexpr std::uint32_t zip64_locator_signature = 0x07064B50;
constexpr std::uint32_t zip64_end_signature = 0x06064B50;
constexpr std::uint32_t directory_signature = 0x02014B50;
constexpr std::uint32_t local_signature = 0x04034B50;

constexpr std::size_t end_bytes = 22;
constexpr std::size_t zip64_locator_bytes = 20;
constexpr std::size_t zip64_end_bytes = 56;
constexpr std::size_t directory_record_bytes = 46;
constexpr std::size_t local_header_bytes = 30;
constexpr std::size_t zip64_field_bytes = 28;
constexpr std::uint64_t longest_comment = 0xFFFF;
constexpr std::uint16_t zip64_extra_id = 0x0001;

constexpr std::uint16_t word_overflow = 0xFFFF;
constexpr std::uint32_t dword_overflow = 0xFFFFFFFF;

// Every read goes into one small buffer, as it lies on DOS's stack: the
// search for the end record reads the archive's tail in windows of its
// size, from the end backwards, and a directory record is read into it
// with its name.
constexpr std::size_t scratch_bytes = 128;
// The longest entry name that can be stored for a file: a last component
// of eight, a dot and three bytes, and a variant's "~" and number.
constexpr std::size_t longest_stored_name = scratch_bytes - directory_record_bytes;
using Scratch = std::span<std::uint8_t, scratch_bytes>;

std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t dword_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(word_at(bytes, at)) | (static_cast<std::uint32_t>(word_at(bytes, at + 2)) << 16);
}

std::uint64_t qword_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint64_t>(dword_at(bytes, at)) | (static_cast<std::uint64_t>(dword_at(bytes, at + 4)) << 32);
}

// Where the central directory lies, and where it must end: at the ZIP64
// end record when there is one, else at the end record.
struct Directory {
  std::uint64_t entries;
  std::uint64_t offset;
  std::uint64_t size;
  std::uint64_t end;
};

// The fields of the end record that place the directory.
struct EndRecord {
  std::uint64_t place;
  std::uint16_t disk;
  std::uint16_t directory_disk;
  std::uint16_t entries_here;
  std::uint16_t entries;
  std::uint32_t size;
  std::uint32_t offset;
};

// The end record: the last one whose comment reaches exactly to the end
// of the archive. Its place lies at most the longest comment below the
// highest place one can have, so the search counts in 32-bit distances
// below that place.
std::optional<EndRecord> find_end_record(ArchiveBytes& archive, Scratch scratch) {
  const std::uint64_t length = archive.length();
  if (length < end_bytes) return std::nullopt;
  const std::uint64_t highest = length - end_bytes;
  const auto reach = static_cast<std::uint32_t>(std::min(highest, longest_comment));
  constexpr std::uint32_t window_candidates = scratch_bytes - end_bytes + 1;
  // Each window's candidates run from first_back below the highest place
  // (at its start) up to last_back (at its end).
  std::uint32_t last_back = 0;
  for (;;) {
    const std::uint32_t first_back = std::min(reach, last_back + window_candidates - 1);
    const std::span<std::uint8_t> read = scratch.first(first_back - last_back + end_bytes);
    if (!archive.read_at(highest - first_back, read)) return std::nullopt;
    for (std::uint32_t back = last_back; back <= first_back; ++back) {
      const std::size_t at = first_back - back;
      if (dword_at(read, at) == end_signature && word_at(read, at + 20) == back) {
        return EndRecord{highest - back,
                         word_at(read, at + 4),
                         word_at(read, at + 6),
                         word_at(read, at + 8),
                         word_at(read, at + 10),
                         dword_at(read, at + 12),
                         dword_at(read, at + 16)};
      }
    }
    if (first_back == reach) return std::nullopt;
    last_back = first_back + 1;
  }
}

// The directory that ZIP64's locator, just below the end record, leads to.
std::optional<Directory> zip64_directory(ArchiveBytes& archive, std::uint64_t end_place, Scratch scratch) {
  if (end_place < zip64_locator_bytes) return std::nullopt;
  const std::uint64_t locator_place = end_place - zip64_locator_bytes;
  const std::span<std::uint8_t> locator = scratch.first(zip64_locator_bytes);
  if (!archive.read_at(locator_place, locator)) return std::nullopt;
  if (dword_at(locator, 0) != zip64_locator_signature || dword_at(locator, 4) != 0 || dword_at(locator, 16) > 1) {
    return std::nullopt;
  }
  const std::uint64_t zip64_end_place = qword_at(locator, 8);
  if (zip64_end_place > locator_place || locator_place - zip64_end_place < zip64_end_bytes) return std::nullopt;
  const std::span<std::uint8_t> record = scratch.first(zip64_end_bytes);
  if (!archive.read_at(zip64_end_place, record)) return std::nullopt;
  // The record, its extensible data included, ends at the locator.
  if (dword_at(record, 0) != zip64_end_signature || qword_at(record, 4) != locator_place - zip64_end_place - 12 ||
      dword_at(record, 16) != 0 || dword_at(record, 20) != 0 || qword_at(record, 24) != qword_at(record, 32)) {
    return std::nullopt;
  }
  return Directory{qword_at(record, 32), qword_at(record, 48), qword_at(record, 40), zip64_end_place};
}

std::optional<Directory> find_directory(ArchiveBytes& archive, Scratch scratch) {
  const std::optional<EndRecord> end = find_end_record(archive, scratch);
  if (!end) return std::nullopt;
  std::optional<Directory> directory;
  if (end->disk == word_overflow || end->directory_disk == word_overflow || end->entries_here == word_overflow ||
      end->entries == word_overflow || end->size == dword_overflow || end->offset == dword_overflow) {
    directory = zip64_directory(archive, end->place, scratch);
  } else if (end->disk == 0 && end->directory_disk == 0 && end->entries_here == end->entries) {
    directory = Directory{end->entries, end->offset, end->size, end->place};
  }
  if (!directory || directory->offset > directory->end || directory->end - directory->offset != directory->size) {
    return std::nullopt;
  }
  return directory;
}

// The sizes and place of one entry, from its directory record and, where
// a field overflows, from its ZIP64 extra field.
struct EntryPlaces {
  std::uint64_t uncompressed;
  std::uint64_t compressed;
  std::uint64_t local_offset;
  std::uint32_t disk;
};

bool read_zip64_places(ArchiveBytes& archive, std::uint64_t extra_place, std::uint16_t extra_length,
                       EntryPlaces& places, Scratch scratch) {
  // Places within the extra fields are 16-bit: only the archive's are not.
  std::uint32_t at = 0;
  while (extra_length - at >= 4) {
    const std::span<std::uint8_t> header = scratch.first(4);
    if (!archive.read_at(extra_place + at, header)) return false;
    const std::uint16_t id = word_at(header, 0);
    const std::uint16_t length = word_at(header, 2);
    if (length > extra_length - at - 4) return false;
    if (id == zip64_extra_id) {
      const std::span<std::uint8_t> data = scratch.first(std::min<std::size_t>(length, zip64_field_bytes));
      if (!archive.read_at(extra_place + at + 4, data)) return false;
      // The fields that overflowed follow each other in this order.
      std::size_t used = 0;
      for (std::uint64_t* value : {&places.uncompressed, &places.compressed, &places.local_offset}) {
        if (*value != dword_overflow) continue;
        if (data.size() - used < 8) return false;
        *value = qword_at(data, used);
        used += 8;
      }
      if (places.disk == word_overflow) {
        if (data.size() - used < 4) return false;
        places.disk = dword_at(data, used);
      }
      return true;
    }
    at += 4 + length;
  }
  // No ZIP64 field: nothing may have overflowed.
  return places.uncompressed != dword_overflow && places.compressed != dword_overflow &&
         places.local_offset != dword_overflow && places.disk != word_overflow;
}

// Whether the entry's local header and data lie before the directory.
bool local_entry_fits(ArchiveBytes& archive, const EntryPlaces& places, std::uint64_t directory_offset,
                      Scratch scratch) {
  if (places.disk != 0 || places.local_offset > directory_offset ||
      directory_offset - places.local_offset < local_header_bytes) {
    return false;
  }
  const std::span<std::uint8_t> header = scratch.first(local_header_bytes);
  if (!archive.read_at(places.local_offset, header) || dword_at(header, 0) != local_signature) return false;
  const std::uint64_t data_place = places.local_offset + local_header_bytes + word_at(header, 26) + word_at(header, 28);
  return data_place <= directory_offset && directory_offset - data_place >= places.compressed;
}

}  // namespace

bool is_stored_name(std::string_view stored, std::string_view file_name) {
  if (equal_ignoring_case(stored, file_name)) return true;
  const std::size_t dot = file_name.rfind('.');
  const std::string_view stem = file_name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : file_name.substr(dot);
  if (stored.size() < stem.size() + 2 + extension.size()) return false;
  if (!equal_ignoring_case(stored.substr(0, stem.size()), stem) ||
      !equal_ignoring_case(stored.substr(stored.size() - extension.size()), extension)) {
    return false;
  }
  const std::string_view variant = stored.substr(stem.size(), stored.size() - stem.size() - extension.size());
  if (variant[0] != '~' || variant[1] < '1' || variant[1] > '9') return false;
  return std::all_of(variant.begin() + 2, variant.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool zip_holds_entry(ArchiveBytes& archive, std::string_view file_name, std::uint64_t least_size) {
  std::array<std::uint8_t, scratch_bytes> buffer;
  const Scratch scratch(buffer);
  const std::optional<Directory> directory = find_directory(archive, scratch);
  if (!directory) return false;
  bool held = false;
  std::uint64_t at = directory->offset;
  for (std::uint64_t entry = 0; entry < directory->entries; ++entry) {
    const std::span<std::uint8_t> record = scratch.first(directory_record_bytes);
    if (directory->end - at < record.size() || !archive.read_at(at, record) ||
        dword_at(record, 0) != directory_signature) {
      return false;
    }
    const std::uint16_t name_length = word_at(record, 28);
    const std::uint16_t extra_length = word_at(record, 30);
    const std::uint32_t record_length =
        std::uint32_t{directory_record_bytes} + name_length + extra_length + word_at(record, 32);
    if (directory->end - at < record_length) return false;
    const std::uint64_t name_place = at + directory_record_bytes;
    at += record_length;
    // A longer name is not stored for a file.
    if (held || name_length > longest_stored_name) continue;
    const std::span<std::uint8_t> stored = scratch.subspan(directory_record_bytes, name_length);
    if (!archive.read_at(name_place, stored)) return false;
    if (!is_stored_name(std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()), file_name)) {
      continue;
    }
    EntryPlaces places{dword_at(record, 24), dword_at(record, 20), dword_at(record, 42), word_at(record, 34)};
    if (!read_zip64_places(archive, name_place + name_length, extra_length, places, scratch)) return false;
    held = places.uncompressed >= least_size && local_entry_fits(archive, places, directory->offset, scratch);
  }
  return held && at == directory->end;
}

}  // namespace trund
