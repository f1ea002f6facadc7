// The host's drives: which host directory each DOS drive letter stands
// for, the current drive, and the current directory of each drive.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "services/platform/host/name_map.h"

namespace trund::host {

class DriveMap {
 public:
  // The map from the value of TRUND_DRIVES: entries "X=DIR" separated by
  // ";", X a drive letter in either case and DIR an absolute directory.
  // A malformed entry (no "=", not one ASCII letter before it, a DIR that
  // does not begin with "/") is ignored; empty entries are skipped; a
  // letter given twice takes its later directory. An unset or empty value
  // maps C to "/". A value whose entries are all malformed maps no drive at
  // all: every name then answers "path not found".
  // working_directory decides the current drive and its directory.
  // names_variable is TRUND_NAMES (name_map.h).
  DriveMap(std::optional<std::string_view> drives_variable, std::string_view working_directory,
           std::optional<std::string_view> names_variable = std::nullopt);

  // From the environment (TRUND_DRIVES, TRUND_NAMES) and the process's
  // working directory.
  static DriveMap from_environment();

  // The host directory of a drive letter (either case); none when unmapped.
  std::optional<std::string> directory(std::uint8_t letter) const;
  // The same directory as the map holds it, valid while the map lives.
  std::optional<std::string_view> directory_in_map(std::uint8_t letter) const;

  // The upper-case letter of the current drive: the mapped drive whose
  // directory holds the working directory (the deepest one wins), else the
  // lowest mapped letter, else C.
  std::uint8_t current_drive() const { return current_drive_; }

  // A drive's current directory without drive and leading "\" ("" for
  // the root): on the current drive the rest of the working directory with
  // "/" as "\" and a-z in upper case; on every other mapped drive the root.
  // None for an unmapped letter, and for the current drive when no mapped
  // directory holds the working directory.
  std::optional<std::string> current_directory(std::uint8_t letter) const;

  // The host directory that the current drive's current directory is:
  // the working directory itself. None when no mapped directory holds it.
  const std::optional<std::string>& working_directory() const { return working_directory_; }

  // The DOS names mapped to host names.
  const NameMap& names() const { return names_; }

 private:
  std::map<std::uint8_t, std::string> directories_;  // by upper-case letter
  std::uint8_t current_drive_ = 'C';
  std::optional<std::string> current_directory_;  // of current_drive_
  std::optional<std::string> working_directory_;  // when current_directory_ is known
  NameMap names_;
};

}  // namespace trund::host
