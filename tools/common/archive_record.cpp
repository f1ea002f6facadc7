#include "common/archive_record.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "common/head_crc.h"
#include "common/record_place.h"
#include "common/replace_file.h"

namespace trund::stand_in {
namespace {

// The run: the process group that runs the archiver and then del (trund
// and its children, a script around the archiver included), told apart
// from a later group of the same number by the start time of its leader.
std::string run_key(pid_t group) {
  std::ifstream stat_file("/proc/" + std::to_string(group) + "/stat");
  std::string line;
  std::getline(stat_file, line);
  std::string started = "0";
  const auto name_end = line.rfind(')');
  if (name_end != std::string::npos) {
    std::istringstream fields(line.substr(name_end + 2));
    std::string field;
    // After the name: state is field 3, the start time field 22.
    for (int number = 3; number <= 22 && fields >> field; ++number) {
      if (number == 22) started = field;
    }
  }
  return std::to_string(group) + "-" + started;
}

// This process's run: asked of /proc once for each group it is in (the
// archiver and del ask several times a run).
std::string own_run_key() {
  static std::mutex asked_lock;
  static std::optional<std::pair<pid_t, std::string>> asked;
  const pid_t group = ::getpgrp();
  const std::lock_guard hold(asked_lock);
  if (!asked || asked->first != group) asked.emplace(group, run_key(group));
  return asked->second;
}

}  // namespace

std::string this_run() { return own_run_key(); }

bool run_has_ended(const std::string& run) {
  const auto group = static_cast<pid_t>(std::atol(run.c_str()));
  if (group <= 0) return true;
  // A group with no process left has ended, also when its leader ended
  // first (its key then holds no start time, and would match forever).
  const bool group_ended = ::kill(-group, 0) != 0 && errno == ESRCH;
  return group_ended || run_key(group) != run;
}

namespace {

// 64-bit FNV-1a: a short, fixed-length name for a path; the record holds
// the path itself, so a collision is noticed.
std::string path_hash(const std::string& path) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char byte : path) hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

// Whether records_sweep_interval has passed since ended runs' records
// were last removed from directory (or its clock went back); if so, the
// time of the removal about to be made is kept.
bool records_sweep_due(const std::string& directory) {
  const std::string stamp = directory + "/" + records_swept_name;
  struct stat swept {};
  if (::lstat(stamp.c_str(), &swept) == 0) {
    const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(swept.st_mtime);
    if (age >= std::chrono::seconds(0) && age < records_sweep_interval) return false;
  }
  const int kept = ::open(stamp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (kept >= 0) {
    ::futimens(kept, nullptr);
    ::close(kept);
  }
  return true;
}

// A record of a run whose process has ended is never used: removed.
// A run leaves several (one a file it archived, its lock's socket), so
// each run is asked about once.
void drop_records_of_ended_runs(const std::string& directory) {
  if (!records_sweep_due(directory)) return;
  DIR* records = ::opendir(directory.c_str());
  if (records == nullptr) return;
  std::map<std::string, bool> ended;
  while (const dirent* entry = ::readdir(records)) {
    const std::string name = entry->d_name;
    const auto first = name.find('-');
    const auto second = first == std::string::npos ? first : name.find('-', first + 1);
    if (second == std::string::npos) continue;
    const std::string run = name.substr(0, second);
    const auto [known, first_asked] = ended.try_emplace(run, false);
    if (first_asked) known->second = run_has_ended(run);
    if (known->second) ::unlinkat(::dirfd(records), entry->d_name, 0);
  }
  ::closedir(records);
}

std::optional<std::string> record_path(const std::string& host_path) {
  const auto directory = private_record_directory();
  if (!directory) return std::nullopt;
  return *directory + "/" + own_run_key() + "-" + path_hash(host_path);
}

}  // namespace

std::optional<std::uint32_t> head_crc(int descriptor, std::uint64_t size) { return crc_of_head(descriptor, size); }

int keep_record(const std::string& host_path, const ArchivedHead& head) {
  const auto path = record_path(host_path);
  if (!path) return errno;
  drop_records_of_ended_runs(path->substr(0, path->rfind('/')));
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu32 "\n", head.device,
                head.inode, head.size, head.crc);
  return replace_file(*path, host_path + "\n" + numbers);
}

std::optional<ArchivedHead> take_record(const std::string& host_path) {
  const auto path = record_path(host_path);
  if (!path) return std::nullopt;
  std::ifstream file(*path);
  if (!file) return std::nullopt;
  std::string recorded_path;
  ArchivedHead head{};
  std::getline(file, recorded_path);
  const bool read = static_cast<bool>(file >> head.device >> head.inode >> head.size >> head.crc);
  ::unlink(path->c_str());
  if (!read || recorded_path != host_path) return std::nullopt;
  return head;
}

void drop_record(const std::string& host_path) {
  if (const auto path = record_path(host_path)) ::unlink(path->c_str());
}

std::optional<std::string> left_lock_path(const std::string& host_path) {
  const auto path = record_path(host_path);
  if (!path) return std::nullopt;
  return *path + ".lock";
}

}  // namespace trund::stand_in
