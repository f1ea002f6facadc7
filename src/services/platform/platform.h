// The seam between trund and the machine.
//
// It speaks DOS and BIOS, not POSIX: a call answers with its value, a DOS
// error code, or a critical error; rows and columns are the BIOS's, counted
// from 0; the clock reads as DOS gives it. Every rule (error numbers, the
// critical-error table, the redirection test, key decoding) lives in the
// services; a realisation of this seam only carries out operations and
// reports what the machine answered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace trund::platform {

// A DOS call refused with an error code (2 file not found, 3 path not
// found, 5 access denied, 8 not enough memory, ...).
struct DosError {
  std::uint16_t code;
};

// A critical error (INT 24h) met during a DOS call, as DOS passes it to
// the handler: AH (bit 7 clear for a failed disk read or write),
// the attribute word of the failing unit's device header (at BP:SI), and
// DI, whose low byte is the error code. Which kind of unit that makes is
// the services' to decide.
struct CriticalError {
  std::uint8_t ah;
  std::uint16_t device_attribute;
  std::uint16_t di;
  std::uint8_t code() const { return static_cast<std::uint8_t>(di & 0xFF); }
};

// What DOS passes for an error on a disk and on a character device.
namespace critical_unit {
inline constexpr std::uint8_t disk_ah = 0x00;
inline constexpr std::uint8_t not_disk_ah = 0x80;
inline constexpr std::uint16_t block_device_attribute = 0x0000;
inline constexpr std::uint16_t character_device_attribute = 0x8000;
}  // namespace critical_unit

inline CriticalError disk_critical_error(std::uint8_t code) {
  return {critical_unit::disk_ah, critical_unit::block_device_attribute, code};
}

inline CriticalError character_device_critical_error(std::uint8_t code) {
  return {critical_unit::not_disk_ah, critical_unit::character_device_attribute, code};
}

struct Done {};

// The DOS error codes that calls answer with; function 59h numbers its
// extended errors the same way.
namespace dos_error {
inline constexpr std::uint16_t invalid_function = 1;
inline constexpr std::uint16_t file_not_found = 2;
inline constexpr std::uint16_t path_not_found = 3;
inline constexpr std::uint16_t no_handle_left = 4;
inline constexpr std::uint16_t access_denied = 5;
inline constexpr std::uint16_t invalid_handle = 6;
inline constexpr std::uint16_t memory_blocks_damaged = 7;
inline constexpr std::uint16_t not_enough_memory = 8;
inline constexpr std::uint16_t invalid_access_code = 12;
inline constexpr std::uint16_t invalid_drive = 15;
inline constexpr std::uint16_t general_failure = 31;
inline constexpr std::uint16_t sharing_violation = 32;
inline constexpr std::uint16_t lock_violation = 33;
// After a critical error the extended error is this plus its code.
inline constexpr std::uint16_t critical_error_base = 0x13;
}  // namespace dos_error

// Critical-error codes.
namespace critical_code {
inline constexpr std::uint8_t write_protected = 0;
inline constexpr std::uint8_t not_ready = 2;
inline constexpr std::uint8_t read_fault = 11;
}  // namespace critical_code

// What a DOS call answered: its value, a DOS error, or a critical error.
template <typename T>
using Answer = std::variant<T, DosError, CriticalError>;

template <typename T>
bool succeeded(const Answer<T>& answer) {
  return std::holds_alternative<T>(answer);
}

using Handle = std::uint16_t;
inline constexpr Handle standard_input = 0;
inline constexpr Handle standard_output = 1;

// Bits of the device-information word (INT 21h function 4400h).
namespace device_bits {
inline constexpr std::uint16_t console_input = 0x0001;
inline constexpr std::uint16_t console_output = 0x0002;
inline constexpr std::uint16_t raw_mode = 0x0020;
inline constexpr std::uint16_t character_device = 0x0080;
}  // namespace device_bits

enum class SeekOrigin : std::uint8_t { start = 0, current = 1, end = 2 };

// Files, directories and the standard handles (INT 21h).
class Files {
 public:
  virtual ~Files() = default;
  // Function 19h: the current drive as its upper-case letter.
  virtual std::uint8_t current_drive() = 0;
  // Function 47h: the current directory of a drive (given by its letter),
  // without drive and leading backslash; "" for the root.
  virtual Answer<std::string> current_directory(std::uint8_t drive_letter) = 0;
  // Function 3Dh: open an existing file by its full name with the given
  // request byte (access and sharing mode). Never creates a file.
  virtual Answer<Handle> open(const std::string& full_name, std::uint8_t request) = 0;
  // Function 3Fh: read up to buffer.size() bytes; 0 means the end.
  virtual Answer<std::size_t> read(Handle handle, std::span<std::uint8_t> buffer) = 0;
  // Function 40h: write the bytes; answers the count written.
  virtual Answer<std::size_t> write(Handle handle, std::span<const std::uint8_t> bytes) = 0;
  // Function 42h: move the file position; answers the new position. DOS
  // counts in 32 bits; positions here are wide enough for any host file.
  virtual Answer<std::uint64_t> seek(Handle handle, std::int64_t offset, SeekOrigin origin) = 0;
  // Function 3Eh.
  virtual Answer<Done> close(Handle handle) = 0;
  // Function 4400h: the device-information word of a handle.
  virtual Answer<std::uint16_t> device_information(Handle handle) = 0;
  // Function 4401h: set the device-information word of a character device.
  virtual Answer<Done> set_device_information(Handle handle, std::uint16_t word) = 0;
  // Function 59h: the extended error code of the last failed call.
  virtual std::uint16_t extended_error() = 0;
  // Function 0Dh: reset the disk buffers.
  virtual Answer<Done> reset_disks() = 0;
};

struct DosVersion {
  std::uint8_t major;
  std::uint8_t minor;
};

// Function 4Ah: a resize of the program's memory block. On refusal for lack
// of memory (error 8) DOS reports the largest size it can give.
struct ResizeAnswer {
  std::uint16_t error_code;  // 0 when granted
  std::uint16_t largest_paragraphs;
};

// Takes the environment's entries one at a time, each without its NUL and
// valid only during the call; answers whether to go on to the next.
class EnvironmentVisitor {
 public:
  virtual bool take(std::string_view entry) = 0;

 protected:
  ~EnvironmentVisitor() = default;
};

// The process: version, environment, Ctrl-Break setting, interrupt
// vectors, memory, floating point, character output, key wait, exit.
class Process {
 public:
  virtual ~Process() = default;
  virtual DosVersion version() = 0;  // function 30h
  // The environment block: hands its entries in order to the visitor until
  // it answers that it has what it looked for.
  virtual void visit_environment(EnvironmentVisitor& visitor) = 0;
  virtual bool ctrl_break_checking() = 0;                  // 33h, AL = 0
  virtual void set_ctrl_break_checking(bool on) = 0;       // 33h, AL = 1
  virtual std::uint32_t interrupt_vector(std::uint8_t number) = 0;  // 35h
  virtual void set_interrupt_vector(std::uint8_t number, std::uint32_t address) = 0;  // 25h
  // The size of the memory block that DOS gave the program, and the
  // paragraphs its data segment with the stack needs.
  virtual std::uint16_t memory_block_paragraphs() = 0;
  // The owner word of that block's memory control block: the PSP segment
  // of the program that owns it, 0 when it is free. And the program's own
  // PSP segment, which owns the block as long as nobody else changed it.
  virtual std::uint16_t memory_block_owner() = 0;
  virtual std::uint16_t program_segment() = 0;
  virtual std::uint16_t data_and_stack_paragraphs() = 0;
  virtual ResizeAnswer resize_memory(std::uint16_t paragraphs) = 0;  // 4Ah
  // Where the program's values live in a heap of their own, smaller than
  // the memory block (the DOS build's, inside the data segment): the bytes
  // that heap can still give. None where the block holds them.
  virtual std::optional<std::size_t> heap_free_bytes() { return std::nullopt; }
  virtual bool coprocessor_reported() = 0;           // INT 11h, bit 1
  virtual bool coprocessor_presence_test() = 0;      // the coprocessor answers
  // What the stack can still take, for the check before a frame is set up.
  virtual std::uint32_t free_stack_bytes() = 0;
  virtual void write_character(std::uint8_t byte) = 0;  // 06h, DL = byte
  virtual void discard_keys_then_wait() = 0;         // 0Ch with AL = 07h
  [[noreturn]] virtual void exit(std::uint8_t status) = 0;  // 4Ch
  [[noreturn]] virtual void terminate_without_status() = 0;  // INT 20h
};

// A file control block as function 29h fills it.
using FileControlBlock = std::array<std::uint8_t, 16>;

struct ParsedFileName {
  FileControlBlock block;
  std::size_t consumed;  // bytes of the text passed over
};

struct ExecRequest {
  std::string interpreter_path;             // without its NUL
  std::vector<std::uint8_t> command_tail;   // length byte, text, 0Dh
  FileControlBlock first_block;
  FileControlBlock second_block;
};

// The child's end: its exit status (function 4Dh).
struct ChildEnd {
  std::uint8_t exit_status;
};

// Running a child program (INT 21h functions 29h and 4B00h).
class Programs {
 public:
  virtual ~Programs() = default;
  virtual ParsedFileName parse_file_name(std::string_view text, std::uint8_t mode) = 0;
  virtual Answer<ChildEnd> execute(const ExecRequest& request) = 0;
};

struct DosDate {
  std::uint16_t year;
  std::uint8_t month;
  std::uint8_t day;
};

struct DosTime {
  std::uint8_t hour;
  std::uint8_t minute;
  std::uint8_t second;
  std::uint8_t hundredths;
};

// The clock as DOS gives it (functions 2Ah and 2Ch).
class Clock {
 public:
  virtual ~Clock() = default;
  virtual DosDate date() = 0;
  virtual DosTime time() = 0;
};

struct VideoMode {
  std::uint8_t mode;
  std::uint8_t columns;
  std::uint8_t active_page;
};

struct CursorState {
  std::uint8_t row;
  std::uint8_t column;
  std::uint16_t shape;  // start line in the high byte, end line in the low
};

// A rectangle of cells, 0-based and inclusive.
struct CellRect {
  std::uint8_t top;
  std::uint8_t left;
  std::uint8_t bottom;
  std::uint8_t right;
};

inline constexpr std::uint16_t hidden_cursor_shape = 0x2707;

// The text display (INT 10h, video memory, the BIOS cursor word).
class Display {
 public:
  virtual ~Display() = default;
  virtual VideoMode video_mode() = 0;                       // 0Fh
  virtual std::optional<std::uint8_t> last_row_index() = 0;  // 1130h, DL
  virtual CursorState cursor(std::uint8_t page) = 0;        // 03h
  virtual void set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column) = 0;  // 02h
  virtual void set_cursor_shape(std::uint16_t shape) = 0;   // 01h
  virtual void set_active_page(std::uint8_t page) = 0;      // 05h
  // Direct stores into video memory: the characters from (row, column) on,
  // each with the attribute.
  virtual void store_cells(std::uint8_t page, std::uint8_t row, std::uint8_t column,
                           std::span<const std::uint8_t> characters, std::uint8_t attribute) = 0;
  // The page's cursor word in the BIOS data area (0040:0050h + 2 x page).
  virtual void set_cursor_word(std::uint8_t page, std::uint8_t row, std::uint8_t column) = 0;
  // 06h: scroll the rectangle up by lines rows (0 blanks it).
  virtual void scroll_up(std::uint8_t lines, CellRect area, std::uint8_t attribute) = 0;
  // 09h: the character count times from the page's cursor on.
  virtual void write_repeated(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                              std::uint16_t count) = 0;
  virtual void beep() = 0;  // 06h with DL = 07h
};

struct Key {
  std::uint8_t character;
  std::uint8_t scan;
};

// The keyboard (INT 16h) and the bytes that choose its functions.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual std::uint8_t keyboard_flags() = 0;  // BIOS data byte 0040:0096h
  virtual std::uint8_t machine_model() = 0;   // F000:FFFEh
  virtual bool key_waiting(bool enhanced) = 0;  // 01h or 11h
  virtual Key take_key(bool enhanced) = 0;      // 00h or 10h
};

// The whole machine, as start-up receives it.
struct Machine {
  Files& files;
  Process& process;
  Programs& programs;
  Clock& clock;
  Display& display;
  Keyboard& keyboard;
};

}  // namespace trund::platform
