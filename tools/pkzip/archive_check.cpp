/*
 * Opens the written archive anew with libzip and compares it with what the caller expects: the
 * entry count, the names, the last entry's recorded size, CRC-32 and method, and at the end its
 * stored bytes. The first mismatch ends the check and its words are returned.
 */
#include "pkzip/archive_check.h"

#include <zip.h>

#include <memory>

#include "pkzip/stream_check.h"

namespace trund::pkzip {
namespace {

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

std::optional<std::string> check_archive(const std::string& path, const ExpectedArchive& expected) {
  int open_error = 0;
  std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &open_error));
  if (!archive) return "the written archive cannot be read back";
  if (static_cast<std::size_t>(zip_get_num_entries(archive.get(), 0)) != expected.names.size()) {
    return "the written archive has the wrong number of entries";
  }
  for (std::size_t i = 0; i < expected.names.size(); ++i) {
    const char* name = zip_get_name(archive.get(), i, ZIP_FL_ENC_RAW);
    if (name == nullptr || expected.names[i] != name) return "the written archive lost an entry name";
  }
  // The list must hold at least the new entry: 3 names give index 2, but an empty list would wrap
  // round.
  const zip_uint64_t last = expected.names.size() - 1;
  zip_stat_t status;
  if (zip_stat_index(archive.get(), last, 0, &status) != 0 || status.size != expected.new_size ||
      status.crc != expected.new_crc || status.comp_method != ZIP_CM_DEFLATE) {
    return "the new entry was written wrongly";
  }
  // The stored bytes themselves, checked against the file.
  std::unique_ptr<zip_file_t, ZipFileClose> entry(zip_fopen_index(archive.get(), last, ZIP_FL_COMPRESSED));
  if (!entry) return "the new entry cannot be read back";
  // ZIP_FL_COMPRESSED makes zip_fread hand out the raw deflate bytes, not inflated ones; its -1 on
  // an error is passed on unchanged.
  const StreamReader read = [&](std::span<std::uint8_t> buffer) -> long {
    return static_cast<long>(zip_fread(entry.get(), buffer.data(), buffer.size()));
  };
  return check_stream(read, expected.new_layout);
}

}  // namespace trund::pkzip
