/*
 * Opens numbered channels for reading and takes lines from them. A name either selects a built-in
 * device, for which DOS is not called, or is resolved to a full name and opened through DOS, with
 * a ByteSource over the new handle. Reading a line takes two steps: select_input_channel notes the
 * channel, then input_line reads from it and drops the selection. Both work on the table behind
 * channels_, where the selection is kept as a channel number and looked up again at each use.
 */
#include "services/file_input.h"

#include <array>
#include <string_view>

#include "services/channel_table.h"
#include "services/dos_answers.h"
#include "services/full_file_name.h"
#include "services/input_items.h"

namespace trund {

namespace {

// The bits of the device word that stay with a channel; open_through_dos masks off the rest.
constexpr std::uint16_t kept_device_bits = platform::device_bits::character_device |
                                           platform::device_bits::console_input |
                                           platform::device_bits::console_output;

// The built-in devices, named by four bytes (either case) and ":".
enum class BuiltIn { keyboard, serial, output_only, pipe };

struct BuiltInName {
  std::string_view name;
  BuiltIn device;
};

// Each name must be four upper-case bytes: the comparison indexes all four and folds only the name
// it is given.
constexpr std::array<BuiltInName, 9> built_in_names{{
    {"KYBD", BuiltIn::keyboard},
    {"SCRN", BuiltIn::output_only},
    {"CONS", BuiltIn::output_only},
    {"COM1", BuiltIn::serial},
    {"COM2", BuiltIn::serial},
    {"LPT1", BuiltIn::output_only},
    {"LPT2", BuiltIn::output_only},
    {"LPT3", BuiltIn::output_only},
    {"PIPE", BuiltIn::pipe},
}};

constexpr std::size_t built_in_name_length = 4;

// The built-in device a name selects: at least five bytes, the fifth
// ":", the first four a device name. What follows the colon (the options
// of a serial port) is not looked at.
std::optional<BuiltIn> built_in_device(std::string_view name) {
  // The length test stands first, so that a fifth byte exists to look at. "com1:9600" goes on to
  // match COM1, while "COM1" without a colon selects no device and is treated as a file name.
  if (name.size() <= built_in_name_length || name[built_in_name_length] != ':') return std::nullopt;
  for (const BuiltInName& known : built_in_names) {
    bool same = true;
    for (std::size_t i = 0; i < built_in_name_length; ++i) {
      const char byte = name[i];
      const char folded = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
      same = same && folded == known.name[i];
    }
    if (same) return known.device;
  }
  return std::nullopt;
}

// The number for a refused call on a file just opened: a critical error
// by the critical-error table, any DOS error dos_error_number.
template <typename T>
ErrorNumber refusal_number(platform::Files& files, platform::Process& process, const platform::Answer<T>& answer,
                           ErrorNumber dos_error_number) {
  if (const auto* critical = std::get_if<platform::CriticalError>(&answer)) {
    return handle_critical_error(files, process, *critical);
  }
  return dos_error_number;
}

}  // namespace

Outcome<Channel*> FileInput::Channels::open_channel(std::int16_t channel) {
  // The range test must precede slot, which is then asked only for numbers that the table accepts.
  if (!valid(channel) || !slot(channel)) return fail(error::bad_file_name_or_number);
  return slot(channel).get();
}

Outcome<Channel*> FileInput::Channels::selected_channel() {
  if (!selected) return fail(error::bad_file_name_or_number);
  // Looked up afresh, so a channel closed since its selection fails here instead of leaving a
  // dangling pointer.
  return open_channel(*selected);
}

FileInput::FileInput(platform::Files& files, platform::Process& process)
    : files_(files), process_(process), channels_(std::make_unique<Channels>()) {}

// Defined here because the header only declares Channels, and unique_ptr needs the complete type
// to delete it.
FileInput::~FileInput() = default;

Outcome<> FileInput::open_for_input(const Text& name, std::int16_t channel) {
  if (name.empty()) return fail(error::bad_file_name_or_number);
  const std::optional<BuiltIn> device = built_in_device(name.bytes());
  Text full_name;
  if (!device) {
    Outcome<Text> full = trund::full_file_name(files_, name);
    if (!full) return full.failure();
    full_name = *std::move(full);
    if (last_component_has_wildcard(full_name.bytes())) return fail(error::bad_file_name);
  }
  // The channel is checked after the name, so a wildcard name on a bad channel raises
  // bad_file_name. It is checked before the device, so "SCRN:" on an open channel raises
  // file_already_open, not bad_file_mode.
  if (!Channels::valid(channel)) return fail(error::bad_file_name_or_number);
  if (channels_->slot(channel)) return fail(error::file_already_open);

  if (!device) return open_through_dos(full_name, channel);
  switch (*device) {
    case BuiltIn::output_only:
      return fail(error::bad_file_mode);
    case BuiltIn::pipe:
      return fail(error::device_unavailable);
    case BuiltIn::keyboard:
    case BuiltIn::serial:
      // A built-in device has no DOS handle: the zeros are placeholders, and the kind tells such a
      // channel apart.
      channels_->open(channel, std::make_unique<Channel>(Channel{
                                   *device == BuiltIn::keyboard ? ChannelKind::keyboard : ChannelKind::serial, 0, 0,
                                   ByteSource()}));
      break;
  }
  return {};
}

Outcome<> FileInput::open_through_dos(const Text& full_name, std::int16_t channel) {
  const std::string name(full_name.bytes());
  const platform::Answer<platform::Handle> opened = files_.open(name, read_only_compatibility);
  if (!succeeded(opened)) {
    const auto* refused = std::get_if<platform::DosError>(&opened);
    return fail(refused ? open_error_number(files_, process_, *refused)
                        : handle_critical_error(files_, process_, std::get<platform::CriticalError>(opened)));
  }
  const platform::Handle handle = std::get<platform::Handle>(opened);

  // From here on a failure closes the handle again: the channel stays closed.
  const auto abandon = [&](ErrorNumber number) {
    // The caller has worked out the number before this close, whose own answer is dropped, so the
    // first failure is the one reported.
    files_.close(handle);
    return fail(number);
  };
  const platform::Answer<std::uint16_t> information = files_.device_information(handle);
  if (!succeeded(information)) return abandon(refusal_number(files_, process_, information, error::device_io_error));
  const std::uint16_t word = std::get<std::uint16_t>(information);
  const bool character_device = (word & platform::device_bits::character_device) != 0;
  if (character_device) {
    // In raw mode DOS passes bytes on without acting on control characters. DOS wants the high
    // byte zero when the word is set, hence the mask: with the raw bit 0x20, 0x80D3 becomes
    // 0x00F3.
    const auto raw = static_cast<std::uint16_t>((word | platform::device_bits::raw_mode) & 0x00FF);
    const platform::Answer<platform::Done> switched = files_.set_device_information(handle, raw);
    if (!succeeded(switched)) return abandon(refusal_number(files_, process_, switched, error::device_io_error));
  }
  // The channel holds the handle from here on, and its bits come from the word as read, before raw
  // mode was added.
  channels_->open(channel, std::make_unique<Channel>(
                               Channel{ChannelKind::through_dos, handle, static_cast<std::uint16_t>(word & kept_device_bits),
                                       ByteSource(files_, process_, handle, character_device)}));
  return {};
}

Outcome<> FileInput::select_input_channel(std::int16_t channel) {
  // A channel that is not open leaves the earlier selection in place.
  if (const Outcome<Channel*> open = channels_->open_channel(channel); !open) return open.failure();
  channels_->selected = channel;
  return {};
}

Outcome<> FileInput::pass_over_byte_order_mark(std::int16_t channel) {
  static constexpr std::array<std::uint8_t, 3> byte_order_mark{0xEF, 0xBB, 0xBF};
  const Outcome<Channel*> open = channels_->open_channel(channel);
  if (!open) return open.failure();
  // Works on the channel by number and leaves the selection alone, so it can run before
  // select_input_channel.
  return (*open)->source.pass_over_leading(byte_order_mark);
}

void FileInput::end_input() { channels_->selected.reset(); }

Outcome<Text> FileInput::input_line() {
  // The selection ends with the line, also when reading it fails.
  const Outcome<Channel*> channel = channels_->selected_channel();
  // With no usable selection the lookup's failure stands in for the line, and the reset below
  // still runs.
  Outcome<Text> line = channel ? read_line((*channel)->source) : Outcome<Text>(channel.failure());
  channels_->selected.reset();
  return line;
}

// The qualifier is needed: inside the class the bare name finds this member, not the free
// function.
Outcome<Text> FileInput::full_file_name(const Text& name) { return trund::full_file_name(files_, name); }

}  // namespace trund
