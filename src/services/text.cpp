#include "services/text.h"

#include <algorithm>

#include "services/failure.h"

namespace trund {

namespace {

std::size_t space_capacity = TextSpace::default_capacity;
std::size_t space_used = 0;

}  // namespace

Outcome<> TextSpace::claim(std::size_t bytes) {
  // The space may have been made smaller than what is in use already.
  if (space_used > space_capacity || bytes > space_capacity - space_used) return fail(error::out_of_string_space);
  space_used += bytes;
  return {};
}

void TextSpace::release(std::size_t bytes) { space_used -= bytes; }

std::size_t TextSpace::capacity() { return space_capacity; }
void TextSpace::set_capacity(std::size_t bytes) { space_capacity = bytes; }
std::size_t TextSpace::in_use() { return space_used; }

Outcome<Text> Text::of(std::string_view bytes) { return of(bytes, {}); }

Outcome<Text> Text::of(std::string_view first, std::string_view second) {
  const std::size_t length = first.size() + second.size();
  if (length > max_length) return fail(error::illegal_function_call);
  if (Outcome<> claimed = TextSpace::claim(length); !claimed) return claimed.failure();
  Text text;
  text.bytes_.reserve(length);
  text.bytes_.append(first).append(second);
  return text;
}

Text::Text(Text&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    TextSpace::release(bytes_.size());
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

Text::~Text() { TextSpace::release(bytes_.size()); }

Outcome<Text> text_left(const Text& s, std::int16_t n) {
  if (n < 0) return fail(error::illegal_function_call);
  return Text::of(s.bytes().substr(0, static_cast<std::size_t>(n)));
}

Outcome<Text> text_right(const Text& s, std::int16_t n) {
  if (n < 0) return fail(error::illegal_function_call);
  const std::size_t count = std::min(s.length(), static_cast<std::size_t>(n));
  return Text::of(s.bytes().substr(s.length() - count));
}

Outcome<Text> text_mid(const Text& s, std::int16_t start, std::int16_t n) {
  if (start < 1 || n < 0) return fail(error::illegal_function_call);
  const auto first = static_cast<std::size_t>(start - 1);
  if (first >= s.length()) return Text();
  return Text::of(s.bytes().substr(first, static_cast<std::size_t>(n)));
}

Outcome<Text> text_trim_right(const Text& s) {
  const std::string_view bytes = s.bytes();
  const std::size_t last = bytes.find_last_not_of(' ');
  return Text::of(last == std::string_view::npos ? std::string_view() : bytes.substr(0, last + 1));
}

Outcome<Text> text_trim_left(const Text& s) {
  const std::string_view bytes = s.bytes();
  const std::size_t first = bytes.find_first_not_of(' ');
  return Text::of(first == std::string_view::npos ? std::string_view() : bytes.substr(first));
}

Outcome<Text> text_concat(const Text& a, const Text& b) { return Text::of(a.bytes(), b.bytes()); }

bool text_equal(const Text& a, const Text& b) { return a.bytes() == b.bytes(); }

}  // namespace trund
