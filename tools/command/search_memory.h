// What earlier searches for programs found: directories that held no
// entry of a name, in any case, as long as they have not changed since.
// Listing a long directory of PATH (/usr/bin: over a thousand entries) is
// the search's main cost, and such directories rarely change.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace trund::interpreter {

class SearchMemory {
 public:
  // now: when the search began, to tell a directory that may still be
  // changing within its file system's clock tick from one that is not.
  explicit SearchMemory(timespec now);

  // Whether the directory (as stat shows it now) is known to hold no
  // entry that name matches in any case.
  bool holds_none(std::string_view name, const struct stat& directory) const;

  // The directory, as stat showed it before it was listed, held no such
  // entry. Remembered only when its last change is long enough ago that
  // any later one gets another change time.
  void learn_none(std::string_view name, const struct stat& directory);

  // One line a directory: "DEVICE INODE SECONDS NANOSECONDS NAME". A line
  // that cannot be read is left out.
  static SearchMemory from_text(std::string_view text, timespec now);
  std::string text() const;

  bool learnt_something() const { return learnt_; }

 private:
  struct Known {
    std::uint64_t device;
    std::uint64_t inode;
    std::int64_t change_seconds;
    std::int64_t change_nanoseconds;
    std::string name;
  };

  timespec now_;
  std::vector<Known> known_;
  bool learnt_ = false;
};

}  // namespace trund::interpreter
