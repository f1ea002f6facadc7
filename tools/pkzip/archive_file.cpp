/*
 * Gives libzip an archive to read and rewrite through a source callback, so that the new archive
 * is written to a temporary file and renamed over the old one only after it was checked. lock()
 * has to succeed first, because it resolves the directory that the later steps work in. Reading
 * uses one descriptor and offset; writing goes through a buffer into a second descriptor, and a
 * commit or a rollback ends it. A failing step leaves its code in error_ for libzip, and the first
 * one to give words leaves them in failure_ for the user.
 */
#include "pkzip/archive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/bounded_lock.h"
#include "common/read_at.h"
#include "common/error_words.h"
#include "pkzip/interrupt_cleanup.h"
#include "pkzip/stale_temporaries.h"

namespace trund::pkzip {
namespace {

// Large enough that writing costs a system call per 128 KiB; a larger
// buffer only adds to the archiver's peak memory.
constexpr std::size_t buffer_capacity = std::size_t{128} << 10;

// The permissions of a new archive: the file's, never wider, less the
// umask as for any new file.
mode_t new_archive_mode(const struct stat& file) {
  // The umask can only be read by setting it, so it is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // Execute and set-ID bits are dropped: a file of mode 0775 under umask 022 gives 0644.
  return static_cast<mode_t>(file.st_mode & 0666 & ~mask);
}

}  // namespace

ArchiveFile::ArchiveFile(std::string path, const struct stat& file, Check check)
    : path_(std::move(path)), file_(file), check_(std::move(check)) {
  zip_error_init(&error_);
}

// After a commit the descriptor is -1 and the temporary name empty, so this removes a temporary
// file only when writing was begun and not finished.
ArchiveFile::~ArchiveFile() {
  discard_writing();
  if (read_fd_ >= 0) ::close(read_fd_);
  zip_error_fini(&error_);
}

// libzip keeps this object's address, so the object must outlive the source and the archive opened
// from it.
zip_source_t* ArchiveFile::make_source(zip_error_t* error) {
  return zip_source_function_create(&ArchiveFile::callback, this, error);
}

zip_int64_t ArchiveFile::callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  return static_cast<ArchiveFile*>(self)->handle(data, length, command);
}

// Answers -1 so that a callback step can return it directly. A later failure replaces the code but
// not the words, which stay those of the first cause.
zip_int64_t ArchiveFile::fail(int zip_code, int error_number, const std::string& what) {
  zip_error_set(&error_, zip_code, error_number);
  if (!failure_) failure_ = what + ": " + stand_in::describe_error_number(error_number);
  return -1;
}

zip_int64_t ArchiveFile::not_regular() {
  zip_error_set(&error_, ZIP_ER_OPEN, 0);
  if (!failure_) failure_ = "Not a regular file (left as it was)";
  return -1;
}

std::optional<std::string> ArchiveFile::lock() {
  auto resolved = stand_in::resolve_trusted_name(path_);
  if (auto* refusal = std::get_if<stand_in::DirectoryRefusal>(&resolved)) {
    if (refusal->error_number == 0) return stand_in::refusal_line(*refusal);
    // ENOENT would read as if the archive were missing, which is no error here; ENOTDIR points to
    // its directory instead.
    return "cannot write: " + stand_in::describe_error_number(refusal->error_number == ENOENT ? ENOTDIR : refusal->error_number);
  }
  name_.emplace(std::move(std::get<stand_in::TrustedName>(resolved)));
  // The directory is locked, not the archive: the rename puts another file under the archive's
  // name, and a lock on the old file would not hold back a run that opens the new one.
  const stand_in::LockWait wait = stand_in::lock_within(directory(), LOCK_EX, lock_limit);
  if (wait.locked) {
    // Done only with the lock held, so that the temporary file of a run still writing under this
    // lock is not taken for a stale one.
    remove_stale_temporaries(directory(), name_->leaf);
    return std::nullopt;
  }
  if (wait.error_number != 0) return "cannot lock its directory: " + stand_in::describe_error_number(wait.error_number);
  return "cannot lock its directory: held by " + (wait.holder.empty() ? "another program" : wait.holder) +
         " for " + std::to_string(lock_limit.count()) + " s; left as it was";
}

zip_int64_t ArchiveFile::handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ACCEPT_EMPTY);
    case ZIP_SOURCE_ACCEPT_EMPTY:
      return 0;  // an empty file is not an archive: leave it alone
    case ZIP_SOURCE_STAT:
      return stat_archive(data, length);
    case ZIP_SOURCE_OPEN:
      return open_for_reading();
    case ZIP_SOURCE_READ:
      return read_archive(data, length);
    case ZIP_SOURCE_SEEK:
      return seek_reading(data, length);
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(read_offset_);
    case ZIP_SOURCE_CLOSE:
      if (read_fd_ >= 0) ::close(read_fd_);
      read_fd_ = -1;
      return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
      return begin_writing();
    case ZIP_SOURCE_WRITE:
      return write_bytes(data, length);
    case ZIP_SOURCE_SEEK_WRITE:
      return seek_writing(data, length);
    case ZIP_SOURCE_TELL_WRITE:
      // Bytes still in the buffer count as written: 131072 flushed and 10 waiting give 131082.
      return static_cast<zip_int64_t>(buffer_offset_ + buffer_.size());
    case ZIP_SOURCE_COMMIT_WRITE:
      return commit_writing();
    case ZIP_SOURCE_ROLLBACK_WRITE:
      discard_writing();
      return 0;
    case ZIP_SOURCE_REMOVE:
      if (::unlinkat(directory(), name_->leaf.c_str(), 0) != 0 && errno != ENOENT) {
        return fail(ZIP_ER_REMOVE, errno, "cannot remove");
      }
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_FREE:
      // Nothing is freed, since the object belongs to whoever made it, not to libzip.
      return 0;
    default:
      zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_int64_t ArchiveFile::stat_archive(void* data, zip_uint64_t length) {
  auto* result = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
  if (result == nullptr) return -1;
  struct stat status {};
  if (::fstatat(directory(), name_->leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) {  // a new archive: libzip creates it on this answer
      // Set directly and not through fail(), which would leave words in failure_ and blame a
      // missing archive for a later, unrelated error.
      zip_error_set(&error_, ZIP_ER_READ, ENOENT);
      return -1;
    }
    return fail(ZIP_ER_READ, errno, "cannot read");
  }
  if (S_ISDIR(status.st_mode)) return fail(ZIP_ER_OPEN, EISDIR, "cannot open");
  if (!S_ISREG(status.st_mode)) return not_regular();
  zip_stat_init(result);
  result->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
  result->size = static_cast<zip_uint64_t>(status.st_size);
  result->mtime = status.st_mtime;
  return sizeof(zip_stat_t);
}

zip_int64_t ArchiveFile::open_for_reading() {
  // Never waits on a FIFO, nor follows a link, put in the archive's place
  // meanwhile.
  read_fd_ = ::openat(directory(), name_->leaf.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (read_fd_ < 0 && errno == ELOOP) return not_regular();
  if (read_fd_ < 0) return fail(ZIP_ER_OPEN, errno, "cannot open");
  struct stat status {};
  if (::fstat(read_fd_, &status) != 0) return fail(ZIP_ER_READ, errno, "cannot read");
  // Asked again of the open descriptor, because the name may lead to another file than it did at
  // stat_archive.
  if (!S_ISREG(status.st_mode)) return not_regular();
  read_size_ = static_cast<std::uint64_t>(status.st_size);
  read_offset_ = 0;
  return 0;
}

zip_int64_t ArchiveFile::read_archive(void* data, zip_uint64_t length) {
  // A negative result is the negated errno.
  const long got = stand_in::read_at(read_fd_, {static_cast<std::uint8_t*>(data), static_cast<std::size_t>(length)},
                                     read_offset_);
  if (got < 0) return fail(ZIP_ER_READ, static_cast<int>(-got), "cannot read");
  read_offset_ += static_cast<std::uint64_t>(got);
  return got;
}

zip_int64_t ArchiveFile::seek_reading(void* data, zip_uint64_t length) {
  const zip_int64_t offset = zip_source_seek_compute_offset(read_offset_, read_size_, data, length, &error_);
  if (offset < 0) return -1;
  read_offset_ = static_cast<std::uint64_t>(offset);
  return 0;
}

zip_int64_t ArchiveFile::begin_writing() {
  // The temporary file is made in the archive's own directory, so the rename stays within one
  // directory.
  write_fd_ = create_temporary_file(directory(), name_->leaf, temporary_name_);
  if (write_fd_ < 0) return fail(ZIP_ER_TMPOPEN, errno, "cannot write");
  buffer_.clear();
  buffer_.reserve(buffer_capacity);
  buffer_offset_ = 0;
  written_end_ = 0;
  return 0;
}

// Only now, once it is written, may others than the user read it: an
// archive kept replaces the old one with the old one's mode and owner; a
// new one gets the file's permissions, and its owner and group where the
// host allows, else no permissions for its group.
void ArchiveFile::give_new_archive_its_permissions() {
  // The rename comes later, so the name still leads to the old archive here. The owner is set
  // before the mode because a change of owner can clear the set-ID bits.
  struct stat old {};
  if (::fstatat(directory(), name_->leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
    // Keeps the owner where the host lets us; a refusal changes nothing else.
    if (::fchown(write_fd_, old.st_uid, old.st_gid) != 0) errno = 0;
    ::fchmod(write_fd_, old.st_mode & 07777);
    return;
  }
  mode_t mode = new_archive_mode(file_);
  // Only root gives the owner away; for others -1 leaves it as it is and just the group is asked
  // for.
  if (::fchown(write_fd_, ::geteuid() == 0 ? file_.st_uid : static_cast<uid_t>(-1), file_.st_gid) != 0) {
    // The group is then not the file's, so it gets nothing: 0640 becomes 0600.
    mode &= static_cast<mode_t>(~0070);
  }
  ::fchmod(write_fd_, mode);
}

bool ArchiveFile::flush_buffer() {
  std::size_t done = 0;
  // pwrite may take fewer bytes than asked, so the rest is tried again from where it stopped.
  while (done < buffer_.size()) {
    const ssize_t put = ::pwrite(write_fd_, buffer_.data() + done, buffer_.size() - done,
                                 static_cast<off_t>(buffer_offset_ + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(ZIP_ER_WRITE, errno, "cannot write");
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  buffer_offset_ += buffer_.size();
  // Rewriting earlier bytes must not shrink the end: 30 bytes put at offset 0 of 500000 leave it
  // at 500000.
  written_end_ = std::max(written_end_, buffer_offset_);
  buffer_.clear();
  return true;
}

zip_int64_t ArchiveFile::write_bytes(const void* data, zip_uint64_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  zip_uint64_t taken = 0;
  while (taken < length) {
    // A full buffer is flushed only when more bytes come: 200000 bytes into an empty one write out
    // 131072 and leave 68928 waiting.
    if (buffer_.size() == buffer_capacity && !flush_buffer()) return -1;
    const std::size_t room = buffer_capacity - buffer_.size();
    const std::size_t count = static_cast<std::size_t>(std::min<zip_uint64_t>(room, length - taken));
    buffer_.insert(buffer_.end(), bytes + taken, bytes + taken + count);
    taken += count;
  }
  return static_cast<zip_int64_t>(length);
}

zip_int64_t ArchiveFile::seek_writing(void* data, zip_uint64_t length) {
  // The buffer is one unbroken run from buffer_offset_, so it must be emptied before the position
  // moves; a relative seek then also starts from the true position.
  if (!flush_buffer()) return -1;
  const zip_int64_t offset =
      zip_source_seek_compute_offset(buffer_offset_, written_end_, data, length, &error_);
  if (offset < 0) return -1;
  buffer_offset_ = static_cast<std::uint64_t>(offset);
  return 0;
}

zip_int64_t ArchiveFile::commit_writing() {
  if (!flush_buffer()) {
    discard_writing();
    return -1;
  }
  // The data must be on the disk before the rename, or a crash could leave the archive's name on
  // incomplete contents.
  if (::fsync(write_fd_) != 0) {
    fail(ZIP_ER_WRITE, errno, "cannot write");
    discard_writing();
    return -1;
  }
  // The path through /proc leads to the open file itself, whatever its name, so write_fd_ must
  // stay open until the check is done.
  if (const auto problem = check_("/proc/self/fd/" + std::to_string(write_fd_))) {
    if (!failure_) failure_ = *problem;
    zip_error_set(&error_, ZIP_ER_INCONS, 0);
    discard_writing();
    return -1;
  }
  give_new_archive_its_permissions();
  const int closed = ::close(write_fd_);
  // Forgotten even when close failed, so that discard_writing does not close the same number
  // again.
  write_fd_ = -1;
  if (closed != 0) {
    fail(ZIP_ER_WRITE, errno, "cannot write");
    discard_writing();
    return -1;
  }
  if (::renameat(directory(), temporary_name_.c_str(), directory(), name_->leaf.c_str()) != 0) {
    fail(ZIP_ER_RENAME, errno, "cannot replace");
    discard_writing();
    return -1;
  }
  keep_after_interrupt();
  // With the name cleared, a later discard_writing has nothing to unlink.
  temporary_name_.clear();
  // The rename is only durable once the directory is on the disk.
  if (::fsync(directory()) != 0) return fail(ZIP_ER_WRITE, errno, "cannot flush the directory");
  return 0;
}

// Can run more than once, as on a failed commit and again in the destructor: the second call finds
// -1 and an empty name and removes nothing.
void ArchiveFile::discard_writing() {
  if (write_fd_ >= 0) ::close(write_fd_);
  write_fd_ = -1;
  if (!temporary_name_.empty()) ::unlinkat(directory(), temporary_name_.c_str(), 0);
  keep_after_interrupt();
  temporary_name_.clear();
  buffer_.clear();
}

}  // namespace trund::pkzip
