// A DOS name as the stand-ins see it: resolved with trund's own full-name
// rules (drive, current directory, upper case, 8.3 components), drive
// map (TRUND_DRIVES and the working directory) and mapped names
// (TRUND_NAMES), down to a host path.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "services/platform/host/host_paths.h"

namespace trund::stand_in {

// Why a name leads nowhere, in DOS words: "Bad file name",
// "Path not found", "File not found", ...
struct NameRefusal {
  std::string reason;
};

// The full name of name: "C:\LOGS\CALLS.LOG".
std::variant<std::string, NameRefusal> full_dos_name(std::string_view name);

// Where a full name leads on the host.
std::variant<host::HostLocation, NameRefusal> locate_full_name(std::string_view full_name);

struct ResolvedName {
  std::string full_name;
  host::HostLocation location;
};

// Both steps at once.
std::variant<ResolvedName, NameRefusal> resolve_dos_name(std::string_view name);

// The host file's own name as it stands below its drive's directory
// ("var/log/myapp/application-server.log" for C=/), for telling which
// host file a DOS name was.
std::string path_below_drive(const ResolvedName& name);

}  // namespace trund::stand_in
