#include "services/platform/host/host_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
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

void append_component(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
}

std::string joined(std::string_view dir, std::string_view name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  path.append(dir);
  append_component(path, name);
  return path;
}

// Why a directory could not be looked into: a path that is not there,
// else what the host answered (access denied, no handle left, ...).
Refusal lookup_refusal(int host_error) {
  if (host_error == ENOENT) return platform::DosError{platform::dos_error::path_not_found};
  return refusal_for(host_error, false);
}

// What a matched entry is, as far as finding it told: a directory,
// something else, or not known (a symbolic link, or a file system that
// does not say).
enum class EntryKind { directory, other, not_known };

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISLNK(mode)) return EntryKind::not_known;
  return S_ISDIR(mode) ? EntryKind::directory : EntryKind::other;
}

EntryKind kind_of_entry_type(unsigned char type) {
  if (type == DT_LNK || type == DT_UNKNOWN) return EntryKind::not_known;
  return type == DT_DIR ? EntryKind::directory : EntryKind::other;
}

// Hands visit the name and type of each of dir's entries but "." and "..";
// answers the host's error when dir cannot be opened, else 0. Read
// straight into a buffer on the stack: a directory stream would also take
// the directory's status and a buffer from the heap.
template <typename Visit>
int for_each_entry(const std::string& dir, Visit visit) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  alignas(dirent64) std::array<char, 32768> buffer;
  ssize_t got = 0;
  while ((got = getdents64(fd, buffer.data(), buffer.size())) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") visit(name, entry->d_type);
      at += entry->d_reclen;
    }
  }
  ::close(fd);
  return 0;
}

// The entry of dir that name matches: exact, else ignoring case, else as
// the alias of an entry whose host name is no DOS name. An empty answer
// when there is none; a refusal when dir cannot be looked into.
struct Match {
  std::optional<std::string> path;
  EntryKind kind = EntryKind::not_known;
  std::optional<Refusal> refusal;
};

// The entry of exactly that name: found, not there (an empty path), or
// refused.
Match exact_entry(const std::string& exact) {
  struct stat info {};
  if (lstat(exact.c_str(), &info) == 0) return {exact, kind_of_mode(info.st_mode), std::nullopt};
  if (errno != ENOENT) return {std::nullopt, EntryKind::not_known, lookup_refusal(errno)};
  return {};
}

// exact_first: ask about the exact entry before listing dir. Without it the
// listing alone decides, as it prefers the exact entry; only a directory that
// may be searched but not read is then asked about the exact entry.
Match match_entry(const std::string& dir, std::string_view name, std::string_view known_missing,
                  bool exact_first) {
  // Built only when asked about: a listing alone needs no exact path.
  std::optional<std::string> exact;
  const auto exact_unknown = [&] {
    if (!exact) exact = joined(dir, name);
    return *exact != known_missing;
  };
  const bool exact_asked = exact_first && exact_unknown();
  if (exact_asked) {
    Match match = exact_entry(*exact);
    if (match.path || match.refusal) return match;
  }

  // The names are kept only for the aliases; a long listing, such as a
  // directory on PATH, is otherwise only looked through.
  const bool alias_possible = may_be_alias(name);
  std::vector<std::string> entries;
  // The best match so far, kept on the stack: a listed name outlives
  // neither its buffer nor the next read into it. A case twin is as long
  // as the name.
  std::array<char, NAME_MAX + 1> first_bytes{};
  std::optional<std::string_view> first;
  EntryKind first_kind = EntryKind::not_known;
  const int error = for_each_entry(dir, [&](std::string_view candidate, unsigned char type) {
    // An exact entry listed is the exact match that was not asked about.
    if (equal_ignoring_case(candidate, name) && candidate.size() <= NAME_MAX &&
        (!first || candidate == name || (*first != name && candidate < *first))) {
      first = std::string_view(first_bytes.data(), candidate.copy(first_bytes.data(), candidate.size()));
      first_kind = kind_of_entry_type(type);
    }
    if (alias_possible) entries.emplace_back(candidate);
  });
  if (error != 0) {
    if (!exact_asked && exact_unknown()) {
      if (Match match = exact_entry(*exact); match.path) return match;
    }
    return {std::nullopt, EntryKind::not_known, lookup_refusal(error)};
  }
  if (first) return {joined(dir, *first), first_kind, std::nullopt};
  if (!alias_possible) return {};
  for (const EntryName& entry : short_names(std::move(entries))) {
    if (entry.dos_name && equal_ignoring_case(*entry.dos_name, name)) {
      return {joined(dir, entry.host_name), EntryKind::not_known, std::nullopt};
    }
  }
  return {};
}

bool is_directory(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool leads_to_directory(const Match& match) {
  if (match.kind != EntryKind::not_known) return match.kind == EntryKind::directory;
  return is_directory(match.path->c_str());
}

platform::DosError path_not_found() { return platform::DosError{platform::dos_error::path_not_found}; }

// Where a mapped name leads: its host name is there or missing, whatever
// else the directory holds.
platform::Answer<HostLocation> mapped_location(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) return HostLocation{HostLocation::Kind::entry, path, std::nullopt};
  if (errno == ENOENT) return HostLocation{HostLocation::Kind::missing, path, std::nullopt};
  return refused<HostLocation>(lookup_refusal(errno));
}

}  // namespace

namespace {

bool is_separator(char byte) { return byte == '\\' || byte == '/'; }

}  // namespace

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

std::optional<DosDevice> dos_device(std::string_view last_component) {
  const std::string_view base = last_component.substr(0, last_component.find('.'));
  for (const DosDevice& device : dos_devices) {
    if (equal_ignoring_case(device.name, base)) return device;
  }
  return std::nullopt;
}

namespace {

// How many components path has when components begins with all of them;
// none when it does not, or when path has none.
std::optional<std::size_t> leading_components(const std::vector<std::string_view>& components, std::string_view path) {
  std::size_t count = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !is_separator(path[i])) continue;
    if (i > start) {
      if (count == components.size() || components[count] != path.substr(start, i - start)) return std::nullopt;
      ++count;
    }
    start = i + 1;
  }
  if (count == 0) return std::nullopt;
  return count;
}

bool plain_component(std::string_view component) {
  return component != "." && component != ".." && component.find('\0') == std::string_view::npos;
}

// A full name taken apart for its lookup: the drive's directory, the
// components, and where the lookup begins.
struct Lookup {
  std::uint8_t drive;
  std::string_view drive_directory;  // as the drive map holds it
  std::vector<std::string_view> components;
  std::string_view start;  // the host directory the first looked-up component is in
  std::size_t first_looked_up = 0;

  // One component to look up, so one listing settles it: the listing takes
  // an exact entry before any case twin, so asking about that entry first
  // saves the listing only when the host spells the name as written, and
  // costs a call whenever it does not (trund.cfg, in lower case on a host,
  // asked for as TRUND.CFG).
  bool one_listing() const { return components.size() == first_looked_up + 1; }
};

// The current directory, and a name below it, are looked up from the
// working directory, which that directory is, rather than from the drive's
// directory again: the way down may be spelled in another case on the host,
// or have twins that differ only in case, and still it leads to where the
// program runs. Any other name is looked up from the drive's directory.
std::optional<Lookup> lookup_of(const DriveMap& drives, std::string_view full_name) {
  if (full_name.size() < 2 || full_name[1] != ':') return std::nullopt;
  const auto letter = static_cast<std::uint8_t>(full_name[0]);
  const std::optional<std::string_view> drive_directory = drives.directory_in_map(letter);
  if (!drive_directory) return std::nullopt;
  Lookup lookup{letter, *drive_directory, components_of(full_name.substr(2)), *drive_directory, 0};

  const std::optional<std::string> current = drives.current_directory(letter);
  if (!current || !drives.working_directory()) return lookup;
  const std::optional<std::size_t> shared = leading_components(lookup.components, *current);
  if (!shared) return lookup;
  lookup.start = *drives.working_directory();
  lookup.first_looked_up = *shared;
  return lookup;
}

}  // namespace

platform::Answer<HostLocation> locate(const DriveMap& drives, std::string_view full_name,
                                      std::string_view known_missing) {
  const std::optional<Lookup> lookup = lookup_of(drives, full_name);
  if (!lookup) return path_not_found();
  const std::vector<std::string_view>& components = lookup->components;
  // Below the drive's directory a lookup finds out whether it is there;
  // the drive itself, and a device name right in it, need asking.
  const bool looked_up_below = components.size() > 1 || (components.size() == 1 && !dos_device(components[0]));
  if (!looked_up_below && !is_directory(std::string(lookup->drive_directory).c_str())) return path_not_found();
  std::string path(lookup->start);
  for (std::size_t i = lookup->first_looked_up; i < components.size(); ++i) {
    const std::string_view component = components[i];
    if (!plain_component(component)) return path_not_found();
    const bool last = i + 1 == components.size();
    if (last) {
      if (const auto device = dos_device(component)) return HostLocation{HostLocation::Kind::device, "", device};
      if (const auto mapped = drives.names().host_name(lookup->drive, components)) {
        return mapped_location(joined(path, *mapped));
      }
    }
    const Match match = match_entry(path, component, known_missing, !lookup->one_listing());
    if (match.refusal) return refused<HostLocation>(*match.refusal);
    if (!match.path) {
      if (!last) return path_not_found();
      return HostLocation{HostLocation::Kind::missing, joined(path, component), std::nullopt};
    }
    if (!last && !leads_to_directory(match)) return path_not_found();
    path = std::move(*match.path);
  }
  return HostLocation{HostLocation::Kind::entry, path, std::nullopt};
}

std::optional<std::string> path_as_written(const DriveMap& drives, std::string_view full_name) {
  const std::optional<Lookup> lookup = lookup_of(drives, full_name);
  if (!lookup || lookup->components.size() == lookup->first_looked_up || lookup->one_listing()) return std::nullopt;
  std::string path(lookup->start);
  for (std::size_t i = lookup->first_looked_up; i < lookup->components.size(); ++i) {
    if (!plain_component(lookup->components[i])) return std::nullopt;
    append_component(path, lookup->components[i]);
  }
  if (dos_device(lookup->components.back())) return std::nullopt;
  if (const auto mapped = drives.names().host_name(lookup->drive, lookup->components)) {
    path.resize(path.size() - lookup->components.back().size());
    path.append(*mapped);
  }
  return path;
}

std::optional<std::vector<std::string>> entry_names(const std::string& dir) {
  std::vector<std::string> names;
  if (for_each_entry(dir, [&names](std::string_view name, unsigned char) { names.emplace_back(name); }) != 0) {
    return std::nullopt;
  }
  return names;
}

std::optional<std::string> find_entry(const std::string& dir, std::string_view name) {
  return match_entry(dir, name, {}, true).path;
}

}  // namespace trund::host
