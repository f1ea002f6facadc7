#include "command/list_directory.h"

#include <sys/stat.h>

#include <algorithm>

#include "common/dos_name.h"
#include "services/full_file_name.h"
#include "services/name_bytes.h"
#include "services/platform/host/drive_map.h"
#include "services/platform/host/host_paths.h"
#include "services/short_names.h"

namespace trund::interpreter {
namespace {

// A host name as it can be shown: control bytes, which would move the
// cursor or end the line, as "?".
std::string shown(std::string_view host_name) {
  std::string text(host_name);
  for (char& byte : text) {
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f) byte = '?';
  }
  return text;
}

// The size column: the length of a file, "<DIR>" for a directory, blank
// for anything else or what cannot be looked at.
std::string size_column(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "";
  if (S_ISDIR(info.st_mode)) return "<DIR>";
  if (S_ISREG(info.st_mode)) return std::to_string(info.st_size);
  return "";
}

// "C:\LOGS\" is shown as "C:\LOGS", the root as "C:\".
std::string directory_title(std::string full_name) {
  if (full_name.size() > 3 && full_name.back() == '\\') full_name.pop_back();
  return full_name;
}

// The DOS name shown for each entry: the name TRUND_NAMES maps to its
// host name, else its own or its alias, none when a mapping took that.
// Answers whether an alias is among them.
bool apply_mapped_names(std::vector<EntryName>& entries, const std::string& full_directory_name) {
  const host::DriveMap drives = host::DriveMap::from_environment();
  const auto mapped = drives.names().entries_in(full_directory_name);
  bool alias_shown = false;
  for (EntryName& entry : entries) {
    const auto own = std::find_if(mapped.begin(), mapped.end(),
                                  [&](const host::NameMap::Entry* name) { return name->host_name == entry.host_name; });
    if (own != mapped.end()) {
      entry.dos_name = (*own)->dos_name;
      continue;
    }
    const bool taken = entry.dos_name && std::any_of(mapped.begin(), mapped.end(), [&](const host::NameMap::Entry* name) {
                         return equal_ignoring_case(name->dos_name, *entry.dos_name);
                       });
    if (taken) entry.dos_name.reset();
    alias_shown = alias_shown || (entry.dos_name && !equal_ignoring_case(*entry.dos_name, entry.host_name));
  }
  return alias_shown;
}

}  // namespace

bool is_dir_command(std::string_view name) { return equal_ignoring_case(name, "dir"); }

BuiltinOutcome list_directory(const std::vector<std::string>& arguments, std::FILE* out) {
  if (arguments.size() > 1) return {1, "Too many parameters"};
  const std::string name = arguments.empty() ? "." : arguments.front();
  const auto resolved = stand_in::resolve_dos_name(name);
  if (const auto* refusal = std::get_if<stand_in::NameRefusal>(&resolved)) return {1, refusal->reason};
  const auto& found = std::get<stand_in::ResolvedName>(resolved);
  if (last_component_has_wildcard(found.full_name)) return {1, "Wildcards are not supported"};
  if (found.location.kind == host::HostLocation::Kind::missing) return {1, "Path not found"};
  struct stat info {};
  if (found.location.kind != host::HostLocation::Kind::entry || ::stat(found.location.path.c_str(), &info) != 0 ||
      !S_ISDIR(info.st_mode)) {
    return {1, "Not a directory"};
  }
  const auto names = host::entry_names(found.location.path);
  if (!names) return {1, "Access denied"};

  std::fprintf(out, " Directory of %s\n\n", directory_title(found.full_name).c_str());
  std::vector<EntryName> entries = short_names(*names);
  const bool alias_shown = apply_mapped_names(entries, found.full_name);
  for (const EntryName& entry : entries) {
    const std::string size = size_column(found.location.path + "/" + entry.host_name);
    std::fprintf(out, "%-12s %10s  %s\n", entry.dos_name.value_or("").c_str(), size.c_str(),
                 shown(entry.host_name).c_str());
  }
  std::fprintf(out, "%13zu %s\n", entries.size(), entries.size() == 1 ? "entry" : "entries");
  if (alias_shown) {
    std::fputs("A ~N name can move to another file as files come and go here; for trund.cfg\n"
               "map a name that stays put in TRUND_NAMES.\n", out);
  }
  return {0, ""};
}

}  // namespace trund::interpreter
