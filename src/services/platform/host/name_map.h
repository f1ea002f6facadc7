// Names written down once: TRUND_NAMES maps a full DOS name to the host
// name of a file in the directory that name's path leads to, so that the
// name keeps naming that file whatever else comes and goes beside it and
// when the file is removed and made again. An alias (APPLIC~1.LOG) is
// handed out by the directory's entries in byte order and can move.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trund::host {

class NameMap {
 public:
  // Entries "X:\DIR\NAME.EXT=HOST-NAME" separated by ";". The DOS name is
  // a full name: a drive letter, ":", "\", the directories and a last
  // component that is a DOS name of its own (eight bytes, "." and three at
  // most, no alias "~N" and no device name), in any case. HOST-NAME is one
  // component: no "/", not "." or "..". A malformed entry is ignored; a
  // DOS name given twice takes its later host name.
  explicit NameMap(std::optional<std::string_view> names_variable);

  struct Entry {
    std::uint8_t drive;                  // upper case
    std::vector<std::string> directory;  // the components below the root, upper case
    std::string dos_name;                // the last component, upper case
    std::string host_name;
  };

  // The host name mapped to the full name of drive and components (the
  // directories and the last component, in any case), if any.
  std::optional<std::string_view> host_name(std::uint8_t drive, const std::vector<std::string_view>& components) const;

  // The entries whose directory is that of drive and directory.
  std::vector<const Entry*> entries_in(std::uint8_t drive, const std::vector<std::string_view>& directory) const;

  // The same for a full directory name ("C:\\LOGS", "C:\\LOGS\\", "C:\\").
  std::vector<const Entry*> entries_in(std::string_view full_directory_name) const;

 private:
  std::vector<Entry> entries_;
};

}  // namespace trund::host
