#include "services/channel_table.h"
#include "services/dos_answers.h"
#include "services/failure.h"

namespace trund {

namespace {

// One move of the file position; raises 63 when DOS refuses it.
Outcome<std::uint64_t> move(platform::Files& files, platform::Process& process, platform::Handle handle, std::int64_t offset,
                   platform::SeekOrigin origin) {
  const platform::Answer<std::uint64_t> moved = files.seek(handle, offset, origin);
  if (const auto* critical = std::get_if<platform::CriticalError>(&moved)) {
    return fail(handle_critical_error(files, process, *critical));
  }
  if (!succeeded(moved)) return fail(error::bad_record_number);
  return std::get<std::uint64_t>(moved);
}

}  // namespace

Outcome<std::uint64_t> FileInput::file_length(std::int16_t channel_number) {
  const Outcome<Channel*> open = channels_->open_channel(channel_number);
  if (!open) return open.failure();
  const Channel& channel = **open;
  switch (channel.kind) {
    case ChannelKind::keyboard:
      return fail(error::illegal_function_call);
    case ChannelKind::serial:
      return std::uint64_t{0};  // the input queue of a port that nothing has sent to
    case ChannelKind::through_dos:
      break;
  }
  if (channel.character_device()) return std::uint64_t{1};
  // The reading position is left where it was.
  const Outcome<std::uint64_t> position = move(files_, process_, channel.handle, 0, platform::SeekOrigin::current);
  if (!position) return position;
  const Outcome<std::uint64_t> length = move(files_, process_, channel.handle, 0, platform::SeekOrigin::end);
  if (!length) return length;
  const Outcome<std::uint64_t> back =
      move(files_, process_, channel.handle, static_cast<std::int64_t>(*position), platform::SeekOrigin::start);
  if (!back) return back;
  return length;
}

}  // namespace trund
