#include "pkzip/add_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/archive_record.h"
#include "common/cut_in_place_host.h"
#include "common/directory_trust.h"
#include "common/head_crc.h"
#include "common/remove_archived.h"
#include "common/file_for_reading.h"
#include "common/leftovers.h"
#include "common/same_file.h"
#include "common/watched_file_lock.h"
#include "pkzip/archive_check.h"
#include "pkzip/archive_file.h"
#include "pkzip/archive_name.h"
#include "pkzip/entry_attributes.h"
#include "pkzip/entry_source.h"
#include "common/error_words.h"

namespace trund::pkzip {
namespace {

AddOutcome file_not_added(const FileToAdd& file, const std::string& why) {
  return {AddOutcome::Kind::file_not_added, file.shown_name + ": " + why};
}

AddOutcome archive_not_written(const std::string& archive_shown, const std::string& why) {
  return {AddOutcome::Kind::archive_not_written, archive_shown + ": " + why};
}

std::string libzip_words(const zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
      return "Not a ZIP archive (left as it was)";
    case ZIP_ER_MEMORY:
      return "Not enough memory";
    default:
      return zip_error_strerror(const_cast<zip_error_t*>(error));
  }
}

std::vector<std::string> entry_names(zip_t* archive) {
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    names.emplace_back(name == nullptr ? "" : name);
  }
  return names;
}

// Whether the file's name still leads to the file that was opened.
bool still_named(const FileToAdd& file, const struct stat& opened) {
  struct stat named {};
  return ::stat(file.host_path.c_str(), &named) == 0 && stand_in::same_file(named, opened);
}

// Why what was read can no longer be the file's first bytes, if so: it
// was replaced (the name leads elsewhere), truncated below what was read,
// or rewritten (its first bytes, read again, have another CRC-32 than
// crc). head_crc is that second reading, done before this is asked.
std::optional<std::string> no_longer_the_head(const FileToAdd& file, int descriptor, const struct stat& opened,
                                              std::optional<std::uint32_t> head_crc, std::uint32_t crc) {
  struct stat now {};
  if (!still_named(file, opened)) return "changed while it was read (replaced)";
  if (::fstat(descriptor, &now) != 0 || now.st_size < opened.st_size) return "changed while it was read (truncated)";
  if (head_crc != crc) {
    return "changed while it was read (rewritten)";
  }
  return std::nullopt;
}

// The file open for reading, locked, and its status when the lock was
// had, st_size the part of it that is archived: the snapshot.
struct LockedSource {
  int descriptor;
  struct stat opened;
  stand_in::FileLock lock;
};

AddOutcome add_locked_file(const std::string& archive_path, const std::string& archive_shown,
                           const FileToAdd& file, const DeflateSettings& settings, Progress& progress,
                           LockedSource locked, stand_in::LeftLocks& left_locks) {
  const int source_fd = locked.descriptor;
  const struct stat& opened = locked.opened;

  ExpectedArchive expected{};
  const EntrySource* entry_pointer = nullptr;
  std::optional<std::string> file_changed;
  bool recorded = false;
  // Runs on the written archive, before it replaces the old one.
  ArchiveFile archive_file(archive_path, opened, [&](const std::string& written) -> std::optional<std::string> {
    expected.new_size = entry_pointer->size();
    expected.new_crc = entry_pointer->crc();
    expected.new_layout = entry_pointer->layout();
    // The file's head is read again while the archive is read back: the
    // two read different files, and neither outcome depends on the other.
    std::optional<std::string> problem;
    const auto head_crc = stand_in::crc_of_head_beside(source_fd, static_cast<std::uint64_t>(opened.st_size),
                                                       [&] { problem = check_archive(written, expected); });
    if (problem) return problem;
    file_changed = no_longer_the_head(file, source_fd, opened, head_crc, expected.new_crc);
    if (file_changed) return file_changed;
    const int kept = stand_in::keep_record(
        file.host_path, {static_cast<std::uint64_t>(opened.st_dev), static_cast<std::uint64_t>(opened.st_ino),
                         expected.new_size, expected.new_crc});
    if (kept != 0) return "cannot keep the record of what was archived: " + stand_in::describe_error_number(kept);
    recorded = true;
    // del of this run takes the lock over from here.
    if (const int left = left_locks.leave(file.host_path, std::move(locked.lock)); left != 0) {
      return "cannot keep the record of what was archived: " + stand_in::describe_error_number(left);
    }
    return std::nullopt;
  });
  if (auto why = archive_file.lock()) return archive_not_written(archive_shown, *why);

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* archive_source = archive_file.make_source(&error);
  if (archive_source == nullptr) return archive_not_written(archive_shown, libzip_words(&error));
  zip_t* archive = zip_open_from_source(archive_source, ZIP_CREATE, &error);
  if (archive == nullptr) {
    zip_source_free(archive_source);
    const std::string why = archive_file.failure().value_or(libzip_words(&error));
    zip_error_fini(&error);
    return archive_not_written(archive_shown, why);
  }
  zip_error_fini(&error);

  expected.names = entry_names(archive);
  const std::string stored = free_variant(file.entry_name, expected.names);
  expected.names.push_back(stored);
  progress.begin(stored == file.entry_name ? stored : file.entry_name + " as " + stored);

  EntrySource entry(source_fd, opened, settings,
                    [&](std::uint64_t done, std::uint64_t total) { progress.advance(done, total); });
  entry_pointer = &entry;
  zip_source_t* entry_source = entry.make_source(zip_get_error(archive));
  zip_int64_t index = -1;
  if (entry_source != nullptr) {
    index = zip_file_add(archive, stored.c_str(), entry_source, 0);
    if (index < 0) zip_source_free(entry_source);
  }
  if (index < 0 ||
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0 ||
      !set_entry_attributes(archive, static_cast<zip_uint64_t>(index), opened) ||
      zip_file_set_comment(archive, static_cast<zip_uint64_t>(index), file.comment.data(),
                           static_cast<zip_uint16_t>(std::min<std::size_t>(file.comment.size(), UINT16_MAX)), 0) != 0) {
    const std::string why = libzip_words(zip_get_error(archive));
    zip_discard(archive);
    progress.end("not added");
    return archive_not_written(archive_shown, why);
  }

  if (zip_close(archive) != 0) {
    if (recorded) {
      stand_in::drop_record(file.host_path);
      left_locks.take_back(file.host_path);
    }
    AddOutcome outcome = entry.failure()   ? file_not_added(file, *entry.failure())
                         : file_changed    ? file_not_added(file, *file_changed)
                         : archive_file.failure()
                             ? archive_not_written(archive_shown, *archive_file.failure())
                             : archive_not_written(archive_shown, libzip_words(zip_get_error(archive)));
    zip_discard(archive);
    progress.end("not added");
    return outcome;
  }
  progress.end(deflated_text(entry.size(), entry.compressed_size()));
  return {AddOutcome::Kind::added, ""};
}

// The file opened for reading without blocking. Another run's del holds a
// write lease on the copy that replaces the file while writers of the old
// one catch up (about a second), and such an open is refused meanwhile: it
// is tried again within the bound that a run waits for the file's lock.
void open_past_leases(std::optional<stand_in::FileForReading>& source, int directory, const std::string& leaf) {
  const auto give_up = std::chrono::steady_clock::now() + stand_in::lock_wait;
  for (;;) {
    source.emplace(directory, leaf, O_NOFOLLOW);
    if (source->descriptor() >= 0 || errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= give_up) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The file open at descriptor, locked against other runs that rotate it
// (the lock this archiver left for it when it is named again); why not.
stand_in::FileLock lock_file(const FileToAdd& file, int descriptor, const struct stat& opened,
                             stand_in::LeftLocks& left_locks) {
  stand_in::FileLock lock = left_locks.take_back(file.host_path);
  struct stat locked {};
  if (lock.held() && ::fstat(lock.descriptor(), &locked) == 0 && stand_in::same_file(locked, opened)) {
    return lock;
  }
  return stand_in::lock_for_archiving(file.host_path, descriptor);
}

}  // namespace

AddOutcome add_file(const std::string& archive_path, const std::string& archive_shown, const FileToAdd& file,
                    const DeflateSettings& settings, Progress& progress, stand_in::LeftLocks& left_locks) {
  // The run that had the lock may have replaced the file meanwhile; the
  // file that has the name then is the one to archive.
  constexpr int tries = 3;
  for (int attempt = 1;; ++attempt) {
    // Opened once, in a directory nobody else can change, without following
    // a link: what is read is what root or the user put there.
    const auto trusted = stand_in::resolve_trusted_name(file.host_path);
    if (const auto* refusal = std::get_if<stand_in::DirectoryRefusal>(&trusted)) {
      return file_not_added(file, refusal->error_number == 0 ? stand_in::refusal_line(*refusal)
                                                             : stand_in::describe_error_number(refusal->error_number));
    }
    const auto& name = std::get<stand_in::TrustedName>(trusted);
    std::optional<stand_in::FileForReading> source;
    open_past_leases(source, name.directory.descriptor(), name.leaf);
    if (source->descriptor() < 0) {
      return file_not_added(file, errno == EWOULDBLOCK ? "in use by another run that rotates it for " +
                                                             std::to_string(stand_in::lock_wait.count()) + " s"
                                                       : stand_in::describe_error_number(errno));
    }
    struct stat opened {};
    if (::fstat(source->descriptor(), &opened) != 0) return file_not_added(file, stand_in::describe_error_number(errno));
    if (S_ISDIR(opened.st_mode)) return file_not_added(file, stand_in::describe_error_number(EISDIR));
    if (!S_ISREG(opened.st_mode)) return file_not_added(file, "Not a regular file");
    ::fcntl(source->descriptor(), F_SETFL, 0);
    stand_in::FileLock lock = lock_file(file, source->descriptor(), opened, left_locks);
    if (!lock.held()) return file_not_added(file, lock.why());
    // What killed rotations of the file left beside it goes, before it can
    // change again.
    stand_in::remove_leftovers(file.host_path, source->descriptor());
    // The snapshot is taken under the lock.
    if (::fstat(source->descriptor(), &opened) != 0) return file_not_added(file, stand_in::describe_error_number(errno));
    opened.st_size = static_cast<off_t>(
        stand_in::archived_part(static_cast<std::uint64_t>(opened.st_size), stand_in::cut_unit(source->descriptor()),
                                stand_in::writers_may_hold(source->descriptor())));
    if (!still_named(file, opened)) {
      if (attempt < tries) continue;
      return file_not_added(file, "changed while it was read (replaced)");
    }
    return add_locked_file(archive_path, archive_shown, file, settings, progress,
                           {source->descriptor(), opened, std::move(lock)}, left_locks);
  }
}

}  // namespace trund::pkzip
