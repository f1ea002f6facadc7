// ZIP archives made byte by byte for the tests of the archive check: the
// layouts that archivers write (data descriptors, ZIP64 records, an
// archive comment), each field where a test can spoil it, and runs of
// zeros that take no memory, so that an archive may be gigabytes long.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "services/zip_directory.h"

namespace trund::testing {

struct ZipEntry {
  std::string name;
  std::uint64_t size = 0;  // the data: stored zeros, taking no memory
  std::uint64_t recorded_size = UINT64_MAX;  // the size the directory gives, when not size
  bool data_descriptor = false;               // sizes after the data, zeros in the local header
  bool zip64 = false;                         // sizes and place in a ZIP64 extra field
};

struct ZipLayout {
  bool zip64_end = false;  // ZIP64 end record and locator, the end record's fields full
  std::string comment;
};

// An archive as runs of bytes: literal bytes, or a count of zeros.
class ZipBytes final : public ArchiveBytes {
 public:
  void append(const std::string& bytes) { runs_.push_back({bytes, 0}); }
  void append_zeros(std::uint64_t count) { runs_.push_back({"", count}); }
  // The literal bytes at the end, for tests that spoil or cut them.
  std::string& tail() { return runs_.back().bytes; }
  // Every byte, the zeros written out.
  std::string flat() const {
    std::string bytes;
    for (const Run& run : runs_) bytes += run.bytes + std::string(run.zeros, '\0');
    return bytes;
  }

  std::uint64_t length() const override {
    std::uint64_t total = 0;
    for (const Run& run : runs_) total += run.length();
    return total;
  }

  bool read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    ++reads;
    bytes_read += buffer.size();
    if (offset > length() || length() - offset < buffer.size()) return false;
    std::uint64_t run_start = 0;
    std::size_t filled = 0;
    for (const Run& run : runs_) {
      const std::uint64_t run_end = run_start + run.length();
      while (filled < buffer.size() && offset + filled < run_end) {
        const std::uint64_t at = offset + filled - run_start;
        buffer[filled++] = at < run.bytes.size() ? static_cast<std::uint8_t>(run.bytes[at]) : 0;
      }
      run_start = run_end;
    }
    return true;
  }

  int reads = 0;
  std::uint64_t bytes_read = 0;

 private:
  struct Run {
    std::string bytes;
    std::uint64_t zeros;
    std::uint64_t length() const { return bytes.size() + zeros; }
  };
  std::vector<Run> runs_;
};

namespace zip_fields {

inline void put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::uint64_t capped(std::uint64_t value, bool zip64, std::uint64_t full) {
  return zip64 ? full : std::min(value, full);
}

}  // namespace zip_fields

// The archive of the entries, in order, as the layout says.
inline ZipBytes zip_archive(const std::vector<ZipEntry>& entries, const ZipLayout& layout = {}) {
  using zip_fields::capped;
  using zip_fields::put;
  ZipBytes archive;
  std::string directory;
  std::uint64_t offset = 0;
  for (const ZipEntry& entry : entries) {
    const std::uint64_t recorded = entry.recorded_size == UINT64_MAX ? entry.size : entry.recorded_size;
    std::string local;
    put(local, 0x04034B50, 4);
    put(local, entry.zip64 ? 45 : 20, 2);
    put(local, entry.data_descriptor ? 0x0008 : 0, 2);
    put(local, 0, 2);  // stored
    put(local, 0, 4);  // time and date
    put(local, 0, 4);  // CRC-32: the check does not read it
    put(local, entry.data_descriptor ? 0 : capped(recorded, entry.zip64, 0xFFFFFFFF), 4);
    put(local, entry.data_descriptor ? 0 : capped(recorded, entry.zip64, 0xFFFFFFFF), 4);
    put(local, entry.name.size(), 2);
    put(local, 0, 2);
    local += entry.name;
    archive.append(local);
    archive.append_zeros(entry.size);
    std::uint64_t entry_length = local.size() + entry.size;
    if (entry.data_descriptor) {
      std::string descriptor;
      put(descriptor, 0x08074B50, 4);
      put(descriptor, 0, 4);
      put(descriptor, entry.size, entry.zip64 ? 8 : 4);
      put(descriptor, recorded, entry.zip64 ? 8 : 4);
      archive.append(descriptor);
      entry_length += descriptor.size();
    }
    std::string extra;
    if (entry.zip64) {
      put(extra, 0x0001, 2);
      put(extra, 24, 2);
      put(extra, recorded, 8);
      put(extra, entry.size, 8);
      put(extra, offset, 8);
    }
    put(directory, 0x02014B50, 4);
    put(directory, 45, 2);
    put(directory, entry.zip64 ? 45 : 20, 2);
    put(directory, entry.data_descriptor ? 0x0008 : 0, 2);
    put(directory, 0, 2);
    put(directory, 0, 4);
    put(directory, 0, 4);
    put(directory, capped(entry.size, entry.zip64, 0xFFFFFFFF), 4);
    put(directory, capped(recorded, entry.zip64, 0xFFFFFFFF), 4);
    put(directory, entry.name.size(), 2);
    put(directory, extra.size(), 2);
    put(directory, 0, 2);  // comment
    put(directory, 0, 2);  // disk
    put(directory, 0, 2);
    put(directory, 0, 4);
    put(directory, capped(offset, entry.zip64, 0xFFFFFFFF), 4);
    directory += entry.name + extra;
    offset += entry_length;
  }
  std::string end = directory;
  if (layout.zip64_end) {
    const std::uint64_t zip64_end_place = offset + directory.size();
    put(end, 0x06064B50, 4);
    put(end, 44, 8);
    put(end, 45, 2);
    put(end, 45, 2);
    put(end, 0, 4);
    put(end, 0, 4);
    put(end, entries.size(), 8);
    put(end, entries.size(), 8);
    put(end, directory.size(), 8);
    put(end, offset, 8);
    put(end, 0x07064B50, 4);
    put(end, 0, 4);
    put(end, zip64_end_place, 8);
    put(end, 1, 4);
  }
  put(end, 0x06054B50, 4);
  put(end, 0, 2);
  put(end, 0, 2);
  put(end, capped(entries.size(), layout.zip64_end, 0xFFFF), 2);
  put(end, capped(entries.size(), layout.zip64_end, 0xFFFF), 2);
  put(end, capped(directory.size(), layout.zip64_end, 0xFFFFFFFF), 4);
  put(end, capped(offset, layout.zip64_end, 0xFFFFFFFF), 4);
  put(end, layout.comment.size(), 2);
  end += layout.comment;
  archive.append(end);
  return archive;
}

}  // namespace trund::testing
