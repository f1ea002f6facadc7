#include "check/archive_step.h"

#include "check/steps.h"
#include "services/clock_text.h"

namespace trund::check {

namespace {

Text trimmed(const Text& piece) { return text_trim_left(text_trim_right(piece)); }

// Month, hour and minutes; the minutes come from a second reading of the
// clock, so a minute that passes in between shows in them.
Text build_archive_stamp(platform::Clock& clock) {
  ProgramStep step(steps::build_stamp);
  const Text month_piece = text_left(date_text(clock), 2);
  const Text hour_piece = text_left(time_text(clock), 2);
  const Text minute_piece = text_mid(time_text(clock), 4, 2);
  Text archive_stamp = trimmed(month_piece);
  archive_stamp = text_concat(archive_stamp, trimmed(hour_piece));
  archive_stamp = text_concat(archive_stamp, trimmed(minute_piece));
  return archive_stamp;
}

}  // namespace

void archive_step(Services& services, const Settings& settings) {
  const Text archive_stamp = build_archive_stamp(services.clock);

  Text archive_command;
  Text delete_command;
  {
    ProgramStep step(steps::build_commands);
    archive_command = text_concat(Text("pkzip -a "), settings.archive_dir);
    archive_command = text_concat(archive_command, archive_stamp);
    archive_command = text_concat(archive_command, Text(" "));
    archive_command = text_concat(archive_command, settings.target_file);
    delete_command = text_concat(Text("del "), settings.target_file);
  }
  {
    ProgramStep step(steps::echo_command);
    services.console.print_text_line(Text());
    services.console.print_text_line(archive_command);
  }
  std::uint8_t archiver_status = 0;
  {
    ProgramStep step(steps::run_archiver);
    archiver_status = services.commands.run_command(archive_command);
  }
  // Only an archiver that ended with status 0 has stored the file; else the
  // file stays for the next run.
  if (archiver_status != 0) return;
  ProgramStep step(steps::run_delete);
  services.commands.run_command(delete_command);
}

}  // namespace trund::check
