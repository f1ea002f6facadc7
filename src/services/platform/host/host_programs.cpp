#include "services/platform/host/host_programs.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

#include "services/platform/host/host_child.h"
#include "services/platform/host/host_errors.h"
#include "services/platform/host/host_file_control_block.h"
#include "services/platform/host/host_paths.h"
#include "services/platform/host/stdout_buffer.h"

namespace trund::host {

namespace {

constexpr std::string_view default_interpreter = "\\COMMAND.COM";

// Read with readlink(2), not std::filesystem: that alone would link the
// C++ streams and locales into trund and make every run start slower.
std::optional<std::string> bundled_interpreter() {
  std::string self(PATH_MAX, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= self.size()) return std::nullopt;
  self.resize(static_cast<std::size_t>(length));
  self.erase(self.rfind('/') + 1);
  return self + "../libexec/trund/command";
}

char upper(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte; }

bool begins_at_root(std::string_view path) { return !path.empty() && (path[0] == '\\' || path[0] == '/'); }

// The full DOS name of a path as EXEC takes it; none when the drive's
// current directory cannot be told.
std::optional<std::string> full_name(const DriveMap& drives, std::string_view path) {
  auto drive = static_cast<char>(drives.current_drive());
  if (path.size() >= 2 && path[1] == ':' && upper(path[0]) >= 'A' && upper(path[0]) <= 'Z') {
    drive = upper(path[0]);
    path.remove_prefix(2);
  }
  std::string full{drive, ':', '\\'};
  if (!begins_at_root(path)) {
    const std::optional<std::string> current = drives.current_directory(static_cast<std::uint8_t>(drive));
    if (!current) return std::nullopt;
    if (!current->empty()) full.append(*current).push_back('\\');
  }
  full.append(path);
  return full;
}

// The tail's text: the bytes that its length byte counts.
std::string tail_text(const std::vector<std::uint8_t>& tail) {
  if (tail.empty()) return {};
  const std::size_t length = std::min<std::size_t>(tail.front(), tail.size() - 1);
  return std::string(tail.begin() + 1, tail.begin() + 1 + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

HostPrograms::HostPrograms(const DriveMap& drives, std::function<void()> before_child,
                           std::function<void()> after_child)
    : drives_(drives), before_child_(std::move(before_child)), after_child_(std::move(after_child)) {}

platform::ParsedFileName HostPrograms::parse_file_name(std::string_view text, std::uint8_t mode) {
  return parse_file_control_block(text, mode);
}

platform::Answer<platform::ChildEnd> HostPrograms::execute(const platform::ExecRequest& request) {
  const platform::Answer<std::string> program = interpreter_on_host(request.interpreter_path);
  if (const auto* error = std::get_if<platform::DosError>(&program)) return *error;
  if (const auto* critical = std::get_if<platform::CriticalError>(&program)) return *critical;
  // The child writes to the same standard output, after what came before.
  stdout_buffer::flush();
  before_child_();
  const platform::Answer<platform::ChildEnd> end = run_child(std::get<std::string>(program), tail_text(request.command_tail));
  after_child_();
  return end;
}

platform::Answer<std::string> HostPrograms::interpreter_on_host(const std::string& dos_path) const {
  if (dos_path == default_interpreter) {
    std::optional<std::string> bundled = bundled_interpreter();
    if (!bundled) return platform::DosError{platform::dos_error::file_not_found};
    return std::move(*bundled);
  }
  const std::optional<std::string> full = full_name(drives_, dos_path);
  if (!full) return platform::DosError{platform::dos_error::path_not_found};
  const platform::Answer<HostLocation> location = locate(drives_, *full);
  if (const auto* error = std::get_if<platform::DosError>(&location)) return *error;
  if (const auto* critical = std::get_if<platform::CriticalError>(&location)) return *critical;
  const HostLocation& found = std::get<HostLocation>(location);
  switch (found.kind) {
    case HostLocation::Kind::entry:
      return found.path;
    case HostLocation::Kind::missing:
      return platform::DosError{platform::dos_error::file_not_found};
    case HostLocation::Kind::device:
      break;
  }
  // A device such as NUL holds no program.
  return platform::DosError{platform::dos_error::access_denied};
}

}  // namespace trund::host
