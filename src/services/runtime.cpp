#include "services/runtime.h"

namespace trund {

Runtime::Runtime(platform::Machine& machine)
    : machine_(machine),
      files_(machine.files, machine.process),
      console_(machine.display, machine.keyboard, machine.files),
      commands_(machine.process, machine.programs, console_, settings_),
      services_{failures_, files_, console_, commands_, machine.clock} {
  failures_.on_handler_entry([this] { check_stack(); });
}

void Runtime::run(const MainSequence& main_sequence) {
  try {
    start_up();
    main_sequence(services_);
  } catch (const Failure& failure) {
    failures_.set_last_number(failure.number());
    fatal_report(failure);
  } catch (const NormalEnd&) {
  }
  end_program();
}

}  // namespace trund
