// Failures: every service completes or raises a failure that carries an
// error number and the place (program step) that called the service. A
// raised failure travels back to the caller as the failure of the
// service's Outcome (services/outcome.h): each caller abandons its step at
// once and passes it on, until a failure region's handler or the runtime
// takes it.
#pragma once

#include <cstdint>
#include <string_view>

namespace trund {

using ErrorNumber = std::uint16_t;

// The program step whose service raised a failure, shown as SSSS:OOOO in
// the fatal report: a module number and a step number, fixed per step.
struct Place {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

enum class FailureClass {
  ordinary,  // 1 to 255: a handler can take it
  fatal,     // 9000h to 93FFh
  start_up,  // 9800h to 98FFh
  other,     // no class of its own; never taken by a handler
};

FailureClass failure_class(ErrorNumber number);

// The message of a number; "Unprintable error" when it has none.
std::string_view failure_message(ErrorNumber number);

// What abandons a step: a failure with its number and place, or the
// normal end asked for from inside a service (the end of a redirected
// standard input during a key poll), which no handler takes and which ends
// the program as when the main sequence returns.
class Failure {
 public:
  Failure(ErrorNumber number, Place place) : number_(number), place_(place) {}
  static Failure normal_end() {
    Failure end(0, Place{});
    end.normal_end_ = true;
    return end;
  }
  ErrorNumber number() const { return number_; }
  Place place() const { return place_; }
  bool is_normal_end() const { return normal_end_; }

 private:
  ErrorNumber number_;
  Place place_;
  bool normal_end_ = false;
};

// Marks the program step now running; fail records it as the place.
// ProgramStep sets it for the lifetime of a scope.
void mark_step(Place place);
Place current_step();

class ProgramStep {
 public:
  explicit ProgramStep(Place place) : previous_(current_step()) { mark_step(place); }
  ~ProgramStep() { mark_step(previous_); }
  ProgramStep(const ProgramStep&) = delete;
  ProgramStep& operator=(const ProgramStep&) = delete;

 private:
  Place previous_;
};

// The failure of the given number at the program step now running.
Failure fail(ErrorNumber number);

namespace error {
inline constexpr ErrorNumber illegal_function_call = 5;
inline constexpr ErrorNumber overflow = 6;
inline constexpr ErrorNumber out_of_memory = 7;
inline constexpr ErrorNumber type_mismatch = 13;
inline constexpr ErrorNumber out_of_string_space = 14;
inline constexpr ErrorNumber device_timeout = 24;
inline constexpr ErrorNumber device_fault = 25;
inline constexpr ErrorNumber out_of_paper = 27;
inline constexpr ErrorNumber bad_file_name_or_number = 52;
inline constexpr ErrorNumber file_not_found = 53;
inline constexpr ErrorNumber bad_file_mode = 54;
inline constexpr ErrorNumber file_already_open = 55;
inline constexpr ErrorNumber device_io_error = 57;
inline constexpr ErrorNumber input_past_end = 62;
inline constexpr ErrorNumber bad_record_number = 63;
inline constexpr ErrorNumber bad_file_name = 64;
inline constexpr ErrorNumber device_unavailable = 68;
inline constexpr ErrorNumber permission_denied = 70;
inline constexpr ErrorNumber disk_not_ready = 71;
inline constexpr ErrorNumber disk_media_error = 72;
inline constexpr ErrorNumber path_file_access_error = 75;
inline constexpr ErrorNumber path_not_found = 76;
inline constexpr ErrorNumber string_space_corrupt = 0x9000;
inline constexpr ErrorNumber out_of_stack_space = 0x9007;
inline constexpr ErrorNumber requires_dos_2_10 = 0x9800;
inline constexpr ErrorNumber start_up_out_of_memory = 0x9802;
inline constexpr ErrorNumber dos_memory_arena_error = 0x9803;
inline constexpr ErrorNumber far_heap_corrupt = 0x9804;
}  // namespace error

}  // namespace trund
