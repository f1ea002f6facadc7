// The runtime: start-up before the main sequence, the fatal report of a
// failure that no handler takes, and the end of the program.
#pragma once

#include <functional>

#include "services/command_runner.h"
#include "services/console.h"
#include "services/failure_state.h"
#include "services/file_input.h"
#include "services/platform/platform.h"
#include "services/services.h"
#include "services/system_settings.h"

namespace trund {

using MainSequence = std::function<Outcome<>(Services&)>;

// A failure met where no step can be abandoned and passed on (a check
// inside the C++ library, memory exhausted inside it): the fatal report of
// the running program follows at once, with the place of the step now
// running, and the program ends. Outside a run nothing can be reported and
// the program stops.
[[noreturn]] void fatal_stop(ErrorNumber number);

class Runtime {
 public:
  explicit Runtime(platform::Machine& machine);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Starts the program, runs the main sequence once and ends the program;
  // never returns.
  [[noreturn]] void run(const MainSequence& main_sequence);

  // The bytes of the frame that the main sequence and each handler need
  // on the stack: the deepest the program's code goes below the start-up
  // check, 1,042 bytes (the archive outcome's check of the archive, measured
  // on TRUND.EXE under DOSBox with tests/dos/measure_stack.py), and a margin
  // for what runs
  // on the program's stack beside its code: a DOS that keeps the caller's
  // registers there, the BIOS's and resident programs' interrupt handlers.
  static constexpr std::uint32_t frame_bytes = 1536;

 private:
  friend void fatal_stop(ErrorNumber number);

  Outcome<> start_up();
  void start_floating_point();
  Outcome<> grow_memory();
  Outcome<> check_stack();
  [[noreturn]] void end_program();
  [[noreturn]] void fatal_report(const Failure& failure);
  void write_report(const Failure& failure);
  [[noreturn]] void terminate();
  void return_prompt();
  // The fatal report goes out through DOS character output, byte by byte.
  void write(std::string_view bytes);
  void write_line_end();
  // Start-up messages go to standard output (handle 1).
  void write_to_standard_output(std::string_view bytes);

  platform::Machine& machine_;
  FailureState failures_;
  SystemSettings settings_;
  FileInput files_;
  Console console_;
  CommandRunner commands_;
  Services services_;
  // What start-up has changed, so the end puts back that and only that.
  bool console_started_ = false;
  bool ctrl_break_noted_ = false;
  bool vectors_taken_ = false;
};

}  // namespace trund
