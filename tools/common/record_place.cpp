#include "common/record_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <variant>

#include "common/directory_trust.h"

namespace trund::stand_in {
namespace {

std::optional<std::string> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

bool is_private(const struct stat& info, uid_t user) {
  return S_ISDIR(info.st_mode) && info.st_uid == user && (info.st_mode & 077) == 0;
}

// Makes the directory and those missing on the way to it, each 0700.
void make_directories(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno != ENOENT) return;
  const std::string parent = directory_of(path);
  if (parent == path) return;
  make_directories(parent);
  ::mkdir(path.c_str(), 0700);
}

}  // namespace

std::optional<std::string> record_place(const RecordPlaceFacts& facts) {
  if (facts.user == 0) return "/run/trund";
  if (facts.private_runtime_directory) return *facts.private_runtime_directory + "/trund";
  if (facts.state_home && facts.state_home->front() == '/') return *facts.state_home + "/trund";
  if (facts.home && facts.home->front() == '/') return *facts.home + "/.local/state/trund";
  return std::nullopt;
}

std::optional<std::string> private_record_directory() {
  const uid_t user = ::geteuid();
  RecordPlaceFacts facts{user, absolute_variable("XDG_RUNTIME_DIR"), absolute_variable("XDG_STATE_HOME"),
                         absolute_variable("HOME")};
  struct stat runtime {};
  if (facts.private_runtime_directory &&
      (::lstat(facts.private_runtime_directory->c_str(), &runtime) != 0 || !is_private(runtime, user))) {
    facts.private_runtime_directory.reset();
  }
  const auto place = record_place(facts);
  if (!place) {
    errno = ENOENT;
    return std::nullopt;
  }
  // Once found private, a place stays so while this process runs: the
  // check below shows that no other user can change it or the way to it.
  // The archiver and del ask for it several times a run.
  static std::mutex verified_lock;
  static std::optional<std::pair<uid_t, std::string>> verified;
  const std::lock_guard hold(verified_lock);
  if (verified && verified->first == user && verified->second == *place) return place;
  make_directories(*place);
  // Used only while nobody else can reach into it, nor change the way to it.
  const auto opened = open_trusted_directory(*place);
  struct stat info {};
  if (const auto* refusal = std::get_if<DirectoryRefusal>(&opened)) {
    errno = refusal->error_number != 0 ? refusal->error_number : EACCES;
    return std::nullopt;
  }
  if (::fstat(std::get<TrustedDirectory>(opened).descriptor(), &info) != 0) return std::nullopt;
  if (!is_private(info, user)) {
    errno = EACCES;
    return std::nullopt;
  }
  verified.emplace(user, *place);
  return place;
}

}  // namespace trund::stand_in
