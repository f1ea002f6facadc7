#include "check/archive_step.h"

#include <cstdint>
#include <optional>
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

// A missing archive counts as empty, and an empty one holds no file.
bool grew(const std::optional<std::uint64_t>& before, const std::optional<std::uint64_t>& after) {
  return after.has_value() && *after > before.value_or(0);
}

// The archive that the archive command names: the archiver adds ".ZIP" to
// a last component without an extension.
Outcome<Text> archive_file_name(Outcome<Text> archive_path) {
  if (!archive_path) return archive_path;
  const std::string_view path = archive_path->bytes();
  const std::size_t last_start = path.find_last_of("\\/:") + 1;  // 0 when there is no separator
  if (path.find('.', last_start) != std::string_view::npos) return archive_path;
  return joined(archive_path, ".ZIP");
}

}  // namespace

Outcome<> archive_step(Services& services, const Settings& settings, std::uint64_t measured_length) {
  const Outcome<Text> archive_stamp = build_archive_stamp(services.clock);
  if (!archive_stamp) return archive_stamp.failure();

  Outcome<Text> archive_command = Text();
  Outcome<Text> delete_command = Text();
  Outcome<Text> archive_name = Text();
  {
    ProgramStep step(steps::build_commands);
    archive_name = archive_file_name(text_concat(settings.archive_dir, *archive_stamp));
    if (!archive_name) return archive_name.failure();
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
  // The interpreter may end with status 0 whatever the archiver did (DOS's
  // COMMAND.COM does), and an archiver may add part of an entry and then
  // fail, so only an archive that also grew and whose directory holds the
  // file shows that it was stored; else the file stays for the next run.
  // The entry must hold every byte that del removes: the length measured
  // (writers may append before the archiver reads, so it may hold more),
  // or, where del keeps what was not archived, whatever the archiver took.
  const std::uint64_t least_length = services.commands.delete_keeps_what_was_not_archived() ? 0 : measured_length;
  bool archived = false;
  {
    ProgramStep step(steps::run_archiver);
    const Outcome<std::optional<std::uint64_t>> length_before = services.files.length_if_present(*archive_name);
    if (!length_before) return length_before.failure();
    const Outcome<std::uint8_t> status = services.commands.run_command(*archive_command);
    if (!status) return status.failure();
    if (*status == 0) {
      const Outcome<std::optional<std::uint64_t>> length_after = services.files.length_if_present(*archive_name);
      if (!length_after) return length_after.failure();
      archived = grew(*length_before, *length_after) &&
                 services.files.archive_holds_file(*archive_name, settings.target_file, least_length);
    }
  }
  if (!archived) return {};
  ProgramStep step(steps::run_delete);
  const Outcome<std::uint8_t> deleted = services.commands.run_command(*delete_command);
  if (!deleted) return deleted.failure();
  return {};
}

}  // namespace trund::check
