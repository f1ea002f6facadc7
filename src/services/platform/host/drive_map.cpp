#include "services/platform/host/drive_map.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace trund::host {

namespace {

std::uint8_t upper(std::uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<std::uint8_t>(byte - 'a' + 'A') : byte;
}

bool is_letter(char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

// The rest of path below dir, without its leading "/"; none when dir
// does not hold path.
std::optional<std::string_view> below(std::string_view dir, std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  if (dir == "/") return path.substr(1);
  if (!path.starts_with(dir)) return std::nullopt;
  const std::string_view rest = path.substr(dir.size());
  if (rest.empty()) return rest;
  if (rest.front() != '/') return std::nullopt;
  return rest.substr(1);
}

bool has_dot_component(std::string_view path) {
  return path.ends_with("/.") || path.ends_with("/..") || path.find("/./") != std::string_view::npos ||
         path.find("/../") != std::string_view::npos;
}

// Whether no component of path is a symbolic link, asking the host only
// about the leading directories that the working directory does not share
// with it: the kernel's working directory has no link in it.
bool free_of_links(const std::string& path, std::string_view working_directory) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string_view leading = std::string_view(path).substr(0, end);
    if (!below(leading, working_directory)) {
      char first_byte = 0;
      if (readlink(std::string(leading).c_str(), &first_byte, 1) >= 0 || errno != EINVAL) return false;
    }
    if (end == std::string::npos) return true;
  }
}

// The directory with symbolic links and "." and ".." resolved when it
// exists, so that it compares with the working directory the kernel
// gives; else with repeated and trailing "/" removed.
std::string canonical_directory(std::string_view dir, std::string_view working_directory) {
  std::string tidy;
  tidy.reserve(dir.size());
  for (const char byte : dir) {
    if (byte == '/' && !tidy.empty() && tidy.back() == '/') continue;
    tidy.push_back(byte);
  }
  if (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
  if (!has_dot_component(tidy) && free_of_links(tidy, working_directory)) return tidy;
  // Resolved on the heap: a buffer of PATH_MAX in this frame would reach a
  // page of stack that no other step of a report run touches.
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(tidy.c_str(), nullptr), &std::free);
  if (resolved) return resolved.get();
  return tidy;
}

std::string dos_directory(std::string_view host_rest) {
  std::string dos;
  for (const char byte : host_rest) {
    dos.push_back(byte == '/' ? '\\' : static_cast<char>(upper(static_cast<std::uint8_t>(byte))));
  }
  while (!dos.empty() && dos.back() == '\\') dos.pop_back();
  return dos;
}

}  // namespace

DriveMap::DriveMap(std::optional<std::string_view> drives_variable, std::string_view working_directory,
                   std::optional<std::string_view> names_variable)
    : names_(names_variable) {
  if (!drives_variable || drives_variable->empty()) {
    directories_.emplace(std::uint8_t{'C'}, std::string(1, '/'));
  } else {
    std::string_view entries = *drives_variable;
    while (!entries.empty()) {
      const std::size_t end = entries.find(';');
      const std::string_view entry = entries.substr(0, end);
      entries = end == std::string_view::npos ? std::string_view() : entries.substr(end + 1);
      if (entry.size() < 3 || !is_letter(entry[0]) || entry[1] != '=' || entry[2] != '/') continue;
      directories_[upper(static_cast<std::uint8_t>(entry[0]))] = canonical_directory(entry.substr(2), working_directory);
    }
  }
  if (directories_.empty()) return;

  std::size_t deepest = 0;
  bool found = false;
  for (const auto& [letter, dir] : directories_) {
    const auto rest = below(dir, working_directory);
    if (rest && (!found || dir.size() > deepest)) {
      found = true;
      deepest = dir.size();
      current_drive_ = letter;
      current_directory_ = dos_directory(*rest);
      working_directory_ = std::string(working_directory);
    }
  }
  if (!found) current_drive_ = directories_.begin()->first;
}

DriveMap DriveMap::from_environment() {
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
  };
  char cwd[PATH_MAX];
  const char* working = getcwd(cwd, sizeof cwd);
  // Without a working directory no mapped directory holds it.
  return DriveMap(variable("TRUND_DRIVES"), working ? std::string_view(working) : std::string_view(),
                  variable("TRUND_NAMES"));
}

std::optional<std::string> DriveMap::directory(std::uint8_t letter) const {
  const std::optional<std::string_view> found = directory_in_map(letter);
  if (!found) return std::nullopt;
  return std::string(*found);
}

std::optional<std::string_view> DriveMap::directory_in_map(std::uint8_t letter) const {
  const auto found = directories_.find(upper(letter));
  if (found == directories_.end()) return std::nullopt;
  return std::string_view(found->second);
}

std::optional<std::string> DriveMap::current_directory(std::uint8_t letter) const {
  const std::uint8_t drive = upper(letter);
  if (!directories_.contains(drive)) return std::nullopt;
  if (drive == current_drive_) return current_directory_;
  return std::string();
}

}  // namespace trund::host
