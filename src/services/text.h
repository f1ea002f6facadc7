// Text: a byte string of 0 to 32,767 bytes; any byte value may occur.
// All text values together live in one text space of limited size; a value
// that does not fit raises 14. Making a value may fail, so values are made
// and copied through Outcomes (Text::of, copy) and moved freely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/outcome.h"

namespace trund {

class Text {
 public:
  static constexpr std::size_t max_length = 32767;

  Text() = default;
  // Raises 5 when the bytes exceed max_length, 14 when the text space is full.
  static Outcome<Text> of(std::string_view bytes);
  // The two joined, built in place: no copy of them is held outside the
  // text space on the way.
  static Outcome<Text> of(std::string_view first, std::string_view second);
  Outcome<Text> copy() const { return of(bytes_); }
  Text(const Text& other) = delete;
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other) = delete;
  Text& operator=(Text&& other) noexcept;
  ~Text();

  std::string_view bytes() const { return bytes_; }
  std::size_t length() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::uint8_t operator[](std::size_t index) const { return static_cast<std::uint8_t>(bytes_[index]); }

 private:
  std::string bytes_;
};

// The text space: how many bytes all text values may hold together.
class TextSpace {
 public:
  static constexpr std::size_t default_capacity = std::size_t{1} << 24;
  static std::size_t capacity();
  static void set_capacity(std::size_t bytes);
  static std::size_t in_use();
  // Counts bytes that are not yet a text (a buffer an item is collected
  // in) against the space: raises 14 when they do not fit.
  static Outcome<> claim(std::size_t bytes);
  static void release(std::size_t bytes);
};

Outcome<Text> text_left(const Text& s, std::int16_t n);
Outcome<Text> text_right(const Text& s, std::int16_t n);
Outcome<Text> text_mid(const Text& s, std::int16_t start, std::int16_t n);
Outcome<Text> text_trim_right(const Text& s);
Outcome<Text> text_trim_left(const Text& s);
Outcome<Text> text_concat(const Text& a, const Text& b);
bool text_equal(const Text& a, const Text& b);

}  // namespace trund
