// A file's whole content replaced at once: written beside it, then renamed
// over it, so that a reader finds the old content or the new, never part.
#pragma once

#include <string>
#include <string_view>

namespace trund::stand_in {

// 0, or the error number of the step that failed (nothing is left behind).
int replace_file(const std::string& path, std::string_view text);

}  // namespace trund::stand_in
