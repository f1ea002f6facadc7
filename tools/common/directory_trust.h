// Directories that only root and the running user can change. A stand-in
// that works in a directory another user can write could be steered by
// that user: a name swapped for a link to a file of root's, a FIFO in
// place of a temporary file, an archive name planted first. So the way to
// every directory the stand-ins work in is walked from "/" one component
// at a time (openat, no link followed blindly), and each directory on it
// is checked on its opened descriptor.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <variant>

namespace trund::stand_in {

// A directory that could not be opened (error_number, seen empty) or
// that others can change (seen: what was seen, "the directory /srv/logs
// can be written by every user").
struct DirectoryRefusal {
  int error_number;
  std::string seen;
};

// The one line a stand-in refuses with: what was seen and what to do.
std::string refusal_line(const DirectoryRefusal& refusal);

// An open directory (O_RDONLY | O_DIRECTORY), closed with the object.
class TrustedDirectory {
 public:
  explicit TrustedDirectory(int descriptor) : descriptor_(descriptor) {}
  ~TrustedDirectory();
  TrustedDirectory(TrustedDirectory&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }
  TrustedDirectory& operator=(TrustedDirectory&&) = delete;
  TrustedDirectory(const TrustedDirectory&) = delete;
  TrustedDirectory& operator=(const TrustedDirectory&) = delete;
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

// Why a user other than root and `user` can change the directory that
// `info` describes: its owner is another user, its group may write (a
// group other than root's), or everybody may. None: it is safe.
std::optional<std::string> others_can_change(const struct stat& info, uid_t user);

// Opens the directory at path when it, and every directory on the way to
// it, can be changed by nobody but root and the running user. A
// directory on the way that others may write is passed through only when
// it is sticky and the next one is root's or the user's (as /tmp is): a
// sticky bit keeps others from renaming what is not theirs, not from
// planting names of their own. A symbolic link on the way is followed
// only when it is root's or the user's (its directory already checked).
std::variant<TrustedDirectory, DirectoryRefusal> open_trusted_directory(const std::string& path);

// A name in a trusted directory: its last component is not a symbolic
// link (one that is root's or the user's was followed to its target,
// whose way was walked again) and may not exist yet. It is opened and
// created through the directory's descriptor, with O_NOFOLLOW.
struct TrustedName {
  TrustedDirectory directory;
  std::string directory_path;
  std::string leaf;
};

std::variant<TrustedName, DirectoryRefusal> resolve_trusted_name(const std::string& path);

// The directory part and the last component of a host path.
std::string directory_of(const std::string& path);
std::string last_component_of(const std::string& path);

}  // namespace trund::stand_in
