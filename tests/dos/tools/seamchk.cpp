// SEAMCHK: runs the DOS realisation of the seam against the DOS it runs on
// and prints one line per answer, for the test to compare. It expects the
// current directory C:\WORK with DATA.TXT holding "hello world", standard
// output redirected to a file, SEAMVAR=xyz in the environment and the key
// "a" (scan code 1Eh) in the keyboard buffer; it writes "SEAM" with
// attribute 1Eh at row 2, column 10 of the screen. SEAMCHK critical checks
// the critical-error handler instead, under CRITERR A.
#include <string>
#include <string_view>

#include "services/interrupt_vectors.h"
#include "services/platform/dos/dos_calls.h"
#include "services/platform/dos/dos_clock.h"
#include "services/platform/dos/dos_display.h"
#include "services/platform/dos/dos_files.h"
#include "services/platform/dos/dos_keyboard.h"
#include "services/platform/dos/dos_process.h"
#include "tool_support.h"

namespace {

using namespace trund;

std::string number(std::uint32_t value) { return tool::decimal(value); }

// Each piece goes to DOS at once through tool::print, with no buffer in the program, so the lines
// before a check that hangs have already been handed over.
void line(std::string_view name, const std::string& value) {
  tool::print(name);
  tool::print(" ");
  tool::print(value);
  tool::print("\r\n");
}

// The value itself is dropped: an answer holding neither kind of error counts as "ok". DOS error 2
// comes out as "error 2", while a critical error gives no number here.
template <typename T>
std::string outcome(const platform::Answer<T>& answer) {
  if (const auto* error = std::get_if<platform::DosError>(&answer)) return "error " + number(error->code);
  if (std::holds_alternative<platform::CriticalError>(answer)) return "critical";
  return "ok";
}

// The steps share one handle and depend on their order: the seek to the end sets up the empty
// read, and the first close sets up the refused one.
void files() {
  dos::DosFiles files;
  line("drive", std::string(1, static_cast<char>(files.current_drive())));
  const auto directory = files.current_directory('C');
  line("directory", succeeded(directory) ? std::get<std::string>(directory) : outcome(directory));
  const auto opened = files.open("C:\\WORK\\DATA.TXT", 0x00);
  line("open", outcome(opened));
  // Leaves out the later lines too, even those that need no handle, so a failed first open shows
  // as a short report.
  if (!succeeded(opened)) return;
  const platform::Handle handle = std::get<platform::Handle>(opened);
  std::uint8_t buffer[5];
  // The buffer takes 5 of the 11 bytes, so the expected text is "hello" and the position is left
  // at 5.
  const auto read = files.read(handle, buffer);
  line("read", succeeded(read) ? std::string(reinterpret_cast<char*>(buffer), std::get<std::size_t>(read))
                               : outcome(read));
  // A seek answers the new position counted from the start, so offset 0 from the end gives the
  // file's length, 11 for "hello world".
  const auto end = files.seek(handle, 0, platform::SeekOrigin::end);
  line("length", succeeded(end) ? number(static_cast<std::uint32_t>(std::get<std::uint64_t>(end))) : outcome(end));
  // At the end of a file DOS does not report an error: the read succeeds with a count of 0.
  const auto at_end = files.read(handle, buffer);
  line("read at end", succeeded(at_end) ? number(static_cast<std::uint32_t>(std::get<std::size_t>(at_end))) : outcome(at_end));
  // Bit 7 of the device word marks a character device, so a disk file has to print 0.
  line("disk file device bit", number((std::get<std::uint16_t>(files.device_information(handle)) >> 7) & 1));
  line("close", outcome(files.close(handle)));
  // The handle is no longer open, so this second close has to come back as an error and not as
  // "ok".
  line("close again", outcome(files.close(handle)));
  // DOS tells the two failures apart: a missing name in an existing directory is error 2, a
  // missing directory on the way is error 3.
  line("missing file", outcome(files.open("C:\\WORK\\NONE.TXT", 0x00)));
  line("missing path", outcome(files.open("C:\\NODIR\\DATA.TXT", 0x00)));
  // Function 59h describes the last call that failed, here the open in the missing directory.
  // Another failing call put between the two would change the answer.
  line("extended error", number(files.extended_error()));
  const auto output = files.device_information(platform::standard_output);
  // A disk file's word holds its drive (0 is A:) in bits 0 to 5.
  const std::uint16_t word = std::get<std::uint16_t>(output);
  // Output redirected to a file on C: prints "0 2".
  line("redirected output device bit and drive", number((word >> 7) & 1) + " " + number(word & 0x3F));
  const auto nul = files.open("NUL", 0x00);
  // The mask keeps bit 7 (character device) and bits 0 and 1 (console input and output). NUL is a
  // device but not the console, so 128 is expected.
  line("NUL device and console bits", number(std::get<std::uint16_t>(files.device_information(std::get<platform::Handle>(nul))) & 0x0083));
  files.close(std::get<platform::Handle>(nul));
  line("reset disks", outcome(files.reset_disks()));
}

// Ctrl-Break checking and the critical-error vector are both saved, changed, read back and put
// back. The memory steps feed each other: the refused request supplies the size for the one after
// it.
void process() {
  dos::DosProcess process;
  const platform::DosVersion version = process.version();
  // The minor number is printed without padding, so a minor version of 1 appears as ".1" and not
  // ".01".
  line("version", number(version.major) + "." + number(version.minor));
  struct SeekingEntry final : platform::EnvironmentVisitor {
    bool found = false;
    bool take(std::string_view entry) override {
      // The flag is overwritten at each entry, so one more entry after the match would set it back
      // to false. Answering false at the match asks for the visit to end there.
      found = entry == "SEAMVAR=xyz";
      return !found;
    }
  } seeking;
  process.visit_environment(seeking);
  line("environment entry", seeking.found ? "found" : "missing");
  const bool checking = process.ctrl_break_checking();
  // Flipping the setting, whichever way it stood, shows that the call has an effect. It belongs to
  // DOS and outlives the program, hence the second call that puts it back.
  process.set_ctrl_break_checking(!checking);
  line("ctrl-break flips", process.ctrl_break_checking() != checking ? "yes" : "no");
  process.set_ctrl_break_checking(checking);

  // Read before the vector is replaced, because the table holds no second copy to restore from.
  const std::uint32_t system = process.interrupt_vector(vectors::critical_error);
  process.set_interrupt_vector(vectors::critical_error, vectors::own_handler(vectors::critical_error));
  line("own handler reads back", process.interrupt_vector(vectors::critical_error) ==
                                         vectors::own_handler(vectors::critical_error) ? "yes" : "no");
  process.set_interrupt_vector(vectors::critical_error, system);
  line("system handler back", process.interrupt_vector(vectors::critical_error) == system ? "yes" : "no");

  line("block holds data and stack",
       process.memory_block_paragraphs() >= process.data_and_stack_paragraphs() ? "yes" : "no");
  // FFFFh paragraphs are nearly 1 MB, more than DOS can give, so the request is meant to fail. Its
  // answer carries the largest size the block could have.
  const platform::ResizeAnswer all = process.resize_memory(0xFFFF);
  line("largest request", number(all.error_code));
  const platform::ResizeAnswer grown = process.resize_memory(all.largest_paragraphs);
  line("grown", number(grown.error_code));
  line("block is the largest", process.memory_block_paragraphs() == all.largest_paragraphs ? "yes" : "no");
  // Comes after the comparison with the largest size, since it changes the block again.
  const platform::ResizeAnswer shrunk = process.resize_memory(process.data_and_stack_paragraphs());
  line("shrunk", number(shrunk.error_code));
  line("coprocessor reported", process.coprocessor_reported() ? "yes" : "no");
  line("stack room", process.free_stack_bytes() > 4096 ? "yes" : "no");
  // The call gives no answer to print. The "!" in the output is the result, and the line end after
  // it keeps the next answer on its own line.
  process.write_character('!');
  tool::print("\r\n");
}

// The real date and time are not known in advance, so the values are held against their ranges;
// 1980 is the first year DOS can count.
void clock() {
  dos::DosClock clock;
  const platform::DosDate date = clock.date();
  const platform::DosTime time = clock.time();
  line("date plausible", date.year >= 1980 && date.month >= 1 && date.month <= 12 && date.day >= 1 ? "yes" : "no");
  line("time plausible", time.hour < 24 && time.minute < 60 && time.second < 60 && time.hundredths < 100 ? "yes" : "no");
}

void display() {
  dos::DosDisplay display;
  const platform::VideoMode mode = display.video_mode();
  line("mode", number(mode.mode) + " " + number(mode.columns) + " " + number(mode.active_page));
  const auto last_row = display.last_row_index();
  // The index counts from 0, so a 25-row screen prints 24; "none" means that the rows query got no
  // answer.
  line("last row", last_row ? number(*last_row) : "none");
  const std::uint8_t seam[] = {'S', 'E', 'A', 'M'};
  // Nothing here reads the cells back; the test has to look at the screen itself.
  display.store_cells(0, 2, 10, seam, 0x1E);
  display.set_cursor_position(0, 5, 7);
  const platform::CursorState cursor = display.cursor(0);
  line("cursor", number(cursor.row) + " " + number(cursor.column));
  // Row 6, column 3 differs from the 5, 7 set before, so a store without effect would show up as
  // the old position.
  display.set_cursor_word(0, 6, 3);
  const platform::CursorState moved = display.cursor(0);
  line("cursor word", number(moved.row) + " " + number(moved.column));
}

// Looks, takes, then looks again. With the one expected key the lines read "yes", "97 30" (the
// code of "a" and 1Eh in decimal) and "no". The two looks pass different arguments, so both
// settings are exercised.
void keyboard() {
  dos::DosKeyboard keyboard;
  line("key waiting", keyboard.key_waiting(false) ? "yes" : "no");
  const platform::Key key = keyboard.take_key(false);
  line("key", number(key.character) + " " + number(key.scan));
  line("key waiting after", keyboard.key_waiting(true) ? "yes" : "no");
}

// Under CRITERR A: opening a name on A: meets the critical error, which
// the program's own handler turns into the open's answer; the next call
// works as usual.
void critical_error() {
  dos::DosProcess process;
  dos::DosFiles files;
  const std::uint32_t system = process.interrupt_vector(vectors::critical_error);
  // Has to be in place before the open, or the handler found in the vector would answer the error
  // instead.
  process.set_interrupt_vector(vectors::critical_error, vectors::own_handler(vectors::critical_error));
  const auto opened = files.open("A:\\CALLS.LOG", 0x00);
  if (const auto* critical = std::get_if<platform::CriticalError>(&opened)) {
    line("critical error", number(critical->ah) + " " + number(critical->device_attribute) + " " +
                               number(critical->code()));
  } else {
    line("critical error", "none: " + outcome(opened));
  }
  // Two ordinary calls after the critical error, one that should succeed and one that should fail
  // with a plain DOS error, show that DOS still answers normally.
  line("then drive", std::string(1, static_cast<char>(files.current_drive())));
  line("then missing file", outcome(files.open("C:\\NONE.TXT", 0x00)));
  process.set_interrupt_vector(vectors::critical_error, system);
}

}  // namespace

// The tail is compared by its first letters and in lower case. The exit status is 0 whatever the
// checks found, so the printed lines alone carry the result.
extern "C" int dos_main() {
  if (tool::command_tail().starts_with("critical")) {
    critical_error();
    return 0;
  }
  files();
  process();
  clock();
  display();
  keyboard();
  return 0;
}

// Status 4 keeps this end apart from the 2 and 3 that tool_support.cpp uses for its own two
// failures.
void dos_arithmetic_fault() {
  tool::print("arithmetic fault\r\n");
  tool::exit(4);
}
