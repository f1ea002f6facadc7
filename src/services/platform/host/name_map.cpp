/*
 * Parses the list of name pairs once, in the constructor, and answers lookups by walking the
 * resulting entries. Parsing stores drive, directory and DOS name in upper case, so entries
 * compare exactly with each other, while lookups take names in any case. The lookup of one name
 * and the lookup by directory string both go through the same search by drive and components. What
 * they hand out points into the entries, so it must not outlive the NameMap.
 */
#include "services/platform/host/name_map.h"

#include <algorithm>

#include "services/name_bytes.h"
#include "services/platform/host/host_paths.h"
#include "services/short_names.h"

namespace trund::host {
namespace {

std::string upper_case(std::string_view bytes) {
  std::string upper(bytes);
  std::transform(upper.begin(), upper.end(), upper.begin(), upper_ascii);
  return upper;
}

// Lists of different length are unequal, so a directory never matches its parent or its
// subdirectory.
bool same_directory(const std::vector<std::string>& mapped, const std::vector<std::string_view>& looked_up) {
  return std::equal(mapped.begin(), mapped.end(), looked_up.begin(), looked_up.end(),
                    [](const std::string& a, std::string_view b) { return equal_ignoring_case(a, b); });
}

// The entry of "X:\DIR\NAME.EXT=HOST-NAME", or none when it is malformed.
std::optional<NameMap::Entry> parsed_entry(std::string_view text) {
  // The first "=" splits the entry, so a host name may contain further ones. At least four
  // characters must stand before it, as in "C:\A", which also makes dos[0] to dos[2] readable
  // below.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals < 4) return std::nullopt;
  const std::string_view dos = text.substr(0, equals);
  const std::string_view host_name = text.substr(equals + 1);
  const auto drive = static_cast<std::uint8_t>(upper_ascii(dos[0]));
  if (drive < 'A' || drive > 'Z' || dos[1] != ':' || (dos[2] != '\\' && dos[2] != '/')) return std::nullopt;
  std::vector<std::string> components;
  for (const std::string_view component : components_of(dos.substr(3))) components.push_back(upper_case(component));
  // Every component a DOS name of its own: "." and ".." are none.
  const auto dos_component = [](const std::string& component) { return is_dos_name(component); };
  if (components.empty() || !std::all_of(components.begin(), components.end(), dos_component)) return std::nullopt;
  std::string last = std::move(components.back());
  components.pop_back();
  // Asked of the last component alone, the one that gets mapped.
  if (may_be_alias(last) || dos_device(last)) return std::nullopt;
  if (host_name.empty() || host_name == "." || host_name == ".." || host_name.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  return NameMap::Entry{drive, std::move(components), std::move(last), std::string(host_name)};
}

}  // namespace

NameMap::NameMap(std::optional<std::string_view> names_variable) {
  std::string_view rest = names_variable.value_or("");
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    // Without a further ";" end is npos: this takes all that is left, and rest becomes empty,
    // which ends the loop.
    std::optional<Entry> entry = parsed_entry(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!entry) continue;
    // Removing the earlier entry keeps full names unique, so the first match in host_name is the
    // only one: "C:\A.TXT=x;c:\a.txt=y" leaves just y.
    std::erase_if(entries_, [&](const Entry& earlier) {
      return earlier.drive == entry->drive && earlier.directory == entry->directory && earlier.dos_name == entry->dos_name;
    });
    entries_.push_back(std::move(*entry));
  }
}

std::optional<std::string_view> NameMap::host_name(std::uint8_t drive,
                                                   const std::vector<std::string_view>& components) const {
  if (components.empty() || entries_.empty()) return std::nullopt;
  // The check above keeps end() - 1 valid.
  const std::vector<std::string_view> directory(components.begin(), components.end() - 1);
  for (const Entry* entry : entries_in(drive, directory)) {
    if (equal_ignoring_case(entry->dos_name, components.back())) return entry->host_name;
  }
  return std::nullopt;
}

std::vector<const NameMap::Entry*> NameMap::entries_in(std::uint8_t drive,
                                                      const std::vector<std::string_view>& directory) const {
  const auto upper_drive = static_cast<std::uint8_t>(upper_ascii(static_cast<char>(drive)));
  std::vector<const Entry*> found;
  for (const Entry& entry : entries_) {
    if (entry.drive == upper_drive && same_directory(entry.directory, directory)) found.push_back(&entry);
  }
  return found;
}

std::vector<const NameMap::Entry*> NameMap::entries_in(std::string_view full_directory_name) const {
  // The drive character needs no check: stored drives are A to Z, so anything else matches no
  // entry.
  if (full_directory_name.size() < 2 || full_directory_name[1] != ':') return {};
  return entries_in(static_cast<std::uint8_t>(full_directory_name[0]), components_of(full_directory_name.substr(2)));
}

}  // namespace trund::host
