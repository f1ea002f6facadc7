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

// The bytes of one item as they are collected.
class Item {
 public:
  void store(std::uint8_t byte) {
    if (bytes_.size() == max_item_length) raise_failure(error::illegal_function_call);
    bytes_.push_back(static_cast<char>(byte));
  }
  Text text() const { return Text(bytes_); }

 private:
  std::string bytes_;
};

std::uint8_t first_byte(ByteSource& source) {
  const std::optional<std::uint8_t> byte = source.next();
  if (!byte) raise_failure(error::input_past_end);
  return *byte;
}

// After a carriage return that ends an item: a line feed right after it
// is consumed; a built-in device reads nothing more.
void finish_line(ByteSource& source) {
  if (!source.through_dos()) return;
  const std::optional<std::uint8_t> byte = source.next();
  if (byte && *byte != line_feed) source.unread();
}

}  // namespace

Text read_number_field(ByteSource& source) {
  std::optional<std::uint8_t> byte = first_byte(source);
  while (*byte == blank) byte = first_byte(source);

  Item field;
  bool after_line_feed = false;
  for (;; byte = source.next()) {
    if (!byte || *byte == blank || *byte == comma) break;
    if (*byte == carriage_return) {
      if (!after_line_feed) break;
      after_line_feed = false;
    } else if (*byte == line_feed) {
      field.store(*byte);
      after_line_feed = true;
    } else if (*byte != nul) {
      field.store(*byte);
      after_line_feed = false;
    }
  }

  if (byte && *byte == carriage_return) {
    finish_line(source);
  } else if (!byte || *byte == blank) {
    do {
      byte = source.next();
    } while (byte && *byte == blank);
    if (byte && *byte == carriage_return) {
      finish_line(source);
    } else if (byte && *byte != comma) {
      source.unread();
    }
  }
  return field.text();
}

Text read_line(ByteSource& source) {
  std::optional<std::uint8_t> byte = first_byte(source);
  Item line;
  bool after_line_feed = false;
  for (; byte; byte = source.next()) {
    if (*byte == carriage_return && !after_line_feed) {
      finish_line(source);
      break;
    }
    if (*byte == nul) continue;
    line.store(*byte);
    after_line_feed = *byte == line_feed;
  }
  return line.text();
}

}  // namespace trund
