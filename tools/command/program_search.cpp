#include "command/program_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "common/directory_trust.h"
#include "common/same_file.h"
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

namespace {

bool can_be_listed(const std::string& directory) {
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  ::close(descriptor);
  return true;
}

}  // namespace

ProgramSearch find_program(std::string_view name, const std::vector<std::string>& directories,
                           const PassOver& pass_over, SearchMemory& memory) {
  ProgramSearch search;
  // One directory under two names (/bin and /usr/bin where /bin is a link)
  // holds nothing new the second time: one that had no program of the
  // name is not listed again. One whose program was passed over is, as
  // under another name it may not be.
  std::vector<std::pair<dev_t, ino_t>> without_program;
  for (const auto& directory : directories) {
    struct stat info {};
    const bool known = ::stat(directory.c_str(), &info) == 0;
    const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
    if (known && (std::find(without_program.begin(), without_program.end(), identity) != without_program.end() ||
                  memory.holds_none(name, info))) {
      continue;
    }
    const auto entry = host::find_entry(directory, name);
    // Only a directory listed and found without any entry of the name is
    // learnt: an entry that does not count (not executable) can change
    // without changing its directory, and a directory that could not be
    // listed (no right to read it, no descriptor left) may hold one.
    if (!entry && known && can_be_listed(directory)) memory.learn_none(name, info);
    if (!entry || !is_runnable(*entry)) {
      if (known) without_program.push_back(identity);
      continue;
    }
    if (const auto why = pass_over(directory)) {
      search.passed_over.push_back(*entry + ": " + *why);
      continue;
    }
    search.found = entry;
    return search;
  }
  return search;
}

bool search_is_guarded(uid_t user, const std::string& working_directory) {
  return user == 0 || std::holds_alternative<stand_in::DirectoryRefusal>(
                          stand_in::open_trusted_directory(working_directory));
}

std::optional<std::string> guarded_pass_over(const std::string& directory, const std::string& working_directory,
                                             uid_t user) {
  struct stat searched {};
  struct stat working {};
  if (::stat(directory.c_str(), &searched) == 0 && ::stat(working_directory.c_str(), &working) == 0 &&
      stand_in::same_file(searched, working)) {
    return std::string(user == 0 ? "a program in the working directory is not run by its name alone as root"
                                 : "a program in the working directory is not run by its name alone "
                                   "where another user can write there") +
           "; give its directory to run it";
  }
  const auto trusted = stand_in::open_trusted_directory(directory);
  const auto* refusal = std::get_if<stand_in::DirectoryRefusal>(&trusted);
  if (refusal == nullptr) return std::nullopt;
  return refusal->error_number == 0 ? refusal->seen : "its directory cannot be checked";
}

}  // namespace trund::interpreter
