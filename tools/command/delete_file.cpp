#include "command/delete_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/archive_record.h"
#include "common/directory_trust.h"
#include "common/dos_name.h"
#include "common/file_for_reading.h"
#include "common/host_rotation.h"
#include "common/remove_archived.h"
#include "services/name_bytes.h"

namespace trund::interpreter {
namespace {

BuiltinOutcome refused(std::string message) { return {1, std::move(message)}; }

BuiltinOutcome unlink_refused() {
  if (errno == ENOENT) return refused("File not found");
  if (errno == EROFS) return refused("Read-only file system");
  if (errno == EACCES || errno == EPERM || errno == EISDIR) return refused("Access denied");
  return refused(std::strerror(errno));
}

BuiltinOutcome remove_regular_file(const std::string& path) {
  // A symbolic link in the file's place is not followed.
  const stand_in::FileForReading file(path, O_NOFOLLOW);
  if (file.descriptor() < 0) return unlink_refused();
  struct stat opened {};
  if (::fstat(file.descriptor(), &opened) != 0 || !S_ISREG(opened.st_mode)) return refused("Access denied");
  stand_in::HostRotation host(path, file.descriptor());
  const stand_in::Removal removal = stand_in::remove_archived(host);
  if (removal.kind == stand_in::Removal::Kind::kept) return refused(removal.message);
  return {0, ""};
}

}  // namespace

bool is_delete_command(std::string_view name) {
  return equal_ignoring_case(name, "del") || equal_ignoring_case(name, "erase");
}

BuiltinOutcome delete_file(const std::vector<std::string>& arguments) {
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
  // Names in a directory that another user can change could be swapped
  // under del's hands; a directory that cannot be walked is told below.
  const auto directory = stand_in::open_trusted_directory(stand_in::directory_of(location.path));
  if (const auto* refusal = std::get_if<stand_in::DirectoryRefusal>(&directory);
      refusal != nullptr && refusal->error_number == 0) {
    return refused(stand_in::refusal_line(*refusal) + "; kept");
  }
  struct stat info {};
  if (::lstat(location.path.c_str(), &info) != 0) return unlink_refused();
  // A link that was archived is removed itself; what it leads to stays,
  // whatever it holds.
  if (S_ISLNK(info.st_mode)) {
    if (!stand_in::take_record(location.path)) return refused(stand_in::not_known_to_be_archived);
    return ::unlink(location.path.c_str()) == 0 ? BuiltinOutcome{0, ""} : unlink_refused();
  }
  if (!S_ISREG(info.st_mode)) return refused("Access denied");
  return remove_regular_file(location.path);
}

}  // namespace trund::interpreter
