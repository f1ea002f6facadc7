// A small model of an xterm-style terminal for the host display's tests:
// it applies the bytes the display writes to a grid of characters, and
// notes every byte or sequence it does not know, and every write that
// would have wrapped or scrolled the screen by itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trund::host::testing {

// The bytes go from feed through step, which hands each character to print and each ESC to escape,
// and from there a CSI sequence goes to control. Cursor, rendition, scroll region and faults last
// from one feed to the next, but a half-read sequence does not, so a sequence or a multi-byte
// character must arrive whole in one call. Faults are gathered, not thrown: a test has to look at
// faults() itself.
class VtScreen {
 public:
  // The region starts as the whole screen. renditions_ takes its size from cells_, so cells_ must
  // stay declared before it.
  VtScreen(int columns, int rows) : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows), U' '),
                                    renditions_(cells_.size(), "0"), region_bottom_(rows - 1) {}

  void feed(std::string_view bytes) {
    // Each step returns a place beyond i, which is what ends the loop; after a character cut short
    // that place may lie past the end of the bytes.
    for (std::size_t i = 0; i < bytes.size();) i = step(bytes, i);
  }

  char32_t at(int row, int column) const { return cells_[index(row, column)]; }
  const std::string& rendition_at(int row, int column) const { return renditions_[index(row, column)]; }
  std::u32string row_text(int row) const {
    return {cells_.begin() + static_cast<std::ptrdiff_t>(index(row, 0)),
            cells_.begin() + static_cast<std::ptrdiff_t>(index(row, 0) + static_cast<std::size_t>(columns_))};
  }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  int region_top() const { return region_top_; }
  int region_bottom() const { return region_bottom_; }
  int bells() const { return bells_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  // Row by row, counting from 0: with 80 columns, row 2, column 5 is cell 165. Nothing is checked
  // against the grid, so callers must stay inside it.
  std::size_t index(int row, int column) const { return static_cast<std::size_t>(row * columns_ + column); }

  void fault(std::string what) { faults_.push_back(std::move(what)); }

  std::size_t step(std::string_view bytes, std::size_t i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B) return escape(bytes, i);
    if (byte == '\n') {
      line_feed();
      return i + 1;
    }
    if (byte == '\a') {
      ++bells_;
      return i + 1;
    }
    if (byte == 0x18) return i + 1;  // CAN
    if (byte < 0x20 || byte == 0x7F) {
      fault("control byte " + std::to_string(byte));
      return i + 1;
    }
    return print(bytes, i);
  }

  std::size_t print(std::string_view bytes, std::size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Keeps the payload bits of the lead byte, and the loop adds six bits for each byte after it:
    // E2 94 80 gives 2, then 0x94, then 0x2500.
    char32_t code_point = length == 1 ? char32_t{lead} : char32_t{lead} & (0x7Fu >> length);
    for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3Fu);
    }
    // Filling the last column is allowed; only another character after it is a fault, and it
    // overwrites that same cell instead of wrapping.
    if (pending_wrap_) fault("a write past the last column");
    cells_[index(row_, column_)] = code_point;
    renditions_[index(row_, column_)] = rendition_;
    if (column_ == columns_ - 1) {
      pending_wrap_ = true;
    } else {
      ++column_;
    }
    return i + length;
  }

  // Keeps the column. Only the region's bottom row scrolls; elsewhere the cursor moves down and
  // stops at the screen's last row, even below the region.
  void line_feed() {
    pending_wrap_ = false;
    if (row_ == region_bottom_) {
      // Goes from the top down, so that each row is copied before it is overwritten.
      for (int row = region_top_; row < region_bottom_; ++row) {
        for (int column = 0; column < columns_; ++column) {
          cells_[index(row, column)] = cells_[index(row + 1, column)];
          renditions_[index(row, column)] = renditions_[index(row + 1, column)];
        }
      }
      for (int column = 0; column < columns_; ++column) {
        cells_[index(region_bottom_, column)] = U' ';
        // The new blank row takes the rendition now in force, not that of the row that moved up.
        renditions_[index(region_bottom_, column)] = rendition_;
      }
    } else if (row_ < rows_ - 1) {
      ++row_;
    }
  }

  std::size_t escape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size()) {
      fault("lone ESC");
      return i + 1;
    }
    const char kind = bytes[i + 1];
    if (kind == '7') {
      // Only the position is saved, not the rendition; a restore without a save goes to the top
      // left corner.
      saved_row_ = row_, saved_column_ = column_;
      return i + 2;
    }
    if (kind == '8') {
      row_ = saved_row_, column_ = saved_column_, pending_wrap_ = false;
      return i + 2;
    }
    if (kind != '[') {
      fault(std::string("ESC ") + kind);
      return i + 2;
    }
    std::size_t end = i + 2;
    // Stops at the final byte: for ESC [ 12;40H the parameters are "12;40" and the final byte is
    // 'H'.
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';' || bytes[end] == '?')) {
      ++end;
    }
    if (end >= bytes.size()) {
      fault("unfinished CSI");
      return end;
    }
    control(std::string(bytes.substr(i + 2, end - i - 2)), bytes[end]);
    return end + 1;
  }

  static std::vector<int> numbers(const std::string& parameters) {
    std::vector<int> values;
    std::size_t start = 0;
    // The <= lets a trailing separator give one more value: "5;" becomes 5 and 0. Empty parameters
    // give no values at all.
    while (start <= parameters.size() && !parameters.empty()) {
      const std::size_t end = std::min(parameters.find(';', start), parameters.size());
      values.push_back(end == start ? 0 : std::stoi(parameters.substr(start, end - start)));
      start = end + 1;
    }
    return values;
  }

  void control(const std::string& parameters, char final_byte) {
    pending_wrap_ = false;
    if (!parameters.empty() && parameters[0] == '?') {
      if ((final_byte == 'h' || final_byte == 'l') && parameters == "?25") {
        cursor_visible_ = final_byte == 'h';
      } else {
        fault("CSI " + parameters + final_byte);
      }
      return;
    }
    const std::vector<int> values = numbers(parameters);
    // A missing value and a 0 both mean the default, so a bare 'H' goes to row 1, column 1.
    const auto value = [&](std::size_t n, int otherwise) {
      return n < values.size() && values[n] != 0 ? values[n] : otherwise;
    };
    if (final_byte == 'H') {
      // Positions arrive counting from 1 and are held to the screen: "30;200" on 25 rows of 80
      // columns becomes row 24, column 79.
      row_ = std::min(value(0, 1), rows_) - 1;
      column_ = std::min(value(1, 1), columns_) - 1;
    } else if (final_byte == 'm') {
      // Replaces the whole rendition and merges nothing: "1" followed by "31" leaves "31". Tests
      // compare the text of the parameters, so an empty one differs from "0".
      rendition_ = parameters;
    } else if (final_byte == 'r') {
      const int top = value(0, 1) - 1;
      const int bottom = std::min(value(1, rows_), rows_) - 1;
      // A region needs at least two rows; otherwise the old one stays. The cursor goes to the top
      // left corner in either case.
      if (top < bottom) region_top_ = top, region_bottom_ = bottom;
      row_ = 0, column_ = 0;
    } else {
      fault("CSI " + parameters + final_byte);
    }
  }

  int columns_;
  int rows_;
  std::vector<char32_t> cells_;
  std::vector<std::string> renditions_;
  std::string rendition_ = "0";
  int row_ = 0;
  int column_ = 0;
  int saved_row_ = 0;
  int saved_column_ = 0;
  // Set while the cursor rests on a last column already written; a line feed, a restore or a CSI
  // sequence clears it.
  bool pending_wrap_ = false;
  bool cursor_visible_ = true;
  int region_top_ = 0;
  int region_bottom_;
  int bells_ = 0;
  std::vector<std::string> faults_;
};

}  // namespace trund::host::testing
