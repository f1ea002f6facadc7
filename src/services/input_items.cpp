#include "services/input_items.h"

#include <algorithm>
#include <string>

#include "services/failure.h"

namespace trund {

namespace {

constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t comma = ',';
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t nul = 0x00;

using Byte = std::optional<std::uint8_t>;

// The bytes of one item as they are collected. The buffer is counted
// against the text space, so that a long item runs the space out (14)
// before it runs out the memory behind it; while it grows, the old buffer
// and the new one are both held, and both counted.
class Item {
 public:
  Item() = default;
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;
  ~Item() { TextSpace::release(counted_); }

  Outcome<> store(std::uint8_t byte) {
    if (bytes_.size() == max_item_length) return fail(error::illegal_function_call);
    if (bytes_.size() == counted_) {
      const std::size_t grown = std::min(std::max(2 * counted_, first_buffer_bytes), max_item_length);
      if (Outcome<> claimed = TextSpace::claim(grown); !claimed) return claimed;
      bytes_.reserve(grown);
      TextSpace::release(counted_);
      counted_ = grown;
    }
    bytes_.push_back(static_cast<char>(byte));
    return {};
  }
  Outcome<Text> text() const { return Text::of(bytes_); }

 private:
  static constexpr std::size_t first_buffer_bytes = 32;
  std::string bytes_;
  std::size_t counted_ = 0;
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
