#include "check/main_sequence.h"

#include "check/archive_step.h"
#include "check/configuration.h"
#include "check/settings.h"
#include "check/steps.h"

namespace trund::check {

namespace {

// Ends both failure outcomes; returns once a key was taken.
void key_wait(Services& services) {
  ProgramStep step(steps::key_wait);
  services.console.print_text_line(Text());
  services.console.print_text(Text("Press any key to continue... "));
  while (services.console.poll_key().empty()) {
  }
  ProgramStep closing(steps::key_wait_close);
  services.files.close_all();
}

void configuration_failure(Services& services) {
  ProgramStep step(steps::configuration_handler);
  services.console.clear_screen();
  {
    ProgramStep closing(steps::configuration_handler_close);
    services.files.close_all();
  }
  services.console.print_text_line(Text());
  services.console.print_text_line(Text("Error, invalid configuration file or file not found!"));
  key_wait(services);
}

void target_failure(Services& services, const Settings& settings) {
  ProgramStep step(steps::target_handler);
  services.console.clear_screen();
  {
    ProgramStep closing(steps::target_handler_close);
    services.files.close_all();
  }
  services.console.print_text_line(Text());
  services.console.print_text(Text("Error, "));
  services.console.print_text(settings.target_file);
  services.console.print_text_line(Text(" not found!"));
  key_wait(services);
}

Single measure(FileInput& files, const Settings& settings) {
  {
    ProgramStep step(steps::open_target);
    files.open_for_input(settings.target_file, file_channel);
  }
  Single file_size;
  {
    ProgramStep step(steps::measure_target);
    // The nearest Single, ties to even.
    file_size = Single::nearest(files.file_length(file_channel));
  }
  ProgramStep step(steps::close_target);
  files.close_all();
  return file_size;
}

void report(Console& console, Single file_size, Single size_limit) {
  ProgramStep step(steps::report);
  console.clear_screen();
  console.print_text_line(Text());
  console.print_text(Text("Check "));
  console.print_number(file_size);
  console.print_text(Text(" against "));
  console.print_number_line(size_limit);
}

// Runs body inside a failure region. Answers true when the region's
// handler takes a failure; the handler then runs outside the region, so a
// failure inside it reaches the runtime's fatal report, never a handler.
template <typename Body>
bool failed_in_region(FailureState& failures, Region region, Place handler_step, Body&& body) {
  failures.enter_region(region, handler_step);
  try {
    body();
  } catch (const Failure& failure) {
    if (!failures.handler_takes(failure)) throw;
    return true;
  }
  return false;
}

}  // namespace

void main_sequence(Services& services) {
  Settings settings;

  if (failed_in_region(services.failures, Region::configuration, steps::configuration_handler, [&] {
        read_configuration(services.files, settings);
        ProgramStep step(steps::close_configuration);
        services.files.close_all();
      })) {
    configuration_failure(services);
    return;
  }

  if (failed_in_region(services.failures, Region::target, steps::target_handler, [&] {
        const Single file_size = measure(services.files, settings);
        if (file_size > settings.size_limit) {
          archive_step(services, settings);
        } else {
          report(services.console, file_size, settings.size_limit);
        }
        ProgramStep step(steps::final_close);
        services.files.close_all();
      })) {
    target_failure(services, settings);
  }
}

}  // namespace trund::check
