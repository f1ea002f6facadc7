#include "command/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "services/platform/host/host_paths.h"

namespace trund::interpreter {

std::vector<std::string> search_directories(const std::string& working_directory,
                                            std::optional<std::string_view> path_variable,
                                            const std::string& own_directory) {
  std::vector<std::string> directories{working_directory};
  // A directory named again finds nothing new: it is looked into once.
  const auto add = [&directories](std::string directory) {
    if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(std::move(directory));
    }
  };
  if (path_variable) {
    std::string_view rest = *path_variable;
    for (;;) {
      const auto colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (!entry.empty()) {
        add(entry.front() == '/' ? std::string(entry) : working_directory + "/" + std::string(entry));
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  add(own_directory);
  return directories;
}

bool is_runnable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> find_program(std::string_view name, const std::vector<std::string>& directories) {
  // One directory under two names (/bin and /usr/bin where /bin is a link)
  // holds nothing new the second time: it is listed once.
  std::vector<std::pair<dev_t, ino_t>> listed;
  for (const auto& directory : directories) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) == 0) {
      const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
      if (std::find(listed.begin(), listed.end(), identity) != listed.end()) continue;
      listed.push_back(identity);
    }
    const auto entry = host::find_entry(directory, name);
    if (entry && is_runnable(*entry)) return entry;
  }
  return std::nullopt;
}

}  // namespace trund::interpreter
