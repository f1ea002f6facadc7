// The console printing on the simulated display: a screen of any size,
// any start page and cursor, standard output redirected or not, then any
// sequence of prints, clears and command runs. After every operation:
// - the output position lies on the grid, or just past its last column
//   (a full row); with output on the display, in the text window;
// - row R is touched only by clearing the screen;
// - an item of no control codes that fits in a line stands whole on the
//   row of the output position, just before it;
// - with standard output redirected, printing leaves the display alone.
// At the end: the console wrote only to its page, only with attribute 07h,
// and redirected output holds no NUL and every line end as CR LF.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "invariant.h"
#include "services/console.h"
#include "services/number_text.h"
#include "services/text.h"
#include "sim/sim_display.h"
#include "sim/sim_files.h"
#include "sim/sim_keyboard.h"

namespace {

using trund::fuzz::require;
using trund::sim::SimCell;
using trund::sim::SimDisplay;

constexpr std::uint8_t earlier_attribute = 0x1F;  // what the screen showed before the program

enum class Operation {
  print_text,
  print_text_line,
  print_number,
  print_number_line,
  clear_screen,
  run_command,
  dos_line_end,
  kMaxValue = dos_line_end,  // the name FuzzedDataProvider::ConsumeEnum asks for
};

// A page full of what an earlier program left: letters in another colour.
void fill_page(SimDisplay& display, std::uint8_t page) {
  for (std::uint8_t row = 0; row < display.rows(); ++row) {
    for (std::uint8_t column = 0; column < display.columns(); ++column) {
      display.cell(page, row, column) =
          SimCell{static_cast<std::uint8_t>('A' + (row + column) % 26), earlier_attribute};
    }
  }
}

std::vector<SimCell> row_cells(const SimDisplay& display, std::uint8_t page, int row) {
  const std::vector<SimCell>& cells = display.page_cells(page);
  const auto first = cells.begin() + static_cast<std::ptrdiff_t>(row * display.columns());
  return {first, first + display.columns()};
}

bool holds_control_code(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<std::uint8_t>(byte) < 0x20; });
}

trund::Single finite_single(std::uint32_t bits) {
  const trund::Single value = trund::Single::from_bits(bits);
  return value.is_infinite() || value.is_nan() ? trund::Single::from_bits(0x7F7F'FFFF) : value;
}

// 1 to 255 columns. Rows: 2 to 255 when the adapter reports them, else
// the 25 that the console then takes.
struct ScreenSize {
  std::uint8_t columns;
  bool rows_answered;
  std::uint8_t rows;
  static ScreenSize from(FuzzedDataProvider& input) {
    const auto columns = input.ConsumeIntegralInRange<std::uint8_t>(1, 255);
    const bool answered = input.ConsumeBool();
    return {columns, answered, answered ? input.ConsumeIntegralInRange<std::uint8_t>(2, 255) : std::uint8_t{25}};
  }
};

class ConsoleRun {
 public:
  explicit ConsoleRun(FuzzedDataProvider& input)
      : input_(input), screen_(ScreenSize::from(input)), display_(screen_.columns, screen_.rows) {
    display_.answers_rows_query = screen_.rows_answered;
    display_.mode = input_.ConsumeBool() ? 7 : 3;
    display_.active_page = input_.ConsumeIntegralInRange<std::uint8_t>(0, SimDisplay::page_count - 1);
    witness_page_ = static_cast<std::uint8_t>((display_.active_page + 1) % SimDisplay::page_count);
    fill_page(display_, display_.active_page);
    fill_page(display_, witness_page_);
    witness_cells_ = display_.page_cells(witness_page_);
    display_.place_cursor(display_.active_page, input_.ConsumeIntegralInRange<std::uint8_t>(0, display_.rows()),
                          input_.ConsumeIntegralInRange<std::uint8_t>(0, display_.columns()));
    redirected_ = input_.ConsumeIntegral<std::uint8_t>() % 4 == 0;
    if (redirected_) handles_.stdout_device = 0;  // a disk file
    console_.console_start();
    require(console_.state().screen_width == display_.columns() && console_.state().screen_rows == display_.rows(),
            "the console takes the screen's size");
  }

  void run() {
    for (int count = 0; count < 64 && input_.remaining_bytes() > 0; ++count) step();
    console_.console_end();
    require_written_only_with_text_attribute();
    require(display_.page_cells(witness_page_) == witness_cells_, "no other page is touched");
    if (redirected_) require_redirected_bytes();
  }

 private:
  std::uint8_t last_row() const { return static_cast<std::uint8_t>(display_.rows() - 1); }  // 0-based row R

  void step() {
    const auto operation = input_.ConsumeEnum<Operation>();
    const std::vector<SimCell> row_r_before = row_cells(display_, display_.active_page, last_row());
    const std::size_t calls_before = display_.calls.size();
    const trund::ScreenPosition before = console_.state().output_position;
    bool clears = false;
    std::string item;  // what a print without a line end puts on the screen
    switch (operation) {
      case Operation::print_text:
      case Operation::print_text_line: {
        const std::string text = input_.ConsumeRandomLengthString(400);
        clears = text.find('\x0C') != std::string::npos && !redirected_;
        const trund::Outcome<trund::Text> printed = trund::Text::of(text);
        require(static_cast<bool>(printed), "the text fits the text store");
        if (operation == Operation::print_text) {
          console_.print_text(*printed);
          item = text;
        } else {
          console_.print_text_line(*printed);
        }
        break;
      }
      case Operation::print_number:
      case Operation::print_number_line: {
        const trund::Single value = finite_single(input_.ConsumeIntegral<std::uint32_t>());
        if (operation == Operation::print_number) {
          require(static_cast<bool>(console_.print_number(value)), "a number is printed");
          const trund::Outcome<trund::Text> number = trund::number_text(value);
          require(static_cast<bool>(number), "a number has its text");
          item = std::string(number->bytes()) + " ";
        } else {
          require(static_cast<bool>(console_.print_number_line(value)), "a number is printed");
        }
        break;
      }
      case Operation::clear_screen:
        console_.clear_screen();
        clears = true;
        break;
      case Operation::run_command:
        console_.console_hand_over();
        // The command leaves the cursor anywhere on the screen.
        display_.place_cursor(display_.active_page, input_.ConsumeIntegralInRange<std::uint8_t>(0, last_row()),
                              input_.ConsumeIntegralInRange<std::uint8_t>(0, static_cast<std::uint8_t>(display_.columns() - 1)));
        console_.console_take_back();
        break;
      case Operation::dos_line_end:
        console_.dos_line_end_written();
        break;
    }
    require_position_on_grid();
    const std::vector<SimCell> row_r = row_cells(display_, display_.active_page, last_row());
    if (clears) {
      require(row_r == std::vector<SimCell>(display_.columns(), SimCell{}), "clearing blanks row R");
    } else {
      require(row_r == row_r_before, "row R is touched only by clearing");
    }
    const bool prints = operation != Operation::clear_screen && operation != Operation::run_command &&
                        operation != Operation::dos_line_end;
    if (redirected_ && prints) require(display_.calls.size() == calls_before, "redirected printing leaves the display");
    if (!redirected_ && !item.empty()) require_item_on_one_row(item, before);
  }

  // On the grid, or just past the last column (a full row). Printing to
  // the display keeps it in the text window; with output redirected a
  // command may leave it on row R, where nothing is printed.
  void require_position_on_grid() const {
    const trund::ScreenPosition position = console_.state().output_position;
    const int bottom = redirected_ ? display_.rows() : display_.rows() - 1;
    require(position.row >= 1 && position.row <= bottom, "the output position is in the text window");
    require(position.column >= 1 && position.column <= display_.columns() + 1,
            "the output position is on the row or just past it");
  }

  // An item of no control codes and at most W bytes never straddles two
  // rows: it stands just before the output position; it begins where the
  // position was when it fitted on the rest of that row, else at column 1.
  void require_item_on_one_row(const std::string& item, trund::ScreenPosition before) const {
    if (item.size() > display_.columns() || holds_control_code(item)) return;
    const trund::ScreenPosition after = console_.state().output_position;
    const auto length = static_cast<int>(item.size());
    const bool fitted_on_row = before.column - 1 + length <= display_.columns();
    require(after.column == (fitted_on_row ? before.column : 1) + length, "the item begins where the fit rule says");
    const std::vector<SimCell> row = row_cells(display_, display_.active_page, after.row - 1);
    for (int i = 0; i < length; ++i) {
      const SimCell& cell = row[static_cast<std::size_t>(after.column - 1 - length + i)];
      require(cell == SimCell{static_cast<std::uint8_t>(item[static_cast<std::size_t>(i)]), 0x07},
              "the item stands whole on one row");
    }
  }

  // Cells keep what the earlier program showed (scrolling moves them up)
  // or hold what the console wrote, always with 07h.
  void require_written_only_with_text_attribute() const {
    for (const SimCell& cell : display_.page_cells(display_.active_page)) {
      const bool earlier = cell.attribute == earlier_attribute && cell.character >= 'A' && cell.character <= 'Z';
      require(earlier || cell.attribute == 0x07, "the console writes with attribute 07h");
    }
  }

  void require_redirected_bytes() const {
    const std::string& out = handles_.stdout_bytes;
    require(out.find('\0') == std::string::npos, "no NUL reaches redirected output");
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\r') require(i + 1 < out.size() && out[i + 1] == '\n', "a carriage return comes with a line feed");
      if (out[i] == '\n') require(i > 0 && out[i - 1] == '\r', "a line feed comes after a carriage return");
    }
  }

  FuzzedDataProvider& input_;
  ScreenSize screen_;
  SimDisplay display_;
  trund::sim::SimKeyboard keyboard_;
  trund::sim::SimFiles handles_;
  trund::Console console_{display_, keyboard_, handles_};
  std::uint8_t witness_page_ = 0;  // a page the console must leave as it was
  std::vector<SimCell> witness_cells_;
  bool redirected_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  ConsoleRun run(input);
  run.run();
  return 0;
}
