// The archive on disk as a libzip read/write source that never leaves a
// broken archive behind: the new archive is written to a temporary file
// beside the old one, flushed to the disk, checked, and only then renamed
// over the old one; the directory is flushed after the rename. On any
// failure the temporary file is removed and the old archive stays.
// Everything is done through the directory's descriptor, opened once in
// a directory only root and the user can change, and no name is
// followed if it became a link or opened if it became a FIFO meanwhile.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <zip.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/directory_trust.h"

namespace trund::pkzip {

class ArchiveFile {
 public:
  // Answers a failure text for a written archive that must not replace
  // the old one, nothing when it may. written_path leads to the written
  // file through its open descriptor (/proc/self/fd), not by its name.
  using Check = std::function<std::optional<std::string>(const std::string& written_path)>;

  // How long an archiver waits for another that holds the directory: as
  // long as that one takes to add a file of several GiB on one processor
  // (about 17 s a GiB); a holder past that is stuck or hostile, and the
  // file is kept for the next run.
  static constexpr std::chrono::seconds lock_limit{60};

  // file: the status of the file to be added, whose permissions (owner
  // and group too, where allowed) a new archive gets.
  ArchiveFile(std::string path, const struct stat& file, Check check);
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // Opens the archive's directory (refused when others can change it),
  // and then, one archiver at a time updating an archive, locks it
  // (flock, waiting for another archiver up to lock_limit) until this is
  // destroyed, after the new archive is in place. Answers why not.
  std::optional<std::string> lock();

  // A libzip source on this file; the ArchiveFile must outlive it.
  zip_source_t* make_source(zip_error_t* error);

  // What went wrong on the host side, when something did.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t fail(int zip_code, int error_number, const std::string& what);
  zip_int64_t not_regular();

  zip_int64_t stat_archive(void* data, zip_uint64_t length);
  zip_int64_t open_for_reading();
  zip_int64_t read_archive(void* data, zip_uint64_t length);
  zip_int64_t seek_reading(void* data, zip_uint64_t length);
  zip_int64_t begin_writing();
  zip_int64_t write_bytes(const void* data, zip_uint64_t length);
  zip_int64_t seek_writing(void* data, zip_uint64_t length);
  bool flush_buffer();
  zip_int64_t commit_writing();
  void give_new_archive_its_permissions();
  void discard_writing();
  int directory() const { return name_ ? name_->directory.descriptor() : -1; }

  std::string path_;
  struct stat file_;
  Check check_;
  std::optional<stand_in::TrustedName> name_;  // set by lock()
  zip_error_t error_;
  std::optional<std::string> failure_;

  int read_fd_ = -1;
  std::uint64_t read_offset_ = 0;
  std::uint64_t read_size_ = 0;

  std::string temporary_name_;
  int write_fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t buffer_offset_ = 0;  // where buffer_[0] goes in the file
  std::uint64_t written_end_ = 0;    // the file's length as written so far
};

}  // namespace trund::pkzip
