#include "pkzip/archive_check.h"

#include <zip.h>
#include <zlib.h>

#include <memory>

namespace trund::pkzip {
namespace {

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

constexpr std::size_t inflate_buffer_bytes = std::size_t{1} << 20;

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
  const zip_uint64_t last = expected.names.size() - 1;
  zip_stat_t status;
  if (zip_stat_index(archive.get(), last, 0, &status) != 0 || status.size != expected.new_size ||
      status.crc != expected.new_crc || status.comp_method != ZIP_CM_DEFLATE) {
    return "the new entry was written wrongly";
  }
  std::unique_ptr<zip_file_t, ZipFileClose> entry(zip_fopen_index(archive.get(), last, 0));
  if (!entry) return "the new entry cannot be read back";
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[inflate_buffer_bytes]);
  std::uint64_t total = 0;
  uLong crc = crc32(0, nullptr, 0);
  for (;;) {
    const zip_int64_t got = zip_fread(entry.get(), buffer.get(), inflate_buffer_bytes);
    if (got < 0) return "the new entry does not read back";
    if (got == 0) break;
    crc = crc32(crc, buffer.get(), static_cast<uInt>(got));
    total += static_cast<std::uint64_t>(got);
  }
  if (total != expected.new_size || crc != expected.new_crc) return "the new entry reads back differently";
  return std::nullopt;
}

}  // namespace trund::pkzip
