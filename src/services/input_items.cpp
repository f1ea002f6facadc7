#include "services/input_items.h"

#include <string>

#include "services/failure.h"

namespace trund {

namespace {

constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t comma = ',';
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t nul = 0x00;
constexpr std::size_t doubling_limit = 1024;

using Byte = std::optional<std::uint8_t>;

// The bytes of one item as they are collected.
class Item {
 public:
  Outcome<> store(std::uint8_t byte) {
    if (bytes_.size() == max_item_length) return fail(error::illegal_function_call);
    // Grown by doubling up to 1 KiB, then to the longest item at once: a
    // small heap (the DOS build's) holds a longest item, but not one and
    // the half-grown copy before it.
    if (bytes_.size() == bytes_.capacity()) {
      bytes_.reserve(bytes_.capacity() < doubling_limit ? 2 * bytes_.capacity() : max_item_length);
    }
    bytes_.push_back(static_cast<char>(byte));
    return {};
  }
  Outcome<Text> text() const { return Text::of(bytes_); }

 private:
  std::string bytes_;
};

Outcome<std::uint8_t> first_byte(ByteSource& source) {
  const Outcome<Byte> byte = source.next();
  if (!byte) return byte.failure();
  if (!*byte) return fail(error::input_past_end);
  return **byte;
}

// After a carriage return that ends an item: a line feed right after it
// is consumed; a built-in device reads nothing more.
Outcome<> finish_line(ByteSource& source) {
  if (!source.through_dos()) return {};
  const Outcome<Byte> byte = source.next();
  if (!byte) return byte.failure();
  if (*byte && **byte != line_feed) source.unread();
  return {};
}

}  // namespace

Outcome<Text> read_number_field(ByteSource& source) {
  Outcome<std::uint8_t> first = first_byte(source);
  while (first && *first == blank) first = first_byte(source);
  if (!first) return first.failure();

  Item field;
  bool after_line_feed = false;
  Byte byte = *first;
  while (byte && *byte != blank && *byte != comma) {
    if (*byte == carriage_return) {
      if (!after_line_feed) break;
      after_line_feed = false;
    } else if (*byte == line_feed) {
      if (Outcome<> stored = field.store(*byte); !stored) return stored.failure();
      after_line_feed = true;
    } else if (*byte != nul) {
      if (Outcome<> stored = field.store(*byte); !stored) return stored.failure();
      after_line_feed = false;
    }
    Outcome<Byte> next = source.next();
    if (!next) return next.failure();
    byte = *next;
  }

  if (byte && *byte == carriage_return) {
    if (Outcome<> finished = finish_line(source); !finished) return finished.failure();
  } else if (!byte || *byte == blank) {
    do {
      Outcome<Byte> next = source.next();
      if (!next) return next.failure();
      byte = *next;
    } while (byte && *byte == blank);
    if (byte && *byte == carriage_return) {
      if (Outcome<> finished = finish_line(source); !finished) return finished.failure();
    } else if (byte && *byte != comma) {
      source.unread();
    }
  }
  return field.text();
}

Outcome<Text> read_line(ByteSource& source) {
  const Outcome<std::uint8_t> first = first_byte(source);
  if (!first) return first.failure();
  Item line;
  bool after_line_feed = false;
  for (Byte byte = *first; byte;) {
    if (*byte == carriage_return && !after_line_feed) {
      if (Outcome<> finished = finish_line(source); !finished) return finished.failure();
      break;
    }
    if (*byte != nul) {
      if (Outcome<> stored = line.store(*byte); !stored) return stored.failure();
      after_line_feed = *byte == line_feed;
    }
    Outcome<Byte> next = source.next();
    if (!next) return next.failure();
    byte = *next;
  }
  return line.text();
}

}  // namespace trund
