/*
 * Fills the settings in the file's own order: a number, then two lines, and last a backslash for
 * the directory if it lacks one. The first failure ends the reading, so the settings may then be
 * only partly filled and the channel still open. Closing it is left to the caller either way.
 */
#include "check/configuration.h"

#include "check/steps.h"

namespace trund::check {

namespace {

// One line of the file into setting.
Outcome<> read_line_into(FileInput& files, Text& setting) {
  if (Outcome<> selected = files.select_input_channel(file_channel); !selected) return selected;
  Outcome<Text> line = files.input_line();
  if (!line) return line.failure();
  // setting changes only once a line was read; a failed read leaves its former value.
  setting = *std::move(line);
  return {};
}

}  // namespace

Outcome<> read_configuration(FileInput& files, Settings& settings) {
  {
    ProgramStep step(steps::open_configuration);
    const Outcome<Text> name = Text::of("trund.cfg");
    if (!name) return name.failure();
    if (Outcome<> opened = files.open_for_input(*name, file_channel); !opened) return opened;
  }
  {
    ProgramStep step(steps::read_size_limit);
    if (Outcome<> passed = files.pass_over_byte_order_mark(file_channel); !passed) return passed;
    if (Outcome<> selected = files.select_input_channel(file_channel); !selected) return selected;
    const Outcome<Single> size_limit = files.input_number();
    if (!size_limit) return size_limit.failure();
    settings.size_limit = *size_limit;
    files.end_input();
  }
  {
    ProgramStep step(steps::read_target_file);
    if (Outcome<> read = read_line_into(files, settings.target_file); !read) return read;
  }
  {
    ProgramStep step(steps::read_archive_dir);
    if (Outcome<> read = read_line_into(files, settings.archive_dir); !read) return read;
  }
  ProgramStep step(steps::complete_archive_dir);
  const Text& dir = settings.archive_dir;
  // The empty test comes first because an empty text has no last character. "C:\LOGS" becomes
  // "C:\LOGS\", and an empty line becomes "\".
  if (dir.empty() || dir[dir.length() - 1] != '\\') {
    const Outcome<Text> backslash = Text::of("\\");
    if (!backslash) return backslash.failure();
    Outcome<Text> completed = text_concat(dir, *backslash);
    if (!completed) return completed.failure();
    settings.archive_dir = *std::move(completed);
  }
  return {};
}

}  // namespace trund::check
