/*
 * Walks the numeric entries of /proc and, for each process, the descriptors that lead to a given
 * file, handing them to a visitor that returns false to stop. Processes and descriptors may vanish
 * during the walk, so an entry that can no longer be examined is passed over.
 */
#include "common/proc_files.h"

#include <dirent.h>

#include <cerrno>
#include <fstream>

#include "common/same_file.h"

namespace trund::stand_in {
namespace {

bool is_number(const char* text) {
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

}  // namespace

void for_each_process(const std::function<bool(long pid, const std::string& process)>& visit) {
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return;
  while (const dirent* entry = ::readdir(processes)) {
    if (!is_number(entry->d_name)) continue;
    if (!visit(std::atol(entry->d_name), std::string("/proc/") + entry->d_name)) break;
  }
  ::closedir(processes);
}

// False means the descriptor list could not be read, so the process may hold the file unseen; a
// visitor that stops early still gives true.
bool for_each_descriptor(long pid, const std::string& process, const struct stat& file,
                         const std::function<bool(const ProcessDescriptor&)>& visit) {
  DIR* descriptors = ::opendir((process + "/fd").c_str());
  // A process that ended meanwhile holds nothing.
  if (descriptors == nullptr) return errno == ENOENT || errno == ESRCH;
  while (const dirent* entry = ::readdir(descriptors)) {
    if (!is_number(entry->d_name)) continue;
    struct stat info {};
    // stat follows the link to the open file itself, so a file since renamed or unlinked still
    // matches.
    if (::stat((process + "/fd/" + entry->d_name).c_str(), &info) != 0 || !same_file(info, file)) {
      continue;
    }
    if (!visit({pid, process, entry->d_name})) break;
  }
  ::closedir(descriptors);
  return true;
}

void for_each_descriptor_of(const struct stat& file, const std::function<bool(const ProcessDescriptor&)>& visit) {
  bool going_on = true;
  for_each_process([&](long pid, const std::string& process) {
    // The visitor's answer is also kept in going_on, because ending the inner walk alone would let
    // the next process be visited.
    for_each_descriptor(pid, process, file, [&](const ProcessDescriptor& found) { return going_on = visit(found); });
    return going_on;
  });
}

std::optional<std::string> descriptor_field(const ProcessDescriptor& found, const std::string& key) {
  std::ifstream info(found.process + "/fdinfo/" + found.descriptor);
  std::string name;
  std::string value;
  while (info >> name >> value) {
    if (name == key + ":") return value;
    // Drops the rest of the line, with name as scratch space, so the next read starts at a key.
    std::getline(info, name);
  }
  return std::nullopt;
}

std::string program_name(const std::string& process) {
  std::ifstream comm(process + "/comm");
  std::string name;
  std::getline(comm, name);
  return name.empty() ? unknown_program : name;
}

}  // namespace trund::stand_in
