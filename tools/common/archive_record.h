// The record the archiver leaves of what it stored of a file, for the del
// that the same run (the same process group) starts next. It is kept
// apart from the file, in a directory only the user can read
// (record_place.h), so that it does not depend on being allowed to change
// the file, and it is used once.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace trund::stand_in {

inline constexpr std::chrono::seconds records_sweep_interval{60};
// The file in the record directory whose time is that of the last removal
// of ended runs' records (no record's name: those hold two '-').
inline constexpr char records_swept_name[] = "swept";

// What was archived: the first `size` bytes of the file (device, inode),
// whose CRC-32 is `crc`.
struct ArchivedHead {
  std::uint64_t device;
  std::uint64_t inode;
  std::uint64_t size;
  std::uint32_t crc;
};

// The CRC-32 of the first size bytes of the open file; none when it
// holds fewer or cannot be read.
std::optional<std::uint32_t> head_crc(int descriptor, std::uint64_t size);

// Keeps the record of what was archived of the file at host_path, for
// this run. Answers 0, or the errno that kept it from being written.
// Records of runs that have ended go with it, when none went for
// records_sweep_interval: listing the directory costs more than the rest
// of keeping a record, and a record of an ended run is never used.
int keep_record(const std::string& host_path, const ArchivedHead& head);

// The record of this run for host_path, removed as it is read; none when
// there is none.
std::optional<ArchivedHead> take_record(const std::string& host_path);

// Removes the record of this run for host_path (an archive that did not
// replace the old one).
void drop_record(const std::string& host_path);

// The run (process group and the start time of its leader) as a word of
// letters, digits and '-', and whether such a run has ended.
std::string this_run();
bool run_has_ended(const std::string& run);

// Where the archiver of this run leaves the lock on host_path for del
// (a socket beside the record); none (with errno) when there is no
// private place.
std::optional<std::string> left_lock_path(const std::string& host_path);

}  // namespace trund::stand_in
