#include "services/platform/host/host_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include "services/name_bytes.h"
#include "services/short_names.h"

namespace trund::host {

namespace {

constexpr std::array<DosDevice, 12> dos_devices{{
    {"NUL", "/dev/null"},
    {"CON", "/dev/tty"},
    {"AUX", std::nullopt},
    {"PRN", std::nullopt},
    {"COM1", std::nullopt},
    {"COM2", std::nullopt},
    {"COM3", std::nullopt},
    {"COM4", std::nullopt},
    {"LPT1", std::nullopt},
    {"LPT2", std::nullopt},
    {"LPT3", std::nullopt},
    {"CLOCK$", std::nullopt},
}};

bool is_separator(char byte) { return byte == '\\' || byte == '/'; }

std::vector<std::string_view> components_of(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i])) {
      if (i > start) components.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return components;
}

std::string joined(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

// Why a directory could not be looked into: a path that is not there,
// else what the host answered (access denied, no handle left, ...).
Refusal lookup_refusal(int host_error) {
  if (host_error == ENOENT) return platform::DosError{platform::dos_error::path_not_found};
  return refusal_for(host_error, false);
}

// The names of dir's entries without "." and ".."; the host's error when
// dir cannot be read, else 0.
int read_entry_names(const std::string& dir, std::vector<std::string>& names) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(dir.c_str()), closedir);
  if (!listing) return errno;
  while (const dirent* entry = readdir(listing.get())) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return 0;
}

// The entry of dir that name matches: exact, else ignoring case, else as
// the alias of an entry whose host name is no DOS name. An empty answer
// when there is none; a refusal when dir cannot be looked into.
struct Match {
  std::optional<std::string> path;
  std::optional<Refusal> refusal;
};

Match match_entry(const std::string& dir, std::string_view name) {
  const std::string exact = joined(dir, name);
  struct stat info {};
  if (lstat(exact.c_str(), &info) == 0) return {exact, std::nullopt};
  if (errno != ENOENT) return {std::nullopt, lookup_refusal(errno)};

  std::vector<std::string> entries;
  if (const int error = read_entry_names(dir, entries)) return {std::nullopt, lookup_refusal(error)};
  std::optional<std::string_view> first;
  for (const std::string& candidate : entries) {
    if (equal_ignoring_case(candidate, name) && (!first || candidate < *first)) first = candidate;
  }
  if (first) return {joined(dir, *first), std::nullopt};
  if (!may_be_alias(name)) return {};
  for (const EntryName& entry : short_names(std::move(entries))) {
    if (entry.dos_name && equal_ignoring_case(*entry.dos_name, name)) return {joined(dir, entry.host_name), std::nullopt};
  }
  return {};
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

platform::DosError path_not_found() { return platform::DosError{platform::dos_error::path_not_found}; }

}  // namespace

std::optional<DosDevice> dos_device(std::string_view last_component) {
  const std::string_view base = last_component.substr(0, last_component.find('.'));
  for (const DosDevice& device : dos_devices) {
    if (equal_ignoring_case(device.name, base)) return device;
  }
  return std::nullopt;
}

platform::Answer<HostLocation> locate(const DriveMap& drives, std::string_view full_name) {
  if (full_name.size() < 2 || full_name[1] != ':') return path_not_found();
  const std::optional<std::string> drive_directory = drives.directory(static_cast<std::uint8_t>(full_name[0]));
  if (!drive_directory || !is_directory(*drive_directory)) return path_not_found();

  const std::vector<std::string_view> components = components_of(full_name.substr(2));
  std::string path = *drive_directory;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    if (component == "." || component == ".." || component.find('\0') != std::string_view::npos) {
      return path_not_found();
    }
    const bool last = i + 1 == components.size();
    if (last) {
      if (const auto device = dos_device(component)) return HostLocation{HostLocation::Kind::device, "", device};
    }
    const Match match = match_entry(path, component);
    if (match.refusal) return refused<HostLocation>(*match.refusal);
    if (!match.path) {
      if (!last) return path_not_found();
      return HostLocation{HostLocation::Kind::missing, joined(path, component), std::nullopt};
    }
    path = *match.path;
    if (!last && !is_directory(path)) return path_not_found();
  }
  return HostLocation{HostLocation::Kind::entry, path, std::nullopt};
}

std::optional<std::vector<std::string>> entry_names(const std::string& dir) {
  std::vector<std::string> names;
  if (read_entry_names(dir, names) != 0) return std::nullopt;
  return names;
}

std::optional<std::string> find_entry(const std::string& dir, std::string_view name) {
  return match_entry(dir, name).path;
}

}  // namespace trund::host
