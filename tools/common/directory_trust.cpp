/*
 * Walks a path from "/" one component at a time, holding a descriptor on the directory reached,
 * and refuses as soon as a user other than root or the running one could have changed the way.
 * Components still to be walked wait in a queue, into which the target of a symbolic link is put
 * in front. The verdict on the current directory is carried to the next step, because a sticky
 * directory may be passed through but not be the end. Resolving a name does this walk for its
 * directory, then looks at the last component and starts over when that is a link.
 */
#include "common/directory_trust.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

namespace trund::stand_in {
namespace {

// As many links as the kernel follows in one path.
constexpr int most_links = 40;

bool is_trusted_user(uid_t owner, uid_t user) { return owner == 0 || owner == user; }

// Empty components are dropped, so "//srv/logs/" gives "srv" and "logs"; "." and ".." are kept for
// the walk to deal with.
std::deque<std::string> components_of(const std::string& path) {
  std::deque<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string::npos ? path.size() : slash;
    if (end > start) components.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return components;
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char working[PATH_MAX];
  if (::getcwd(working, sizeof working) == nullptr) return "/" + path;
  return std::string(working) + "/" + path;
}

std::string joined(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

// An error number of 0 in a refusal means that others may change the directory, so a failure that
// set no errno (an empty link target) is given as EIO.
DirectoryRefusal failed(int error_number) { return {error_number == 0 ? EIO : error_number, ""}; }

DirectoryRefusal others_may_change(const std::string& directory, const std::string& why) {
  return {0, "the directory " + directory + " " + why};
}

// Closes a descriptor when it goes out of scope, unless released.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }
  // The argument is evaluated before the call, so a caller can open the next directory relative to
  // the current descriptor before that one is closed here.
  void reset(int descriptor) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = descriptor;
  }

 private:
  int descriptor_;
};

}  // namespace

std::string refusal_line(const DirectoryRefusal& refusal) {
  // What logrotate asks for too: work as the one user who may change it.
  return refusal.seen + ": run as that directory's owner (User= in the unit), or let nobody else write to it";
}

TrustedDirectory::~TrustedDirectory() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<std::string> others_can_change(const struct stat& info, uid_t user) {
  if (!is_trusted_user(info.st_uid, user)) return "is owned by user " + std::to_string(info.st_uid);
  if ((info.st_mode & S_IWOTH) != 0) return "can be written by every user";
  // Root's group holds only those who are root already.
  if ((info.st_mode & S_IWGRP) != 0 && info.st_gid != 0) {
    return "can be written by group " + std::to_string(info.st_gid);
  }
  return std::nullopt;
}

// Keeps the invariant that current, shown and current_changeable describe the same directory; a
// step that moves on has to update all three.
std::variant<TrustedDirectory, DirectoryRefusal> open_trusted_directory(const std::string& path) {
  const uid_t user = ::geteuid();
  std::deque<std::string> pending = components_of(absolute(path));
  Descriptor current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::string shown = "/";
  std::optional<std::string> current_changeable;  // why others may change the current directory
  // Serves both the start and a link with an absolute target, so "/" is checked again each time
  // the walk returns to it.
  const auto enter_root = [&]() -> std::optional<DirectoryRefusal> {
    current.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Not assigned from "/": GCC 12 warns there, optimising, of an overlap
    // that cannot occur (-Wrestrict), which fails the Release build.
    shown.assign(1, '/');
    struct stat info {};
    if (current.get() < 0 || ::fstat(current.get(), &info) != 0) return failed(errno);
    current_changeable = others_can_change(info, user);
    if (current_changeable) return others_may_change(shown, *current_changeable);
    return std::nullopt;
  };
  if (auto refusal = enter_root()) return *refusal;
  int links = 0;
  while (!pending.empty()) {
    const std::string name = pending.front();
    pending.pop_front();
    if (name == ".") continue;
    struct stat entry {};
    if (::fstatat(current.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return failed(errno);
    // In a sticky directory others may write, only what is root's or the
    // user's cannot have been put there by another.
    if (current_changeable && !is_trusted_user(entry.st_uid, user)) {
      return others_may_change(shown, *current_changeable + " and " + name + " in it is user " +
                                          std::to_string(entry.st_uid) + "'s");
    }
    if (S_ISLNK(entry.st_mode)) {
      if (!is_trusted_user(entry.st_uid, user)) {
        return others_may_change(shown, "holds " + name + ", a link of user " + std::to_string(entry.st_uid));
      }
      // Counted over the whole walk, so links that point at each other end in ELOOP at the 41st
      // instead of looping.
      if (++links > most_links) return failed(ELOOP);
      char target[PATH_MAX];
      const ssize_t length = ::readlinkat(current.get(), name.c_str(), target, sizeof target - 1);
      if (length <= 0) return failed(errno);
      auto target_components = components_of(std::string(target, static_cast<std::size_t>(length)));
      // With "log/app" still to go and "log" a link to "/data/log", the queue becomes "data",
      // "log", "app" and the walk returns to "/". For a relative target, current stays as it is,
      // since such a target is read from the directory that holds the link.
      pending.insert(pending.begin(), target_components.begin(), target_components.end());
      if (target[0] == '/') {
        if (auto refusal = enter_root()) return *refusal;
      }
      continue;
    }
    if (!S_ISDIR(entry.st_mode)) return failed(ENOTDIR);
    // O_NOFOLLOW makes the open fail if the name was replaced by a link after the fstatat above.
    const int next = ::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return failed(errno);
    current.reset(next);
    // Cutting the text at its last slash is right for ".." because shown holds only directories
    // really entered, no link names; at "/" it stays "/".
    shown = name == ".." ? directory_of(shown) : joined(shown, name);
    // What was opened counts, not what the name showed a moment before.
    struct stat info {};
    if (::fstat(current.get(), &info) != 0) return failed(errno);
    if (current_changeable && !is_trusted_user(info.st_uid, user)) return failed(EAGAIN);
    current_changeable = others_can_change(info, user);
    // With the sticky bit the verdict is only remembered: the next entry, or the check after the
    // loop, decides.
    if (current_changeable && (info.st_mode & S_ISVTX) == 0) return others_may_change(shown, *current_changeable);
  }
  if (current_changeable) return others_may_change(shown, *current_changeable);
  // An O_PATH descriptor cannot be used to read the directory or sync it. Opening "." through it
  // gives a usable one for the very directory checked, without walking the path again.
  const int opened = ::openat(current.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return failed(errno);
  return TrustedDirectory(opened);
}

std::variant<TrustedName, DirectoryRefusal> resolve_trusted_name(const std::string& path) {
  std::string wanted = absolute(path);
  for (int links = 0;; ++links) {
    const std::string directory_path = directory_of(wanted);
    const std::string leaf = last_component_of(wanted);
    auto directory = open_trusted_directory(directory_path);
    if (auto* refusal = std::get_if<DirectoryRefusal>(&directory)) return *refusal;
    auto& opened = std::get<TrustedDirectory>(directory);
    struct stat entry {};
    // A name that does not exist makes fstatat fail and so counts as no link, which lets a file
    // yet to be created be resolved.
    const bool is_link = ::fstatat(opened.descriptor(), leaf.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISLNK(entry.st_mode);
    if (!is_link) return TrustedName{std::move(opened), directory_path, leaf};
    if (links >= most_links) return failed(ELOOP);
    if (!is_trusted_user(entry.st_uid, ::geteuid())) {
      return others_may_change(directory_path, "holds " + leaf + ", a link of user " + std::to_string(entry.st_uid));
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(opened.descriptor(), leaf.c_str(), target, sizeof target - 1);
    if (length <= 0) return failed(errno);
    const std::string text(target, static_cast<std::size_t>(length));
    // A relative target is read from the link's directory: "new.log" in /srv/logs becomes
    // /srv/logs/new.log. The next round walks this way from "/" with every check.
    wanted = text.front() == '/' ? text : joined(directory_path, text);
  }
}

// "/srv/logs" gives "/srv", "/srv" gives "/", and "logs" gives ".".
std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_component_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace trund::stand_in
