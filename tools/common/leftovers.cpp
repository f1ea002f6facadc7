/*
 * Builds the hidden names used while a file is rotated, and sweeps the file's directory for such
 * names whose run has ended. The sweep reads the run and the archived byte count back out of the
 * name, so the name builders and the parsing must keep the same layout. Whatever cannot be parsed,
 * opened or compared stays where it is.
 */
#include "common/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "common/archive_record.h"
#include "common/read_at.h"
#include "common/same_file.h"

namespace trund::stand_in {
namespace {

constexpr const char* old_prefix = ".trund-old-";
constexpr const char* copy_prefix = ".trund-new-";

std::string random_word() {
  std::random_device random;
  char word[16];
  std::snprintf(word, sizeof word, "%08x", random());
  return word;
}

// The run in a hidden name after its prefix: "GROUP-START".
std::string run_of(const std::string& rest) {
  // A rest of "12-345-900-0a1b2c3d" has dashes at 2 and 6 and gives "12-345"; with fewer than two
  // dashes the result is empty and the caller skips the name.
  const auto first = rest.find('-');
  const auto second = first == std::string::npos ? first : rest.find('-', first + 1);
  return second == std::string::npos ? "" : rest.substr(0, second);
}

// True when the bytes of old from `from` on are the first bytes of file.
bool continues_in(int old, std::uint64_t from, std::uint64_t old_size, int file) {
  std::vector<std::uint8_t> ours(std::size_t{1} << 16);
  std::vector<std::uint8_t> theirs(ours.size());
  for (std::uint64_t done = 0; from + done < old_size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(ours.size(), old_size - from - done));
    // A short read counts as a difference, so a file shorter than the old tail keeps the old file.
    if (read_at(old, {ours.data(), want}, from + done) != static_cast<long>(want) ||
        read_at(file, {theirs.data(), want}, done) != static_cast<long>(want) ||
        !std::equal(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(want), theirs.begin())) {
      return false;
    }
    done += want;
  }
  return true;
}

// Starts from "not spare", so each failure keeps the old file. With 1000 bytes archived and an old
// size of 1200, old bytes 1000 to 1199 must equal the file's bytes 0 to 199.
bool old_file_is_spare(int directory, const std::string& name, std::uint64_t archived, int file) {
  const int old = ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (old < 0) return false;
  struct stat old_info {};
  struct stat file_info {};
  bool spare = false;
  if (::fstat(old, &old_info) == 0 && S_ISREG(old_info.st_mode) && ::fstat(file, &file_info) == 0) {
    const auto old_size = static_cast<std::uint64_t>(old_info.st_size);
    spare = same_file(old_info, file_info) || old_size <= archived ||
            continues_in(old, archived, old_size, file);
  }
  ::close(old);
  return spare;
}

}  // namespace

std::string hidden_old_name(const std::string& directory, std::uint64_t archived) {
  return directory + "/" + old_prefix + this_run() + "-" + std::to_string(archived) + "-" + random_word();
}

std::string hidden_copy_name(const std::string& directory) {
  return directory + "/" + copy_prefix + this_run() + "-" + random_word();
}

void remove_leftovers(const std::string& host_path, int descriptor) {
  const auto slash = host_path.rfind('/');
  // For "/a.log" the slash is at 0, and the minimum length of 1 keeps "/" instead of an empty
  // path.
  const std::string directory_path = slash == std::string::npos ? "." : host_path.substr(0, std::max<std::size_t>(slash, 1));
  DIR* directory = ::opendir(directory_path.c_str());
  if (directory == nullptr) return;
  std::vector<std::string> spare;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    const bool is_copy = name.starts_with(copy_prefix);
    if (!is_copy && !name.starts_with(old_prefix)) continue;
    const std::string rest = name.substr(is_copy ? std::string(copy_prefix).size() : std::string(old_prefix).size());
    const std::string run = run_of(rest);
    if (run.empty() || !run_has_ended(run)) continue;
    if (is_copy) {
      // A copy not yet under the name holds only what the old file holds.
      spare.push_back(name);
      continue;
    }
    const std::string after_run = rest.substr(run.size() + 1);
    char* end = nullptr;
    const unsigned long long archived = std::strtoull(after_run.c_str(), &end, 10);
    // The count must have digits and end at the dash before the random word; otherwise how much
    // was archived is unknown and the file is kept.
    if (end == after_run.c_str() || *end != '-') continue;
    if (old_file_is_spare(::dirfd(directory), name, archived, descriptor)) spare.push_back(name);
  }
  // Unlinked only after the scan, so that removals do not disturb readdir, and relative to the
  // directory that was scanned.
  for (const std::string& name : spare) ::unlinkat(::dirfd(directory), name.c_str(), 0);
  ::closedir(directory);
}

}  // namespace trund::stand_in
