// PKZIP: the test double of the archiver that trund runs through the
// command interpreter ("pkzip -a ARCHIVE FILE"). It writes what it saw into
// \PKZIP.LOG on the current drive: its command tail, its two file control
// blocks, the vectors 0, 4, 23h, 24h and 1Ch, the Ctrl-Break setting and
// the memory it was given. It then stores FILE in a new ZIP archive
// ARCHIVE.ZIP and ends. The words of the environment entry PKZIPDBL choose
// what else it does:
//   LEVEL=n   ends with error level n (else 0; 1 when FILE was not stored)
//   NOWRITE   writes no archive, as an archiver that failed before it began
//   PARTIAL   writes the entry's header and half its data, then stops, as
//             an archiver that fails while it adds
//   PRINT     writes two lines to standard output
//   RESIDENT  hooks INT 1Ch and stays resident
//   HOLD=n    stays resident holding n paragraphs beyond its code
//   CUT=n     makes the memory block of the program that started the
//             interpreter (its PSP's parent's parent) n paragraphs shorter
//   FREE      frees that block
//   TAIL      after FREE or CUT, takes the largest free block with
//             function 48h (the freed block, or the cut-off tail) and stays
//             resident, so that what it took stays its own
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "machine_report.h"
#include "services/platform/dos/dos_calls.h"
#include "tool_support.h"

extern "C" {
void pkzip_double_tick();
[[gnu::regparm(0)]] void pkzip_double_chain(std::uint32_t previous);
}

namespace {

using trund::dos::Registers;
using trund::dos::with_ah;

struct Choices {
  std::uint8_t level = 0;
  bool level_chosen = false;
  bool no_write = false;
  bool partial = false;
  bool print = false;
  bool resident = false;
  std::uint16_t hold = 0;
  bool cut = false;
  std::uint16_t cut_by = 0;
  bool free = false;
  bool tail = false;
};

std::uint32_t number_after(std::string_view word, std::string_view prefix) {
  std::uint32_t value = 0;
  for (const char c : word.substr(prefix.size())) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// The words of a text, split at blanks.
template <typename Visit>
void for_each_word(std::string_view text, Visit visit) {
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ') ++end;
    if (end > at) visit(text.substr(at, end - at));
    at = end;
  }
}

Choices choices() {
  Choices chosen;
  for_each_word(tool::environment_value("PKZIPDBL"), [&](std::string_view word) {
    if (word.starts_with("LEVEL=")) {
      chosen.level = static_cast<std::uint8_t>(number_after(word, "LEVEL="));
      chosen.level_chosen = true;
    }
    if (word == "NOWRITE") chosen.no_write = true;
    if (word == "PARTIAL") chosen.partial = true;
    if (word == "PRINT") chosen.print = true;
    if (word == "RESIDENT") chosen.resident = true;
    if (word.starts_with("HOLD=")) chosen.hold = static_cast<std::uint16_t>(number_after(word, "HOLD="));
    if (word.starts_with("CUT=")) {
      chosen.cut = true;
      chosen.cut_by = static_cast<std::uint16_t>(number_after(word, "CUT="));
    }
    if (word == "FREE") chosen.free = true;
    if (word == "TAIL") chosen.tail = true;
  });
  return chosen;
}

// The tail as it stands in the PSP: the length byte and the bytes up to
// the carriage return, which must follow them.
std::string raw_tail() {
  const std::uint8_t length = trund::dos::far_byte(dos_psp_segment, 0x80);
  std::string tail;
  for (std::uint16_t i = 0; i < length; ++i) {
    tail.push_back(static_cast<char>(trund::dos::far_byte(dos_psp_segment, static_cast<std::uint16_t>(0x81 + i))));
  }
  const bool ends_right = trund::dos::far_byte(dos_psp_segment, static_cast<std::uint16_t>(0x81 + length)) == 0x0D;
  return "tail " + tool::decimal(length) + " [" + tail + "]" + (ends_right ? " CR" : " no CR");
}

// Drive byte, then name and extension, of the block at `offset` of the PSP.
std::string file_control_block(std::uint16_t offset) {
  std::string text = tool::hex(trund::dos::far_byte(dos_psp_segment, offset), 2) + " [";
  for (std::uint16_t i = 1; i <= 11; ++i) {
    text.push_back(static_cast<char>(trund::dos::far_byte(dos_psp_segment, static_cast<std::uint16_t>(offset + i))));
  }
  return text + "]";
}

class File {
 public:
  explicit File(std::string name) : name_(std::move(name)) {}
  bool open(std::uint8_t function) {
    Registers r;
    r.eax = with_ah(function);
    r.edx = reinterpret_cast<std::uintptr_t>(name_.c_str());
    if (dos_int21(&r) != 0 || r.carry()) return false;
    handle_ = r.ax();
    return true;
  }
  // Function 3Fh or 40h; the bytes moved, or -1.
  std::int32_t transfer(std::uint8_t function, char* buffer, std::uint16_t count) {
    Registers r;
    r.eax = with_ah(function);
    r.ebx = handle_;
    r.ecx = count;
    r.edx = reinterpret_cast<std::uintptr_t>(buffer);
    if (dos_int21(&r) != 0 || r.carry()) return -1;
    return r.ax();
  }
  ~File() {
    if (handle_ == 0) return;
    Registers r;
    r.eax = with_ah(0x3E);
    r.ebx = handle_;
    dos_int21(&r);
  }

 private:
  std::string name_;
  std::uint16_t handle_ = 0;
};

constexpr std::uint8_t open_for_reading = 0x3D;
constexpr std::uint8_t create = 0x3C;
constexpr std::uint8_t read = 0x3F;
constexpr std::uint8_t write = 0x40;

// The bytes of a number, lowest first, as ZIP writes them; zeros past
// its four bytes.
void put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(i < 4 ? static_cast<char>((value >> (8 * i)) & 0xFF) : '\0');
}

// ZIP's CRC-32, bit by bit: the files here are small.
std::uint32_t crc_update(std::uint32_t crc, const char* bytes, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    crc ^= static_cast<std::uint8_t>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

bool write_all(File& target, std::string& bytes) {
  return target.transfer(write, bytes.data(), static_cast<std::uint16_t>(bytes.size())) ==
         static_cast<std::int32_t>(bytes.size());
}

// Stores the file, uncompressed, in a new ZIP archive, under its name
// without the path in upper case, as a DOS PKZIP does. As an archiver
// that writes while it reads, it gives the CRC and the sizes in a data
// descriptor after the data. With partial it stops after half the data.
bool store(const std::string& from, const std::string& to, bool partial) {
  File source(from);
  File target(to);
  if (!source.open(open_for_reading) || !target.open(create)) return false;
  std::string name = from.substr(from.find_last_of("\\:") + 1);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::string header;
  put(header, 0x04034B50, 4);
  put(header, 20, 2);
  put(header, 0x0008, 2);  // sizes in the data descriptor
  put(header, 0, 2);       // stored
  put(header, 0, 16);      // time, date, CRC and sizes
  put(header, static_cast<std::uint32_t>(name.size()), 2);
  put(header, 0, 2);
  header += name;
  if (!write_all(target, header)) return false;
  static char buffer[1024];
  std::uint32_t crc = 0xFFFFFFFF;
  std::uint32_t size = 0;
  for (;;) {
    const std::int32_t got = source.transfer(read, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) break;
    const std::int32_t kept = partial ? got / 2 : got;
    if (target.transfer(write, buffer, static_cast<std::uint16_t>(kept)) != kept) return false;
    if (partial) return false;
    crc = crc_update(crc, buffer, got);
    size += static_cast<std::uint32_t>(got);
  }
  crc ^= 0xFFFFFFFF;
  std::string end;
  put(end, 0x08074B50, 4);
  put(end, crc, 4);
  put(end, size, 4);
  put(end, size, 4);
  const std::uint32_t directory_offset = static_cast<std::uint32_t>(header.size()) + size + 16;
  put(end, 0x02014B50, 4);
  put(end, 20, 2);
  put(end, 20, 2);
  put(end, 0x0008, 2);
  put(end, 0, 2);
  put(end, 0, 4);
  put(end, crc, 4);
  put(end, size, 4);
  put(end, size, 4);
  put(end, static_cast<std::uint32_t>(name.size()), 2);
  put(end, 0, 12);  // extra and comment lengths, disk, attributes
  put(end, 0, 4);   // the local header's place
  end += name;
  const std::uint32_t directory_size = static_cast<std::uint32_t>(end.size()) - 16;
  put(end, 0x06054B50, 4);
  put(end, 0, 4);
  put(end, 1, 2);
  put(end, 1, 2);
  put(end, directory_size, 4);
  put(end, directory_offset, 4);
  put(end, 0, 2);
  return write_all(target, end);
}

// ARCHIVE.ZIP, as the real archiver names an archive without extension.
std::string archive_name(std::string_view archive) {
  const std::size_t last = archive.find_last_of("\\:");
  const std::string_view base = last == std::string_view::npos ? archive : archive.substr(last + 1);
  return std::string(archive) + (base.find('.') == std::string_view::npos ? ".ZIP" : "");
}

void write_report() {
  std::string report = raw_tail() + "\r\n";
  report += "fcb1 " + file_control_block(0x5C) + "\r\n";
  report += "fcb2 " + file_control_block(0x6C) + "\r\n";
  for (const std::uint8_t number : {std::uint8_t{0x00}, std::uint8_t{0x04}, std::uint8_t{0x23}, std::uint8_t{0x24}, std::uint8_t{0x1C}}) report += tool::vector_line(number) + "\r\n";
  report += tool::break_line() + "\r\n";
  report += tool::memory_line() + "\r\n";
  tool::write_file("\\PKZIP.LOG", reinterpret_cast<const std::uint8_t*>(report.data()),
                   static_cast<std::uint16_t>(report.size()));
}

// The PSP of the program that started the interpreter: the parent of this
// program's parent (offset 16h of a PSP).
std::uint16_t grandparent() {
  const std::uint16_t parent = trund::dos::far_word(dos_psp_segment, 0x16);
  return trund::dos::far_word(parent, 0x16);
}

// Function 4Ah (resize) or 49h (free) on the block at the segment; the
// DOS error code, 0 when done.
std::uint16_t change_block(std::uint8_t function, std::uint16_t segment, std::uint16_t paragraphs) {
  Registers r;
  r.eax = with_ah(function);
  r.ebx = paragraphs;
  asm volatile("pushw %%es\n\tmovw %w[block], %%es\n\tint $0x21\n\tpopw %%es\n\tsbbl %%ecx, %%ecx"
               : "+a"(r.eax), "+b"(r.ebx), "=c"(r.ecx)
               : [block] "r"(segment)
               : "cc", "memory");
  return r.ecx == 0 ? 0 : r.ax();
}

// Function 48h for the largest free block: DOS refuses 65,535 paragraphs
// and answers the largest it has, which is then asked for. The error code
// of the second request, 0 when the block was given.
std::uint16_t take_largest_free_block() {
  Registers r;
  r.eax = with_ah(0x48);
  r.ebx = 0xFFFF;
  dos_int21(&r);
  r.eax = with_ah(0x48);
  dos_int21(&r);
  return r.carry() ? r.ax() : 0;
}

[[noreturn]] void stay_resident(const Choices& chosen, std::uint8_t level) {
  if (chosen.resident) {
    pkzip_double_chain(dos_get_vector(0x1C));
    tool::hook_vector(0x1C, pkzip_double_tick);
  }
  tool::stay_resident(chosen.hold, level);
}

}  // namespace

extern "C" int dos_main() {
  const Choices chosen = choices();
  write_report();
  if (chosen.cut || chosen.free) {
    const std::uint16_t size = trund::dos::far_word(static_cast<std::uint16_t>(grandparent() - 1), 3);
    const std::uint16_t answer = chosen.free ? change_block(0x49, grandparent(), 0)
                                             : change_block(0x4A, grandparent(), static_cast<std::uint16_t>(size - chosen.cut_by));
    const std::uint16_t owner = trund::dos::far_word(static_cast<std::uint16_t>(grandparent() - 1), 1);
    tool::print("PKZIP double: the block of " + tool::hex(grandparent(), 4) + (chosen.free ? " freed: " : " cut: ") +
                tool::decimal(answer) + ", owner " +
                (owner == grandparent() ? "its own" : owner == dos_psp_segment ? "this program" : tool::hex(owner, 4)) +
                "\r\n");
  }
  if (chosen.tail) tool::print("PKZIP double: the largest free block taken: " + tool::decimal(take_largest_free_block()) + "\r\n");
  std::string words[3];
  int count = 0;
  for_each_word(tool::command_tail(), [&](std::string_view word) {
    if (count < 3) words[count] = std::string(word);
    ++count;
  });
  const bool archived =
      !chosen.no_write && count == 3 && words[0] == "-a" && store(words[2], archive_name(words[1]), chosen.partial);
  if (chosen.print) tool::print("PKZIP double: adding the file\r\nPKZIP double: done\r\n");
  const std::uint8_t level = chosen.level_chosen ? chosen.level : (archived ? 0 : 1);
  if (chosen.resident || chosen.hold != 0 || chosen.tail) stay_resident(chosen, level);
  return level;
}
