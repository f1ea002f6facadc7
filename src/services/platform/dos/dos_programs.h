// Running a child program: INT 21h function 29h (file name into a file
// control block), 4B00h (load and execute) and 4Dh (the child's exit
// status).
#pragma once

#include "services/platform/platform.h"

namespace trund::dos {

class DosPrograms final : public platform::Programs {
 public:
  platform::ParsedFileName parse_file_name(std::string_view text, std::uint8_t mode) override;
  platform::Answer<platform::ChildEnd> execute(const platform::ExecRequest& request) override;
};

}  // namespace trund::dos
