// zip_holds_entry on any bytes as an archive: it ends, reads only inside
// the archive, and its answer does not depend on the case of the name
// asked for; an entry long enough for more bytes is long enough for fewer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "invariant.h"
#include "services/zip_directory.h"

namespace {

using trund::fuzz::require;

class FuzzedArchive final : public trund::ArchiveBytes {
 public:
  explicit FuzzedArchive(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t length() const override { return bytes_.size(); }
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    require(offset <= bytes_.size() && bytes_.size() - offset >= buffer.size(), "reads stay inside the archive");
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(), buffer.begin());
    return true;
  }

 private:
  std::string_view bytes_;
};

bool holds(std::string_view bytes, std::string_view name, std::uint64_t least_size) {
  FuzzedArchive archive(bytes);
  return trund::zip_holds_entry(archive, name, least_size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = trund::fuzz::bytes_of(data, size);
  const bool held = holds(bytes, "CALLS.LOG", 5);
  require(holds(bytes, "calls.log", 5) == held, "the case of the name does not count");
  if (held) require(holds(bytes, "CALLS.LOG", 4), "an entry of 5 bytes or more holds 4");
  return 0;
}
