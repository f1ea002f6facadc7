// One file as a libzip source of already deflated data: its first N
// bytes, N the size in `opened` (its size when it was locked, or the part
// of it that a cut in place can take), read and compressed when libzip
// writes the archive. Bytes appended meanwhile are left for the next
// time; a file that ends before N bytes (truncated) fails the source, so
// that libzip leaves the archive as it was.
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pkzip/parallel_deflate.h"

namespace trund::pkzip {

class EntrySource {
 public:
  // Called as the file is read: bytes read so far, bytes expected.
  using Advance = std::function<void(std::uint64_t, std::uint64_t)>;

  // fd: the file, open for reading at its start; opened: its status then.
  EntrySource(int fd, const struct stat& opened, DeflateSettings settings, Advance advance);
  ~EntrySource();
  EntrySource(const EntrySource&) = delete;
  EntrySource& operator=(const EntrySource&) = delete;

  // A libzip source on this file; the EntrySource must outlive it.
  zip_source_t* make_source(zip_error_t* error);

  // Valid once the whole file has been read.
  bool complete() const { return complete_; }
  std::uint64_t size() const { return size_; }
  std::uint32_t crc() const { return crc_; }
  std::uint64_t compressed_size() const { return compressed_size_; }
  const StreamLayout& layout() const { return layout_; }

  // Why the file could not be stored, when it could not.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t read(void* data, zip_uint64_t length);
  zip_int64_t stat(void* data, zip_uint64_t length);
  zip_int64_t finish();
  zip_int64_t fail(int zip_code, int error_number, std::string what);

  int fd_;
  struct stat opened_;
  DeflateSettings settings_;
  Advance advance_;
  zip_error_t error_;
  std::unique_ptr<ParallelDeflate> deflate_;
  bool complete_ = false;
  std::uint64_t size_ = 0;
  std::uint32_t crc_ = 0;
  std::uint64_t compressed_size_ = 0;
  StreamLayout layout_;
  std::optional<std::string> failure_;
};

}  // namespace trund::pkzip
