#include "pkzip/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "services/name_bytes.h"

namespace trund::pkzip {
namespace {

// STEM followed by "." and six letters or digits, as temporary archives
// are named.
bool is_temporary_name(const std::string& name, const std::string& leaf) {
  constexpr std::size_t suffix = 7;
  if (name.size() <= suffix || name[name.size() - suffix] != '.') return false;
  if (!std::all_of(name.end() - (suffix - 1), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
    return false;
  }
  const std::string stem = name.substr(0, name.size() - suffix);
  return stem == leaf || (stem.size() > 4 && equal_ignoring_case(std::string_view(stem).substr(stem.size() - 4), ".ZIP"));
}

}  // namespace

void remove_stale_temporaries(int directory, const std::string& leaf) {
  const int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    struct stat info {};
    if (is_temporary_name(name, leaf) && ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0600) {
      stale.push_back(name);
    }
  }
  ::closedir(entries);
  for (const std::string& name : stale) ::unlinkat(directory, name.c_str(), 0);
}

}  // namespace trund::pkzip
