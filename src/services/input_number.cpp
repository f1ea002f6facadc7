#include "services/channel_table.h"
#include "services/input_items.h"
#include "services/number_parse.h"

namespace trund {

Single FileInput::input_number() {
  Channel& channel = channels_->selected_channel();
  try {
    return parse_number_text(read_number_field(channel.source));
  } catch (...) {
    // A failure ends the input statement as end_input does.
    end_input();
    throw;
  }
}

}  // namespace trund
