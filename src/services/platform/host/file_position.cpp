/*
 * Tracks seeks by arithmetic: moved() changes position_ alone, read_from() compares it with
 * descriptor_position_, and descriptor_at() makes the two equal again.
 */
#include "services/platform/host/file_position.h"

#include <limits>

namespace trund::host {

std::optional<std::uint64_t> FilePosition::moved(std::int64_t offset, platform::SeekOrigin origin) {
  std::uint64_t base = 0;
  switch (origin) {
    case platform::SeekOrigin::start:
      break;
    case platform::SeekOrigin::current:
      base = position_;
      break;
    case platform::SeekOrigin::end:
      if (!length_at_open_) return std::nullopt;
      base = *length_at_open_;
      break;
  }
  // Before the start, or beyond what the host's positions hold: the
  // descriptor refuses it as it should.
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (base > most) return std::nullopt;
  const auto signed_base = static_cast<std::int64_t>(base);
  // signed_base is never negative here, so neither the negation nor the subtraction can overflow.
  // From base 10, offset -10 gives 0, while -11 is refused with position_ unchanged.
  if (offset < -signed_base || (offset > 0 && offset > std::numeric_limits<std::int64_t>::max() - signed_base)) {
    return std::nullopt;
  }
  position_ = static_cast<std::uint64_t>(signed_base + offset);
  return position_;
}

std::optional<std::uint64_t> FilePosition::read_from() const {
  if (position_ == descriptor_position_) return std::nullopt;
  return position_;
}

void FilePosition::descriptor_at(std::uint64_t position) {
  position_ = position;
  descriptor_position_ = position;
  // read_done() comes through here too, so even a read of 0 bytes ends the use of this length.
  length_at_open_.reset();
}

}  // namespace trund::host
