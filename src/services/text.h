// Text: a byte string of 0 to 32,767 bytes; any byte value may occur.
// Values are copied on assignment. All text values together live in one
// text space of limited size; a value that does not fit raises 14.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trund {

class Text {
 public:
  static constexpr std::size_t max_length = 32767;

  Text() = default;
  // Raises 5 when the bytes exceed max_length, 14 when the text space is full.
  Text(std::string_view bytes);  // NOLINT(google-explicit-constructor): texts are written as literals
  Text(const char* bytes) : Text(std::string_view(bytes)) {}  // NOLINT(google-explicit-constructor)
  Text(const Text& other);
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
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
};

Text text_left(const Text& s, std::int16_t n);
Text text_right(const Text& s, std::int16_t n);
Text text_mid(const Text& s, std::int16_t start, std::int16_t n);
Text text_trim_right(const Text& s);
Text text_trim_left(const Text& s);
Text text_concat(const Text& a, const Text& b);
bool text_equal(const Text& a, const Text& b);

}  // namespace trund
