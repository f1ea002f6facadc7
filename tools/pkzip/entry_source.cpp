/*
 * Answers libzip's source commands by running the file through a ParallelDeflate and handing out
 * the deflated bytes as libzip asks for them. Opening rewinds the descriptor and makes a fresh
 * compressor; reads take bytes from it, and the read that gets none checks the length and keeps
 * the totals that stat then reports. Errors go to error_ for libzip and, as words, to failure_ for
 * the owner.
 */
#include "pkzip/entry_source.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/error_words.h"

namespace trund::pkzip {

EntrySource::EntrySource(int fd, const struct stat& opened, DeflateSettings settings, Advance advance)
    : fd_(fd), opened_(opened), settings_(settings), advance_(std::move(advance)) {
  zip_error_init(&error_);
}

EntrySource::~EntrySource() { zip_error_fini(&error_); }

zip_source_t* EntrySource::make_source(zip_error_t* error) {
  return zip_source_function_create(&EntrySource::callback, this, error);
}

zip_int64_t EntrySource::callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  return static_cast<EntrySource*>(self)->handle(data, length, command);
}

zip_int64_t EntrySource::fail(int zip_code, int error_number, std::string what) {
  zip_error_set(&error_, zip_code, error_number);
  // The first failure's words are kept, since later ones may only follow from it; error_ holds the
  // latest codes.
  if (!failure_) failure_ = std::move(what);
  return -1;
}

zip_int64_t EntrySource::handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    case ZIP_SOURCE_OPEN:
      if (::lseek(fd_, 0, SEEK_SET) != 0) return fail(ZIP_ER_SEEK, errno, stand_in::describe_error_number(errno));
      // The totals of an earlier pass stop counting here, and stat goes back to announcing the
      // expected size alone.
      complete_ = false;
      try {
        deflate_ = std::make_unique<ParallelDeflate>(fd_, settings_, static_cast<std::uint64_t>(opened_.st_size));
      } catch (const std::exception&) {
        // libzip is C and learns of failures by return value, so the exception becomes -1 here.
        return fail(ZIP_ER_MEMORY, ENOMEM, "Not enough memory");
      }
      return 0;
    case ZIP_SOURCE_READ:
      return read(data, length);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      // Only the compressor goes: the totals and the layout taken by finish() stay readable after
      // libzip has closed the source.
      deflate_.reset();
      return 0;
    case ZIP_SOURCE_STAT:
      return stat(data, length);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    default:
      // Set without fail(), so that a command this source does not offer is not reported as a
      // failure of the file.
      zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_int64_t EntrySource::read(void* data, zip_uint64_t length) {
  if (!deflate_) return fail(ZIP_ER_INTERNAL, 0, "read before open");
  std::size_t count = 0;
  try {
    count = deflate_->read({static_cast<std::uint8_t*>(data), static_cast<std::size_t>(length)});
  } catch (const std::system_error& error) {
    return fail(ZIP_ER_READ, error.code().value(), stand_in::describe_error_number(error.code().value()));
  }
  advance_(deflate_->bytes_read(), static_cast<std::uint64_t>(opened_.st_size));
  // No more compressed bytes means the end of the stream; the 0 from finish() tells libzip so,
  // while its -1 fails the source.
  if (count == 0) return finish();
  return static_cast<zip_int64_t>(count);
}

zip_int64_t EntrySource::finish() {
  // Bytes appended meanwhile are no matter: they stay for the next time.
  if (deflate_->total_bytes() != static_cast<std::uint64_t>(opened_.st_size)) {
    return fail(ZIP_ER_CHANGED, 0, "changed while it was read (truncated)");
  }
  size_ = deflate_->total_bytes();
  crc_ = deflate_->crc();
  compressed_size_ = deflate_->compressed_bytes();
  layout_ = deflate_->take_layout();
  complete_ = true;
  return 0;
}

zip_int64_t EntrySource::stat(void* data, zip_uint64_t length) {
  auto* result = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
  if (result == nullptr) return -1;
  zip_stat_init(result);
  // The size is known from the start, so that libzip chooses the right
  // header layout for a large file; the CRC only at the end.
  result->valid = ZIP_STAT_COMP_METHOD | ZIP_STAT_SIZE | ZIP_STAT_MTIME;
  // The bytes come out already deflated; saying so lets libzip store them without compressing them
  // again.
  result->comp_method = ZIP_CM_DEFLATE;
  result->size = static_cast<zip_uint64_t>(opened_.st_size);
  result->mtime = opened_.st_mtime;
  if (complete_) {
    result->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
    result->size = size_;
    result->crc = crc_;
    result->comp_size = compressed_size_;
  }
  return sizeof(zip_stat_t);
}

}  // namespace trund::pkzip
