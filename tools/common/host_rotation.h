// The rotation host on Linux: the record in the user's private
// directory, a read lease (fcntl F_SETLEASE), the holders from /proc
// (fd, fdinfo flags, shared writable mappings), fallocate
// FALLOC_FL_COLLAPSE_RANGE, and renames in the file's directory.
#pragma once

#include <optional>
#include <string>

#include "common/rotation_host.h"
#include "common/watched_file_lock.h"

namespace trund::stand_in {

class HostRotation final : public RotationHost {
 public:
  // descriptor: the file at path, open read-only (kept open, not closed
  // here); closing it gives the lease back.
  HostRotation(std::string path, int descriptor);
  ~HostRotation() override;
  HostRotation(const HostRotation&) = delete;
  HostRotation& operator=(const HostRotation&) = delete;

  Step take_lock() override;
  std::optional<ArchivedHead> take_record() override;
  FileFacts opened() override;
  std::optional<FileFacts> named() override;
  std::optional<std::uint32_t> head_crc(std::uint64_t size) override;
  LeaseAnswer take_lease() override;
  void give_back_lease() override;
  bool open_waiting(Leased which) override;
  Holders holders() override;
  Step collapse_head(std::uint64_t length) override;
  Step set_aside(bool keep_name) override;
  Step bring_back() override;
  void drop_aside() override;
  std::string aside_path() override { return aside_; }
  Step copy_tail(std::uint64_t from) override;
  Step install_copy() override;
  Step catch_up() override;
  Step sync_copy() override;
  void drop_copy() override;
  void pause(Wait why) override;
  void pause_doing(Wait why, const std::function<void()>& meanwhile) override;

 private:
  std::string path_;
  std::string directory_;
  int descriptor_;
  // The file's file system and the unit kept for it change only when a
  // cut here learns a new one, so it is asked once until then.
  std::optional<std::uint64_t> cut_unit_;
  std::uint64_t archived_ = 0;  // of the file, by the record
  std::string aside_;
  std::string copy_;
  int copy_descriptor_ = -1;
  bool copy_installed_ = false;
  std::uint64_t copied_from_ = 0;  // the copy holds the old file's bytes from here
  std::uint64_t copied_to_ = 0;    // up to here
  FileLock lock_;
};

}  // namespace trund::stand_in
