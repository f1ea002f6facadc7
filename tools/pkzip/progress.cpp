#include "pkzip/progress.h"

#include "pkzip/interrupt_cleanup.h"

namespace trund::pkzip {

void Progress::begin(std::string_view label) {
  label_ = label;
  shown_percent_ = -1;
  line_open_ = false;
  advance(0, 0);
}

void Progress::advance(std::uint64_t done, std::uint64_t total) {
  if (!terminal_) return;
  const int percent = total == 0 ? 0 : static_cast<int>(done * 100 / total);
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  // Marked open before it is shown: a signal that comes once the text is
  // out must find the mark, or it would leave the line unended.
  line_open_ = true;
  progress_line_open(true);
  std::fprintf(out_, "\rAdding: %s ... %d%%", label_.c_str(), percent);
  std::fflush(out_);
}

void Progress::end(std::string_view outcome) {
  // "\x1b[K" clears what a longer progress text left behind.
  std::fprintf(out_, "%sAdding: %s ... %.*s%s\n", line_open_ ? "\r" : "", label_.c_str(),
               static_cast<int>(outcome.size()), outcome.data(), terminal_ ? "\x1b[K" : "");
  std::fflush(out_);
  line_open_ = false;
  progress_line_open(false);
}

std::string deflated_text(std::uint64_t size, std::uint64_t compressed) {
  const std::uint64_t saved = (size == 0 || compressed >= size) ? 0 : (size - compressed) * 100 / size;
  return "deflated " + std::to_string(saved) + "%";
}

}  // namespace trund::pkzip
