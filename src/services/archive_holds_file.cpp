#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "services/file_input.h"
#include "services/full_file_name.h"
#include "services/name_bytes.h"
#include "services/zip_directory.h"

namespace trund {

namespace {

// The archive as the seam reads it, through one open handle.
class HandleBytes final : public ArchiveBytes {
 public:
  HandleBytes(platform::Files& files, platform::Handle handle, std::uint64_t length)
      : files_(files), handle_(handle), length_(length) {}

  std::uint64_t length() const override { return length_; }

  bool read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (offset > length_ || length_ - offset < buffer.size()) return false;
    if (!platform::succeeded(files_.seek(handle_, static_cast<std::int64_t>(offset), platform::SeekOrigin::start))) {
      return false;
    }
    // DOS may hand over fewer bytes than asked for in one read.
    std::size_t filled = 0;
    while (filled < buffer.size()) {
      const platform::Answer<std::size_t> got = files_.read(handle_, buffer.subspan(filled));
      if (!platform::succeeded(got) || std::get<std::size_t>(got) == 0) return false;
      filled += std::get<std::size_t>(got);
    }
    return true;
  }

 private:
  platform::Files& files_;
  platform::Handle handle_;
  std::uint64_t length_;
};

// What follows the last separator; a full name keeps the "/" it was given.
std::string_view last_component(std::string_view full_name) {
  return full_name.substr(full_name.find_last_of("\\/") + 1);
}

// The last component of the file's full name, held outside the text store
// (a full name's components are at most 8.3): after a child that kept
// memory, the store may hold no more than one full name at a time.
class EntryName {
 public:
  bool take(std::string_view component) {
    if (component.size() > bytes_.size()) return false;
    length_ = component.copy(bytes_.data(), bytes_.size());
    return true;
  }
  std::string_view view() const { return {bytes_.data(), length_}; }

 private:
  std::array<char, base_name_length + 1 + extension_length> bytes_{};
  std::size_t length_ = 0;
};

}  // namespace

bool FileInput::archive_holds_file(const Text& archive_name, const Text& file_name, std::uint64_t least_length) {
  EntryName entry_name;
  {
    const Outcome<Text> file_full_name = trund::full_file_name(files_, file_name);
    if (!file_full_name || !entry_name.take(last_component(file_full_name->bytes()))) return false;
  }
  const Outcome<Text> archive_full_name = trund::full_file_name(files_, archive_name);
  if (!archive_full_name) return false;
  const platform::Answer<platform::Handle> opened =
      files_.open(std::string(archive_full_name->bytes()), read_only_compatibility);
  if (!platform::succeeded(opened)) return false;
  const platform::Handle handle = std::get<platform::Handle>(opened);
  const platform::Answer<std::uint64_t> length = files_.seek(handle, 0, platform::SeekOrigin::end);
  bool held = false;
  if (platform::succeeded(length)) {
    HandleBytes archive(files_, handle, std::get<std::uint64_t>(length));
    held = zip_holds_entry(archive, entry_name.view(), least_length);
  }
  // A close that fails leaves nothing to undo: the archive was only read.
  files_.close(handle);
  return held;
}

}  // namespace trund
