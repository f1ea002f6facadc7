#include "command/delete_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/archived_note.h"
#include "common/dos_name.h"

namespace trund::interpreter {
namespace {

bool equal_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (c != lower[i]) return false;
  }
  return true;
}

DeleteOutcome refused(std::string message) { return {1, std::move(message)}; }

}  // namespace

bool is_delete_command(std::string_view name) {
  return equal_ignoring_case(name, "del") || equal_ignoring_case(name, "erase");
}

DeleteOutcome delete_file(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return refused("Required parameter missing");
  if (arguments.size() > 1) return refused("Too many parameters");
  const std::string& name = arguments.front();
  // One file only: a wildcard is refused rather than taken for a name.
  if (name.find_first_of("*?") != std::string::npos) return refused("Wildcards are not supported");

  const auto resolved = stand_in::resolve_dos_name(name);
  if (const auto* refusal = std::get_if<stand_in::NameRefusal>(&resolved)) return refused(refusal->reason);
  const auto& location = std::get<stand_in::ResolvedName>(resolved).location;
  switch (location.kind) {
    case host::HostLocation::Kind::missing:
      return refused("File not found");
    case host::HostLocation::Kind::device:
      return refused("Access denied");
    case host::HostLocation::Kind::entry:
      break;
  }
  struct stat info {};
  if (::lstat(location.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return refused("Access denied");
  // Lines written since the archiver took the file are in no archive.
  if (stand_in::since_archived(location.path) == stand_in::SinceArchived::changed) {
    return refused("File changed since it was archived");
  }
  if (::unlink(location.path.c_str()) != 0) {
    if (errno == ENOENT) return refused("File not found");
    if (errno == EACCES || errno == EPERM || errno == EROFS || errno == EISDIR) return refused("Access denied");
    return refused(std::strerror(errno));
  }
  return {0, ""};
}

}  // namespace trund::interpreter
