/*
 * Empties the channel table, closing the handles opened through DOS, and reports the first failure
 * only after the loop, so that one failed close does not leave later channels open.
 */
#include <memory>
#include <optional>

#include "services/channel_table.h"
#include "services/dos_answers.h"
#include "services/failure.h"

namespace trund {

Outcome<> FileInput::close_all() {
  std::optional<ErrorNumber> first_failure;
  for (std::unique_ptr<Channel>& slot : channels_->table) {
    // With channel 1 the only one open, the loop stops at the second slot.
    if (channels_->open_count == 0) break;
    if (!slot) continue;
    // Freed whatever the close answers.
    const std::unique_ptr<Channel> channel = std::move(slot);
    --channels_->open_count;
    if (channel->kind != ChannelKind::through_dos) continue;
    const platform::Answer<platform::Done> closed = files_.close(channel->handle);
    // Once a failure is kept, later ones are dropped without calling the error helpers.
    if (succeeded(closed) || first_failure) continue;
    if (const auto* critical = std::get_if<platform::CriticalError>(&closed)) {
      first_failure = handle_critical_error(files_, process_, *critical);
    } else {
      first_failure = read_or_close_error_number(files_, process_, channel->character_device());
    }
  }
  channels_->selected.reset();
  if (first_failure) return fail(*first_failure);
  return {};
}

}  // namespace trund
