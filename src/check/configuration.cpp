#include "check/configuration.h"

#include "check/steps.h"

namespace trund::check {

void read_configuration(FileInput& files, Settings& settings) {
  {
    ProgramStep step(steps::open_configuration);
    files.open_for_input(Text("trund.cfg"), file_channel);
  }
  {
    ProgramStep step(steps::read_size_limit);
    files.pass_over_byte_order_mark(file_channel);
    files.select_input_channel(file_channel);
    settings.size_limit = files.input_number();
    files.end_input();
  }
  {
    ProgramStep step(steps::read_target_file);
    files.select_input_channel(file_channel);
    settings.target_file = files.input_line();
  }
  {
    ProgramStep step(steps::read_archive_dir);
    files.select_input_channel(file_channel);
    settings.archive_dir = files.input_line();
  }
  ProgramStep step(steps::complete_archive_dir);
  const Text& dir = settings.archive_dir;
  if (dir.empty() || dir[dir.length() - 1] != '\\') {
    settings.archive_dir = text_concat(dir, Text("\\"));
  }
}

}  // namespace trund::check
