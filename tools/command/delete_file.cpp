#include "command/delete_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

DeleteOutcome unlink_refused() {
  if (errno == ENOENT) return refused("File not found");
  if (errno == EACCES || errno == EPERM || errno == EROFS || errno == EISDIR) return refused("Access denied");
  return refused(std::strerror(errno));
}

// An open file, closed at the end of the scope (which also gives back a
// lease taken on it).
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the file only while it is what the archiver stored. A write
// lease, which can be had only while nobody else has the file open and
// which any other open breaks, keeps a writer from adding to the file
// between the check and the removal: a writer that has it open, or opens
// it meanwhile, makes the delete refuse, and the file stays for the next
// run. Where the file system grants no leases the check stands alone.
DeleteOutcome remove_if_unchanged(const std::string& path) {
  // A broken lease is told by a signal whose default would end us.
  std::signal(SIGIO, SIG_IGN);
  const OpenFile file(path);
  if (file.descriptor() < 0) {
    if (errno != EACCES && errno != EPERM) return unlink_refused();
    // A file nobody may read was never archived: nothing to check.
    return ::unlink(path.c_str()) == 0 ? DeleteOutcome{0, ""} : unlink_refused();
  }
  const bool leased = ::fcntl(file.descriptor(), F_SETLEASE, F_WRLCK) == 0;
  if (!leased && errno == EAGAIN) return refused("File is in use");
  // Lines written since the archiver took the file are in no archive.
  if (stand_in::since_archived(file.descriptor()) == stand_in::SinceArchived::changed) {
    return refused("File changed since it was archived");
  }
  struct stat opened {};
  struct stat named {};
  if (::fstat(file.descriptor(), &opened) != 0 || ::stat(path.c_str(), &named) != 0 || !same_file(opened, named)) {
    return refused("File changed since it was archived");
  }
  if (leased && ::fcntl(file.descriptor(), F_GETLEASE) != F_WRLCK) return refused("File is in use");
  if (::unlink(path.c_str()) != 0) return unlink_refused();
  return {0, ""};
}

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
  return remove_if_unchanged(location.path);
}

}  // namespace trund::interpreter
