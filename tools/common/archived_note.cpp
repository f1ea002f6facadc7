/*
 * Keeps a short text in an extended attribute of an open file and later compares it with one built
 * afresh from fstat. Both texts come from the same formatter, so they are equal only when group,
 * size and modification time all agree.
 */
#include "common/archived_note.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>

namespace trund::stand_in {
namespace {

constexpr const char* attribute = "user.trund.archived";

// "GROUP SIZE SECONDS NANOSECONDS"
std::string note_text(pid_t group, const struct stat& archived) {
  char text[96];
  std::snprintf(text, sizeof text, "%jd %jd %jd %ld", static_cast<intmax_t>(group),
                static_cast<intmax_t>(archived.st_size), static_cast<intmax_t>(archived.st_mtim.tv_sec),
                static_cast<long>(archived.st_mtim.tv_nsec));
  return text;
}

}  // namespace

void note_archived(int descriptor, const struct stat& archived) {
  const std::string text = note_text(getpgrp(), archived);
  // Without a note the file is deleted as before; nothing more to do.
  static_cast<void>(fsetxattr(descriptor, attribute, text.data(), text.size(), 0));
}

SinceArchived since_archived(int descriptor) {
  char stored[96];
  const ssize_t length = fgetxattr(descriptor, attribute, stored, sizeof stored);
  // Negative when the attribute is absent, and also when its value is longer than the buffer.
  if (length <= 0) return SinceArchived::no_note;
  const std::string note(stored, static_cast<std::size_t>(length));
  // The space after the number keeps group 12 from accepting a note of group 123.
  if (!note.starts_with(std::to_string(getpgrp()) + " ")) return SinceArchived::no_note;
  struct stat now {};
  if (::fstat(descriptor, &now) != 0) return SinceArchived::no_note;
  return note == note_text(getpgrp(), now) ? SinceArchived::unchanged : SinceArchived::changed;
}

}  // namespace trund::stand_in
