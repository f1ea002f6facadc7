// Finding the host file that a full DOS name ("C:\LOGS\CALLS.LOG") names.
//
// The name is looked up component by component below its drive's
// directory; the current directory and the names below it from the
// working directory, which that directory is; "\" and "/" both separate,
// empty components are passed over.
// Each component matches the directory entry of exactly that name, else
// the entries that equal it when ASCII case is ignored (of several, the
// first in byte order), else, last resort, the entry whose alias it is
// (services/short_names.h: APPLIC~1.LOG for application.log). A last
// component whose base name (before any ".") is a DOS device name names
// that device, in any directory that exists and with any extension. A
// full name that TRUND_NAMES maps (name_map.h) names its host name in the
// directory its path leads to, and nothing else, there or not.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/platform/host/drive_map.h"
#include "services/platform/host/host_errors.h"
#include "services/platform/platform.h"

namespace trund::host {

// The DOS devices a file name can reach, and the host device that stands
// in for each: NUL is /dev/null, CON the controlling terminal. AUX, PRN,
// COM1 to COM4, LPT1 to LPT3 and CLOCK$ have no host device.
struct DosDevice {
  std::string_view name;
  std::optional<std::string_view> host_path;
};

// The components of a path below a drive: "\\" and "/" both separate,
// empty components are passed over.
std::vector<std::string_view> components_of(std::string_view path);

// The device a last component names, if any (the component as it stands
// in a full name, in upper case).
std::optional<DosDevice> dos_device(std::string_view last_component);

struct HostLocation {
  enum class Kind {
    entry,    // an existing directory entry: path is its host path
    missing,  // the directories exist, the last component does not: path
              // is where it would be, that component spelled as written
    device,   // a DOS device name
  };
  Kind kind;
  std::string path;
  std::optional<DosDevice> device;  // for Kind::device
};

// Where full_name leads. Refused with DOS error 3 (path not found) for an
// unmapped drive, a drive directory that is missing, a missing or
// non-directory path component, a "." or ".." component or one holding a
// NUL byte; otherwise with what the host answered while looking (5 when a
// directory on the way may not be searched or read, 4 when no descriptor
// is left, the critical error "not ready" when the medium is missing).
// known_missing is a host path just found not to be there (the name opened
// as written): the lookup does not ask about it again.
platform::Answer<HostLocation> locate(const DriveMap& drives, std::string_view full_name,
                                      std::string_view known_missing = {});

// The host path full_name leads to when each component it looks up is
// there exactly as written, the first match the lookup takes: so opening
// it is worth trying before locate. None when the answer could not be
// that path (an unmapped drive, a "." or ".." component or one holding a
// NUL byte, a device name last, nothing to look up), and when only one
// component is looked up: locate then lists that one directory at once.
std::optional<std::string> path_as_written(const DriveMap& drives, std::string_view full_name);

// The host path of the entry of directory dir that the one component name
// matches by the same rule (exact, else ignoring ASCII case, the first in
// byte order, else an alias); none when there is none or dir cannot be looked into.
std::optional<std::string> find_entry(const std::string& dir, std::string_view name);

// The names of dir's entries without "." and "..", in no order; none when
// dir cannot be read.
std::optional<std::vector<std::string>> entry_names(const std::string& dir);

}  // namespace trund::host
