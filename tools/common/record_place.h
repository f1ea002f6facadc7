// Where the archiver keeps its records for del: a directory that only
// the user can create, so that no other user can take it first. Root's
// is /run/trund; a user's is under the user's runtime directory
// ($XDG_RUNTIME_DIR, when it is private), else under the user's home
// ($XDG_STATE_HOME, else ~/.local/state). Never a name in a directory
// shared with others, such as /tmp.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace trund::stand_in {

struct RecordPlaceFacts {
  uid_t user;
  std::optional<std::string> private_runtime_directory;  // $XDG_RUNTIME_DIR when it is the user's and 0700
  std::optional<std::string> state_home;                 // $XDG_STATE_HOME
  std::optional<std::string> home;                       // $HOME
};

// The directory for the records; none when the user has no place of
// their own (no runtime directory and no home). Relative variables are
// not used, as the XDG rules say.
std::optional<std::string> record_place(const RecordPlaceFacts& facts);

// The record place of the running user, made (0700, with its missing
// parents) when it is missing and answered only while it is the user's
// own and private. None with errno when there is none.
std::optional<std::string> private_record_directory();

}  // namespace trund::stand_in
