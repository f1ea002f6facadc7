/*
 * Ties one run together: start-up comes first, the main sequence runs only if start-up succeeded,
 * and a failure that is no normal end is reported before the program ends. The running pointer
 * lets fatal_stop reach the current runtime from code that has no reference to it.
 */
#include "services/runtime.h"

#include <cstdlib>

namespace trund {

namespace {

// The runtime whose program is running, for fatal_stop.
Runtime* running = nullptr;

}  // namespace

Runtime::Runtime(platform::Machine& machine)
    : machine_(machine),
      files_(machine.files, machine.process),
      console_(machine.display, machine.keyboard, machine.files),
      commands_(machine.process, machine.programs, console_, settings_),
      services_{failures_, files_, console_, commands_, machine.clock} {
  failures_.on_handler_entry([this] { return check_stack(); });
}

Runtime::~Runtime() {
  if (running == this) running = nullptr;
}

void Runtime::run(const MainSequence& main_sequence) {
  running = this;
  Outcome<> ran = start_up();
  if (ran) ran = main_sequence(services_);
  if (!ran && !ran.failure().is_normal_end()) fatal_report(ran.failure());
  end_program();
}

void fatal_stop(ErrorNumber number) {
  if (running == nullptr) std::abort();
  running->fatal_report(fail(number));
}

}  // namespace trund
