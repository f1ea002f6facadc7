/*
 * Hands out a channel's bytes singly from a buffer that is refilled once position_ reaches count_.
 * The end is sticky, as at_end_ is tested before each delivery. Passing over a mark and stepping
 * back both just move position_ within bytes already read.
 */
#include "services/byte_source.h"

#include <algorithm>

#include "services/dos_answers.h"
#include "services/failure.h"

namespace trund {

ByteSource::ByteSource(platform::Files& files, platform::Process& process, platform::Handle handle,
                       bool character_device)
    : files_(&files),
      process_(&process),
      handle_(handle),
      character_device_(character_device),
      buffer_(character_device ? 1 : disk_buffer_size) {}

Outcome<std::optional<std::uint8_t>> ByteSource::next() {
  if (at_end_ || !handle_) {
    at_end_ = true;
    return std::optional<std::uint8_t>();
  }
  if (position_ == count_) {
    const platform::Answer<std::size_t> answer = files_->read(*handle_, buffer_);
    if (const auto* critical = std::get_if<platform::CriticalError>(&answer)) {
      return fail(handle_critical_error(*files_, *process_, *critical));
    }
    if (!succeeded(answer)) return fail(read_or_close_error_number(*files_, *process_, character_device_));
    count_ = std::min(std::get<std::size_t>(answer), buffer_.size());
    position_ = 0;
    if (count_ == 0) {
      at_end_ = true;
      return std::optional<std::uint8_t>();
    }
  }
  const std::uint8_t byte = buffer_[position_++];
  // The mark ends a disk file even with bytes left in the buffer: 41 1A 42 (hex) delivers 41, then
  // the end. A character device delivers 1A as data.
  if (byte == end_of_file_mark && !character_device_) {
    at_end_ = true;
    return std::optional<std::uint8_t>();
  }
  return std::optional<std::uint8_t>(byte);
}

Outcome<> ByteSource::pass_over_leading(std::span<const std::uint8_t> mark) {
  if (character_device_ || count_ != 0) return {};
  const Outcome<std::optional<std::uint8_t>> first = next();
  if (!first) return first.failure();
  if (!*first) return {};
  // The first read filled the buffer from its start.
  const bool marked = count_ >= mark.size() && std::equal(mark.begin(), mark.end(), buffer_.begin());
  // Position 0 makes next() deliver the first byte again; after a matching three-byte mark,
  // position 3 starts just behind it.
  position_ = marked ? mark.size() : 0;
  return {};
}

// Leaves at_end_ alone, so stepping back does not revive a source that has ended.
void ByteSource::unread() {
  if (position_ > 0) --position_;
}

}  // namespace trund
