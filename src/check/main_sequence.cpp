/*
 * Reads the settings, measures the watched file, then either archives it or reports its size
 * against the limit. This runs as two failure regions, one after the other, and both work on the
 * same settings: the first fills them, the second and its handler read them. Steps hand failures
 * up as return values, and run_in_region sorts them into those a handler takes and those that go
 * on to the caller. A handler that succeeds ends the sequence as a success.
 */
#include "check/main_sequence.h"

#include "check/archive_step.h"
#include "check/configuration.h"
#include "check/settings.h"
#include "check/steps.h"

#include <cstdint>
#include <string_view>

namespace trund::check {

namespace {

// The literal printed as a text of its own.
Outcome<> print(Console& console, std::string_view literal) {
  const Outcome<Text> text = Text::of(literal);
  if (!text) return text.failure();
  console.print_text(*text);
  return {};
}

Outcome<> print_line(Console& console, std::string_view literal) {
  const Outcome<Text> text = Text::of(literal);
  if (!text) return text.failure();
  console.print_text_line(*text);
  return {};
}

// Ends both failure outcomes; returns once a key was taken.
Outcome<> key_wait(Services& services) {
  ProgramStep step(steps::key_wait);
  services.console.print_text_line(Text());
  if (Outcome<> printed = print(services.console, "Press any key to continue... "); !printed) return printed;
  // An empty text means that no key has come yet, so the loop polls again until there is one or
  // the poll fails.
  for (;;) {
    const Outcome<Text> key = services.console.poll_key();
    if (!key) return key.failure();
    if (!key->empty()) break;
  }
  ProgramStep closing(steps::key_wait_close);
  return services.files.close_all();
}

Outcome<> configuration_failure(Services& services) {
  ProgramStep step(steps::configuration_handler);
  services.console.clear_screen();
  {
    ProgramStep closing(steps::configuration_handler_close);
    // A failure inside the region skips the region's own close_all, so the configuration file may
    // still be open here.
    if (Outcome<> closed = services.files.close_all(); !closed) return closed;
  }
  services.console.print_text_line(Text());
  if (Outcome<> printed = print_line(services.console, "Error, invalid configuration file or file not found!");
      !printed) {
    return printed;
  }
  return key_wait(services);
}

Outcome<> target_failure(Services& services, const Settings& settings) {
  ProgramStep step(steps::target_handler);
  services.console.clear_screen();
  {
    ProgramStep closing(steps::target_handler_close);
    // measure may have failed between opening the watched file and closing it, so the channel is
    // freed before the wait for a key.
    if (Outcome<> closed = services.files.close_all(); !closed) return closed;
  }
  services.console.print_text_line(Text());
  if (Outcome<> printed = print(services.console, "Error, "); !printed) return printed;
  services.console.print_text(settings.target_file);
  if (Outcome<> printed = print_line(services.console, " not found!"); !printed) return printed;
  return key_wait(services);
}

// The watched file's length, and the Single it compares as.
struct Measured {
  // Kept exact beside the Single, which has only 24 significant bits: a length of 16777217 gives
  // the Single 16777216, but archive_step needs the true count of bytes.
  std::uint64_t length;
  Single file_size;
};

// Closes the file again before returning, so that it is not held open while archive_step runs the
// archiver and the delete command on it.
Outcome<Measured> measure(FileInput& files, const Settings& settings) {
  {
    ProgramStep step(steps::open_target);
    if (Outcome<> opened = files.open_for_input(settings.target_file, file_channel); !opened) {
      return opened.failure();
    }
  }
  Measured measured{};
  {
    ProgramStep step(steps::measure_target);
    const Outcome<std::uint64_t> length = files.file_length(file_channel);
    if (!length) return length.failure();
    measured.length = *length;
    // The nearest Single, ties to even.
    measured.file_size = Single::nearest(*length);
  }
  ProgramStep step(steps::close_target);
  if (Outcome<> closed = files.close_all(); !closed) return closed.failure();
  return measured;
}

Outcome<> report(Console& console, Single file_size, Single size_limit) {
  ProgramStep step(steps::report);
  console.clear_screen();
  console.print_text_line(Text());
  if (Outcome<> printed = print(console, "Check "); !printed) return printed;
  if (Outcome<> printed = console.print_number(file_size); !printed) return printed;
  if (Outcome<> printed = print(console, " against "); !printed) return printed;
  return console.print_number_line(size_limit);
}

// How a region ended when nothing is left for the caller to pass on; a failure that no handler
// took travels as the Outcome's failure instead.
enum class RegionEnd { completed, handler_taken };

// Runs body inside a failure region. Answers handler_taken when the
// region's handler takes a failure; the handler then runs outside the
// region, so a failure inside it reaches the runtime's fatal report, never
// a handler. A failure the handler does not take, and the normal end, go
// on to the caller.
template <typename Body>
Outcome<RegionEnd> run_in_region(FailureState& failures, Region region, Place handler_step, Body&& body) {
  // Entered before the body runs, so that a failure in its very first step already belongs to this
  // region.
  failures.enter_region(region, handler_step);
  const Outcome<> ran = body();
  if (ran) return RegionEnd::completed;
  // A normal end comes up the same way as a failure, so it is let through before handler_takes is
  // asked; otherwise ending the program could be treated as an error.
  if (ran.failure().is_normal_end()) return ran.failure();
  const Outcome<bool> taken = failures.handler_takes(ran.failure());
  // Asking can itself fail, and that failure then replaces the body's; a plain false passes the
  // body's own failure on.
  if (!taken) return taken.failure();
  if (!*taken) return ran.failure();
  return RegionEnd::handler_taken;
}

}  // namespace

Outcome<> main_sequence(Services& services) {
  Settings settings;

  const Outcome<RegionEnd> configuration =
      run_in_region(services.failures, Region::configuration, steps::configuration_handler, [&]() -> Outcome<> {
        if (Outcome<> read = read_configuration(services.files, settings); !read) return read;
        ProgramStep step(steps::close_configuration);
        // Closing is still part of the region, so a failure here is offered to the configuration
        // handler too.
        return services.files.close_all();
      });
  if (!configuration) return configuration.failure();
  // Returns whatever the handler gives, so settings that were only partly read never reach the
  // second region.
  if (*configuration == RegionEnd::handler_taken) return configuration_failure(services);

  const Outcome<RegionEnd> target =
      run_in_region(services.failures, Region::target, steps::target_handler, [&]() -> Outcome<> {
        const Outcome<Measured> measured = measure(services.files, settings);
        if (!measured) return measured.failure();
        // Only a size above the limit archives: with a limit of 1000, a file of 1000 bytes is
        // reported and one of 1001 is archived. Both sides are Singles, so a file of 16777217
        // bytes counts as equal to a limit of 16777216 and is reported.
        const Outcome<> outcome = measured->file_size > settings.size_limit
                                      ? archive_step(services, settings, measured->length)
                                      : report(services.console, measured->file_size, settings.size_limit);
        if (!outcome) return outcome;
        ProgramStep step(steps::final_close);
        return services.files.close_all();
      });
  if (!target) return target.failure();
  if (*target == RegionEnd::handler_taken) return target_failure(services, settings);
  return {};
}

}  // namespace trund::check
