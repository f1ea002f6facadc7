/*
 * Records a failure's number and place even when no handler then takes it.
 */
#include "services/failure_state.h"

namespace trund {

Outcome<bool> FailureState::handler_takes(const Failure& failure) {
  last_number_ = failure.number();
  place_ = failure.place();
  if (failure_class(failure.number()) != FailureClass::ordinary || armed_ == Region::none ||
      error_active_) {
    return false;
  }
  // Set before the entry check, so a failure of that check, passed here in turn, is refused.
  error_active_ = true;
  if (handler_entry_) {
    ProgramStep step(handler_step_);
    if (const Outcome<> entered = handler_entry_(); !entered) return entered.failure();
  }
  return true;
}

}  // namespace trund
