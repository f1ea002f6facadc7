#include "check/archive_step.h"

#include <string_view>

#include "check/steps.h"
#include "services/clock_text.h"

namespace trund::check {

namespace {

// Each helper lets go of the texts it made on the way as it returns, as a
// temporary value of one statement would.

Outcome<Text> trimmed(const Outcome<Text>& piece) {
  if (!piece) return piece.failure();
  const Outcome<Text> right_trimmed = text_trim_right(*piece);
  if (!right_trimmed) return right_trimmed.failure();
  return text_trim_left(*right_trimmed);
}

// A piece cut from a fresh reading of the clock.
template <typename Cut>
Outcome<Text> piece_of(const Outcome<Text>& reading, Cut cut) {
  if (!reading) return reading.failure();
  return cut(*reading);
}

// text with more joined to its end; more is failed when making it failed.
Outcome<Text> joined(const Outcome<Text>& text, const Outcome<Text>& more) {
  if (!text) return text.failure();
  if (!more) return more.failure();
  return text_concat(*text, *more);
}

Outcome<Text> joined(const Outcome<Text>& text, const Text& more) {
  if (!text) return text.failure();
  return text_concat(*text, more);
}

Outcome<Text> joined(const Outcome<Text>& text, std::string_view literal) { return joined(text, Text::of(literal)); }

// Month, hour and minutes; the minutes come from a second reading of the
// clock, so a minute that passes in between shows in them.
Outcome<Text> build_archive_stamp(platform::Clock& clock) {
  ProgramStep step(steps::build_stamp);
  const Outcome<Text> month_piece = piece_of(date_text(clock), [](const Text& date) { return text_left(date, 2); });
  if (!month_piece) return month_piece.failure();
  const Outcome<Text> hour_piece = piece_of(time_text(clock), [](const Text& time) { return text_left(time, 2); });
  if (!hour_piece) return hour_piece.failure();
  const Outcome<Text> minute_piece = piece_of(time_text(clock), [](const Text& time) { return text_mid(time, 4, 2); });
  if (!minute_piece) return minute_piece.failure();
  Outcome<Text> archive_stamp = trimmed(month_piece);
  archive_stamp = joined(archive_stamp, trimmed(hour_piece));
  return joined(archive_stamp, trimmed(minute_piece));
}

}  // namespace

Outcome<> archive_step(Services& services, const Settings& settings) {
  const Outcome<Text> archive_stamp = build_archive_stamp(services.clock);
  if (!archive_stamp) return archive_stamp.failure();

  Outcome<Text> archive_command = Text();
  Outcome<Text> delete_command = Text();
  {
    ProgramStep step(steps::build_commands);
    archive_command = joined(Text::of("pkzip -a "), settings.archive_dir);
    archive_command = joined(archive_command, archive_stamp);
    archive_command = joined(archive_command, " ");
    archive_command = joined(archive_command, settings.target_file);
    if (!archive_command) return archive_command.failure();
    delete_command = joined(Text::of("del "), settings.target_file);
    if (!delete_command) return delete_command.failure();
  }
  {
    ProgramStep step(steps::echo_command);
    services.console.print_text_line(Text());
    services.console.print_text_line(*archive_command);
  }
  std::uint8_t archiver_status = 0;
  {
    ProgramStep step(steps::run_archiver);
    const Outcome<std::uint8_t> status = services.commands.run_command(*archive_command);
    if (!status) return status.failure();
    archiver_status = *status;
  }
  // Only an archiver that ended with status 0 has stored the file; else the
  // file stays for the next run.
  if (archiver_status != 0) return {};
  ProgramStep step(steps::run_delete);
  const Outcome<std::uint8_t> deleted = services.commands.run_command(*delete_command);
  if (!deleted) return deleted.failure();
  return {};
}

}  // namespace trund::check
