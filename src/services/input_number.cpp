#include "services/channel_table.h"
#include "services/input_items.h"
#include "services/number_parse.h"

namespace trund {

Outcome<Single> FileInput::input_number() {
  const Outcome<Channel*> channel = channels_->selected_channel();
  if (!channel) return channel.failure();
  const Outcome<Text> field = read_number_field((*channel)->source);
  const Outcome<Single> number = field ? parse_number_text(*field) : Outcome<Single>(field.failure());
  // A failure ends the input statement as end_input does.
  if (!number) end_input();
  return number;
}

}  // namespace trund
