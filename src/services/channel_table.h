// The channel table of file input: channels 1 to 255, each closed or open
// on one file or device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "services/byte_source.h"
#include "services/file_input.h"
#include "services/platform/platform.h"

namespace trund {

enum class ChannelKind {
  through_dos,  // a disk file, or a DOS device reached through a file name
  keyboard,     // the built-in device KYBD:
  serial,       // the built-in devices COM1: and COM2:
};

struct Channel {
  ChannelKind kind = ChannelKind::through_dos;
  platform::Handle handle = 0;  // through DOS
  // Bits 7, 1 and 0 of DOS's device information (character device,
  // console input, console output).
  std::uint16_t device_flags = 0;
  ByteSource source;

  bool character_device() const { return (device_flags & platform::device_bits::character_device) != 0; }
};

inline constexpr std::int16_t first_channel = 1;
inline constexpr std::int16_t last_channel = 255;

struct FileInput::Channels {
  // One slot per channel, empty while it is closed: a run opens one
  // channel at a time, so only that one is ever set up.
  std::array<std::unique_ptr<Channel>, last_channel - first_channel + 1> table;
  std::size_t open_count = 0;  // slots set, so that closing them all stops after the last
  std::optional<std::int16_t> selected;

  // Sets up a closed valid channel.
  void open(std::int16_t channel, std::unique_ptr<Channel> opened) {
    slot(channel) = std::move(opened);
    ++open_count;
  }

  static bool valid(std::int16_t channel) { return channel >= first_channel && channel <= last_channel; }
  // The slot of a valid channel.
  std::unique_ptr<Channel>& slot(std::int16_t channel) {
    return table[static_cast<std::size_t>(channel - first_channel)];
  }
  // The open channel, or 52 for one out of range or closed.
  Outcome<Channel*> open_channel(std::int16_t channel);
  // The selected channel, or 52 when none is.
  Outcome<Channel*> selected_channel();
};

}  // namespace trund
