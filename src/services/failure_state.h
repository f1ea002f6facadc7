// The failure state of the runtime: the armed handler, error_active and the
// last failure.
#pragma once

#include <functional>
#include <utility>

#include "services/failure.h"
#include "services/outcome.h"

namespace trund {

enum class Region { none, configuration, target };

class FailureState {
 public:
  // Entering a region arms its handler, whose first step is handler_step,
  // and changes nothing else.
  void enter_region(Region region, Place handler_step) {
    armed_ = region;
    handler_step_ = handler_step;
  }
  Region armed() const { return armed_; }
  bool error_active() const { return error_active_; }
  void set_error_active() { error_active_ = true; }
  void clear_error_active() { error_active_ = false; }
  ErrorNumber last_number() const { return last_number_; }
  Place place() const { return place_; }
  void set_last_number(ErrorNumber number) { last_number_ = number; }

  // Records the failure; answers whether the armed handler takes it (an
  // ordinary failure, a handler armed, error_active clear), and if so sets
  // error_active and runs the entry check, whose failure no handler takes.
  Outcome<bool> handler_takes(const Failure& failure);

  // Runs as a handler is entered (the check that the stack holds its
  // frame), with the handler's first step as the place of a failure.
  void on_handler_entry(std::function<Outcome<>()> check) { handler_entry_ = std::move(check); }

 private:
  std::function<Outcome<>()> handler_entry_;
  Region armed_ = Region::none;
  Place handler_step_;
  bool error_active_ = false;
  ErrorNumber last_number_ = 0;
  Place place_;
};

}  // namespace trund
