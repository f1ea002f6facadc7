// The end of the program: the normal end, the fatal report of a failure
// that no handler takes, the return prompt, and putting back what start-up
// changed.
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/ctrl_break.h"
#include "services/interrupt_vectors.h"
#include "services/runtime.h"

namespace trund {

namespace {

constexpr std::string_view module_name = "TRUND   ";  // the 8-byte module name field
constexpr int pause_rounds = 200;
constexpr int pause_steps = 1000;
constexpr Place closing_place{0x0000, 0x0020};

bool prompt_follows(ErrorNumber number) {
  const FailureClass kind = failure_class(number);
  return kind == FailureClass::ordinary || kind == FailureClass::fatal;
}

// Four upper-case hexadecimal digits.
std::string hex4(std::uint16_t value) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string text(4, '0');
  for (std::size_t i = text.size(); i-- > 0; value = static_cast<std::uint16_t>(value >> 4)) {
    text[i] = digits[value & 0xF];
  }
  return text;
}

}  // namespace

void Runtime::end_program() {
  failures_.set_last_number(0);
  terminate();
}

void Runtime::fatal_report(const Failure& failure) {
  failures_.set_last_number(failure.number());
  failures_.clear_error_active();
  write_report(failure);
  terminate();
}

void Runtime::write_report(const Failure& failure) {
  write_line_end();
  write(failure_message(failure.number()));
  if (prompt_follows(failure.number())) {
    write(" in ");
    write("line ");
    write("No line number in ");
    write("module ");
    write(module_name);
    write(" at address ");
    write(hex4(failure.place().segment) + ":" + hex4(failure.place().offset));
  }
  write_line_end();
}

void Runtime::terminate() {
  failures_.set_error_active();
  Outcome<> closed;
  {
    ProgramStep step(closing_place);
    closed = files_.close_all();
  }
  if (!closed) {
    failures_.set_last_number(closed.failure().number());
    write_report(closed.failure());
  }
  if (prompt_follows(failures_.last_number()) && !console_.stdout_redirected() &&
      !console_.stdin_redirected()) {
    return_prompt();
  }
  if (console_started_) console_.console_end();
  if (ctrl_break_noted_) ctrl_break::give_back(machine_.process, settings_);
  if (vectors_taken_) vectors::put_back(machine_.process, settings_);
  machine_.process.exit(0);
  // A realisation whose exit returns breaks the seam; nothing may run on.
  std::abort();
}

void Runtime::return_prompt() {
  write_line_end();
  write("Hit any key to return to system");
  // The pause before the keys typed so far are discarded.
  volatile int steps = 0;
  for (int round = 0; round < pause_rounds; ++round) {
    for (int step = 0; step < pause_steps; ++step) steps = steps + 1;
  }
  machine_.process.discard_keys_then_wait();
  write_line_end();
}

void Runtime::write(std::string_view bytes) {
  for (const char byte : bytes) machine_.process.write_character(static_cast<std::uint8_t>(byte));
}

void Runtime::write_line_end() {
  write("\r\n");
  if (console_started_) console_.dos_line_end_written();
}

}  // namespace trund
