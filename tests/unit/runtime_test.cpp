/*
 * Runs the Runtime on a simulated PC and checks what a run leaves behind: exit status, report
 * text, screen, key waits, interrupt vectors and Ctrl-Break setting. A test prepares the machine
 * first, with files, refusals, keys or scripted answers, since a run goes through to the end of
 * the program before control returns. Status 0 also follows many error reports, so the text has to
 * be checked too. Tests that try several cases build a new PC for each, because one run changes
 * the machine's state.
 */
#include "services/runtime.h"

#include <gtest/gtest.h>

#include "test_values.h"

#include <optional>
#include <string>

#include "check/main_sequence.h"
#include "saved_text_space.h"
#include "sim/simulated_pc.h"
#include "zip_fixture.h"

namespace trund {
namespace {

using platform::CriticalError;
using platform::DosError;
using sim::Call;

// Stands between message and address in a report that has a place; the blanks are part of the
// expected bytes.
constexpr std::string_view location_prefix = " in line No line number in module TRUND    at address ";
constexpr std::string_view prompt = "\r\nHit any key to return to system\r\n";

// Runs the program on a simulated PC; answers the exit status (none for
// the end without a status).
std::optional<std::uint8_t> run_on(sim::SimulatedPc& pc,
                                   const MainSequence& main_sequence = check::main_sequence) {
  Runtime runtime(pc.machine);
  try {
    runtime.run(main_sequence);
  } catch (const sim::SimulatedExit& end) {
    // The program's end arrives as an exception thrown out of run, so the result is taken here; an
    // end without a status stays distinct from status 0.
    return end.status;
  }
}

class RuntimeTest : public ::testing::Test {
 protected:
  std::optional<std::uint8_t> run(const MainSequence& main_sequence = check::main_sequence) {
    return run_on(pc, main_sequence);
  }

  // Has to come before run. The bytes become the whole file, so callers write each CR LF
  // themselves and can cut the file short on purpose.
  void configure(std::string bytes) { pc.files.add_file("C:\\TRUND.CFG", std::move(bytes)); }

  sim::SimulatedPc pc;

 private:
  // The capacity is static, so a size set by one test's run would otherwise carry over into the
  // next test.
  testing::SavedTextSpace saved_text_space_;
};

// Builds the report with a place: "File not found" and "0009:0001" give "File not found in line No
// line number in module TRUND    at address 0009:0001" between two line ends. The prompt is not
// included, as it appears only when both standard handles are devices.
std::string report_of(std::string_view message, std::string_view address) {
  return "\r\n" + std::string(message) + std::string(location_prefix) + std::string(address) + "\r\n";
}

TEST_F(RuntimeTest, DosOneEndsAtOnceWithoutOutputOrStatus) {
  pc.process.dos_version = {1, 10};
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(pc.process.written(), "");
  EXPECT_EQ(pc.files.stdout_bytes, "");
  EXPECT_TRUE(pc.process.vector_writes.empty());
}

TEST_F(RuntimeTest, DosBelowTwoTenGivesItsReportBetweenLineEndsAndStatusZero) {
  // The minor number counts in hundredths: {2, 1} is 2.01 and still too old, while 2.10 is {2,
  // 10}.
  for (const platform::DosVersion version : {platform::DosVersion{2, 0}, platform::DosVersion{2, 1}}) {
    sim::SimulatedPc fresh;
    fresh.process.dos_version = version;
    EXPECT_EQ(run_on(fresh), 0);
    EXPECT_EQ(fresh.process.written(), "\r\nRequires DOS 2.10 or later\r\n");
    EXPECT_EQ(fresh.process.key_waits, 0);
    // Nothing was taken over, so nothing is put back.
    EXPECT_TRUE(fresh.process.vector_writes.empty());
    EXPECT_TRUE(fresh.process.ctrl_break_settings.empty());
  }
}

TEST_F(RuntimeTest, DosTwoTenStarts) {
  pc.process.dos_version = {2, 10};
  configure("5000\r\nC:\\X\r\nD:\\\r\n");
  pc.files.add_file("C:\\X", "abc");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(pc.process.written(), "");
  // The 3 is the length of "abc" and the 5000 comes from the first configuration line.
  EXPECT_EQ(pc.display.row_text(1).substr(0, 27), "Check  3  against  5000    ");
}

TEST_F(RuntimeTest, MemoryStepsGiveTheirStartUpReports) {
  struct Case {
    const char* name;
    std::uint16_t block;
    // Each answer is an error code, 0 for granted, and a size in paragraphs. With code 8 DOS gives
    // the largest size it could grant.
    std::vector<platform::ResizeAnswer> answers;  // after the first give-back
    std::string message;
  };
  // Only a first request refused with 8 leads on to a second one; a first request that is granted
  // counts as an arena error. So {8, 0x9800} followed by {8, 0x9000} passes the first request and
  // fails at the second, whereas code 9 gives "Far heap corrupt" at either.
  const std::vector<Case> cases = {
      {"block cannot hold data and stack", 0x0800, {}, "Out of memory"},
      {"first request granted", 0x9000, {{0, 0xFFFF}}, "DOS memory-arena error"},
      {"first request arena error", 0x9000, {{7, 0}}, "DOS memory-arena error"},
      {"first request other refusal", 0x9000, {{9, 0}}, "Far heap corrupt"},
      {"second request short of memory", 0x9000, {{8, 0x9800}, {8, 0x9000}}, "DOS memory-arena error"},
      {"second request arena error", 0x9000, {{8, 0x9800}, {7, 0}}, "DOS memory-arena error"},
      {"second request other refusal", 0x9000, {{8, 0x9800}, {9, 0}}, "Far heap corrupt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimulatedPc fresh;
    fresh.process.block_paragraphs = c.block;
    // The give-back succeeds here so that the case's own answers meet the later requests. A block
    // that is too small gets no such answer, as its run is to fail on size alone.
    if (c.block >= fresh.process.needed_paragraphs) fresh.process.scripted_resizes.push_back({0, 0});
    for (const auto& answer : c.answers) fresh.process.scripted_resizes.push_back(answer);
    EXPECT_EQ(run_on(fresh), 0);
    // These reports carry neither a place nor the prompt, unlike those of failures after start-up.
    EXPECT_EQ(fresh.process.written(), "\r\n" + c.message + "\r\n");
    EXPECT_EQ(fresh.process.key_waits, 0);
  }
}

TEST_F(RuntimeTest, No87WritesItsValueWithoutLeadingBlanks) {
  // Leading blanks go and trailing ones stay: "  x y " gives "x y " and a line end. A value with
  // nothing left writes no line end either. The name must match in upper case and from the start
  // of the entry.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"NO87=hello", "hello\r\n"},   {"NO87=\xFF\x07", "\xFF\x07\r\n"},     {"NO87=  x y ", "x y \r\n"}, {"NO87=   ", ""},
      {"NO87=", ""},                   {"no87=lower", ""},          {"XNO87=other", ""},
  };
  for (const auto& [entry, expected] : cases) {
    SCOPED_TRACE(entry);
    sim::SimulatedPc fresh;
    fresh.process.environment_entries = {"PATH=C:\\", entry};
    // The main sequence does nothing and succeeds, so whatever reaches standard output comes from
    // the Runtime itself.
    EXPECT_EQ(run_on(fresh, [](Services&) { return Outcome<>(); }), 0);
    EXPECT_EQ(fresh.files.stdout_bytes, expected);
    EXPECT_EQ(fresh.process.written(), "");
  }
}

TEST_F(RuntimeTest, CoprocessorThatFailsItsTestGivesR6002AndStatus255) {
  pc.process.coprocessor = true;
  pc.process.coprocessor_answers = false;
  EXPECT_EQ(run(), 255);
  EXPECT_EQ(pc.files.stdout_bytes, "\r\nrun-time error R6002\r\n- floating point not loaded\r\n");

  sim::SimulatedPc software;
  software.process.coprocessor = true;
  software.process.coprocessor_answers = false;
  // An empty value writes nothing, yet it is enough to keep the failing coprocessor from ending
  // the run with R6002.
  software.process.environment_entries = {"NO87="};
  EXPECT_EQ(run_on(software, [](Services&) { return Outcome<>(); }), 0);
  EXPECT_EQ(software.files.stdout_bytes, "");
}

TEST_F(RuntimeTest, NumbersWithoutMessageAreUnprintableAndShowTheirPlace) {
  for (const ErrorNumber number : {ErrorNumber{8}, ErrorNumber{255}}) {
    sim::SimulatedPc fresh;
    EXPECT_EQ(run_on(fresh,
                     [number](Services&) {
                       // The step is still in scope when fail is called, which ties the failure to
                       // this place. Segment and offset are printed as four hex digits each, so
                       // 0x00AB shows as 00AB.
                       ProgramStep step(Place{0x1234, 0x00AB});
                       return Outcome<>(fail(number));
                     }),
              0);
    EXPECT_EQ(fresh.process.written(), report_of("Unprintable error", "1234:00AB") + std::string(prompt));
    EXPECT_EQ(fresh.process.key_waits, 1);
  }
}

TEST_F(RuntimeTest, AFatalStopInsideAStepGivesTheFatalReportAtItsPlace) {
  pc.process.ctrl_break = true;
  // The return type is spelled out because the body has no return statement: fatal_stop does not
  // come back, and a deduced type would be void.
  EXPECT_EQ(run([](Services&) -> Outcome<> {
              ProgramStep step(Place{0x0003, 0x0040});
              fatal_stop(error::string_space_corrupt);
            }),
            0);
  EXPECT_EQ(pc.process.written(), report_of("String space corrupt", "0003:0040") + std::string(prompt));
  EXPECT_EQ(pc.process.ctrl_break, true);  // the end put the setting back
}

TEST_F(RuntimeTest, NoReturnPromptWhenEitherStandardHandleIsRedirected) {
  // One handle is redirected per pass and the other stays a device, which shows that either alone
  // drops the prompt and the key wait. The report itself is still written.
  for (const bool output_redirected : {true, false}) {
    sim::SimulatedPc fresh;
    (output_redirected ? fresh.files.stdout_device : fresh.files.stdin_device) = 0;
    EXPECT_EQ(run_on(fresh,
                     [](Services&) {
                       ProgramStep step(Place{0x0009, 0x0001});
                       return Outcome<>(fail(error::file_not_found));
                     }),
              0);
    EXPECT_EQ(fresh.process.written(), report_of("File not found", "0009:0001"));
    EXPECT_EQ(fresh.process.key_waits, 0);
  }
}

TEST_F(RuntimeTest, FailureInsideTheConfigurationHandlerGivesTheFatalReport) {
  configure("5000\r\n");  // ends before the second item: 62, with the file open
  // The handler is entered for error 62, and the close it then makes fails as well. The report
  // names this second failure, at a place inside the handler.
  pc.files.refuse(Call::close, "C:\\TRUND.CFG", DosError{6});
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(pc.process.written(), report_of("Path/File access error", "0001:0054") + std::string(prompt));
  EXPECT_EQ(pc.process.key_waits, 1);
}

TEST_F(RuntimeTest, CloseFailingInsideTheTargetHandlerGivesDeviceIoError) {
  configure("5000\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n");
  pc.files.add_file("C:\\LOGS\\CALLS.LOG", "abc");
  // The refused seek is what brings the run into the target handler; the critical error on close
  // then strikes within it.
  pc.files.refuse(Call::seek, "C:\\LOGS\\CALLS.LOG", DosError{1});
  pc.files.refuse(Call::close, "C:\\LOGS\\CALLS.LOG", platform::disk_critical_error(12));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(pc.process.written(), report_of("Device I/O error", "0001:0064") + std::string(prompt));
  // The handler had cleared the screen before its close failed.
  EXPECT_EQ(pc.display.row_text(1).find_first_not_of(' '), std::string::npos);
}

TEST_F(RuntimeTest, CriticalErrorOnAnEmptyFloppyIsTakenByTheTargetHandler) {
  configure("5000\r\nA:\\X.LOG\r\nD:\\ARC\r\n");
  pc.files.add_drive('A');
  pc.files.refuse(Call::open, "A:\\X.LOG", platform::disk_critical_error(2));
  // Queued ahead for the handler to take, since nothing can be typed once the run has started.
  pc.keyboard.keys.push_back({'y', 0x15});
  EXPECT_EQ(run(), 0);
  // The handler deals with the error on the screen, so no fatal report is written.
  EXPECT_EQ(pc.process.written(), "");
  EXPECT_EQ(pc.display.row_text(1).substr(0, 26), "Error, A:\\X.LOG not found!");
}

TEST_F(RuntimeTest, CloseFailingDuringTheEndGivesItsReportAndTheEndGoesOn) {
  pc.files.add_file("C:\\OPEN.LOG", "abc");
  pc.files.refuse(Call::close, "C:\\OPEN.LOG", DosError{6});
  EXPECT_EQ(run([](Services& services) {
              // Leaves file 3 open and succeeds, so the refused close is first met when the end
              // closes what is still open. The report's place, 0000:0020, is none that this
              // sequence set.
              return services.files.open_for_input(test_text("C:\\OPEN.LOG"), 3);
            }),
            0);
  EXPECT_EQ(pc.process.written(), report_of("Path/File access error", "0000:0020") + std::string(prompt));
  EXPECT_EQ(pc.process.ctrl_break, true);  // the setting was still put back
}

TEST_F(RuntimeTest, NormalEndFromAHandlerPrintsNothingAndPutsEverythingBack) {
  pc.keyboard.keys.push_back({'a', 0x1E});
  pc.process.ctrl_break = true;
  // Critical error, divide error and overflow, read before the run so that they can be compared
  // after it.
  const auto vectors_before = std::array{pc.process.interrupt_vector(0x24), pc.process.interrupt_vector(0x00),
                                         pc.process.interrupt_vector(0x04)};
  EXPECT_EQ(run(), 0);  // no trund.cfg: the configuration failure, then a key
  EXPECT_EQ(pc.process.written(), "");
  // Two settings in this order: off for the run, then back to the value the test chose above.
  EXPECT_EQ(pc.process.ctrl_break_settings, (std::vector<bool>{false, true}));
  EXPECT_EQ(vectors_before, (std::array{pc.process.interrupt_vector(0x24), pc.process.interrupt_vector(0x00),
                                        pc.process.interrupt_vector(0x04)}));
  // Without this the comparison above would also hold for a run that never touched a vector.
  EXPECT_NE(pc.process.vector_writes.size(), 0u);
}

// The archiver stays resident with hooks in the user tick, the keyboard
// and the critical error; the delete that follows and the end see the
// system's handlers in the user tick and the critical error, while its
// keyboard hook is the system's from then on.
TEST_F(RuntimeTest, AFirstChildsUserTickHookReachesNeitherTheSecondChildNorTheEnd) {
  // Segment in the high word, offset in the low one. Both constants carry the interrupt's number
  // in the offset, so a vector's value shows whose handler it is and for which interrupt.
  constexpr std::uint32_t system_user_tick = 0xF000'001C;
  constexpr std::uint32_t resident_hook = 0x3333'0000;
  // The limit of 5 is below the log's 20 bytes, so the run goes on to start the archiver.
  configure("5\r\nC:\\CALLS.LOG\r\nD:\\\r\n");
  pc.files.add_file("C:\\CALLS.LOG", "more than five bytes");
  // The action stands for what the first child does while it runs: it leaves an archive listing
  // the log at its 20 bytes, then hooks three vectors.
  pc.programs.script.push_back({platform::ChildEnd{0}, [&] {
                                  pc.files.add_file("D:\\060905.ZIP",
                                                    testing::zip_archive({{"CALLS.LOG", 20}}).flat());
                                  pc.process.set_interrupt_vector(0x1C, resident_hook | 0x1C);
                                  pc.process.set_interrupt_vector(0x09, resident_hook | 0x09);
                                  pc.process.set_interrupt_vector(0x24, resident_hook | 0x24);
                                }});
  EXPECT_EQ(run(), 0);
  // Stops the test here if the second child was not started, as the next line reads its entry.
  ASSERT_EQ(pc.programs.requested.size(), 2u);
  const sim::MachineSnapshot& second = pc.programs.requested[1].machine;
  EXPECT_EQ(second.vectors[0x1C], system_user_tick);
  EXPECT_EQ(second.vectors[0x09], resident_hook | 0x09);
  EXPECT_EQ(second.vectors[0x24], 0xF000'0024u);
  EXPECT_EQ(pc.process.interrupt_vector(0x1C), system_user_tick);
  EXPECT_EQ(pc.process.interrupt_vector(0x24), 0xF000'0024u);
  EXPECT_EQ(pc.process.interrupt_vector(0x09), resident_hook | 0x09);
}

TEST_F(RuntimeTest, StackTooSmallForAFrameIsOutOfStackSpace) {
  // One byte short of a frame is the nearest failing size. No step has begun, so the place is
  // 0000:0010.
  pc.process.stack_bytes = Runtime::frame_bytes - 1;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(pc.process.written(), report_of("Out of stack space", "0000:0010") + std::string(prompt));
}

TEST_F(RuntimeTest, AStackTooSmallOnEnteringAHandlerReportsTheHandlersStep) {
  struct Case {
    const char* name;
    bool configured;
    std::string address;
  };
  for (const Case& c :
       {Case{"configuration handler", false, "0001:0050"}, Case{"target handler", true, "0001:0060"}}) {
    SCOPED_TRACE(c.name);
    sim::SimulatedPc fresh;
    // Without a configuration file the configuration handler is entered. With one that names a
    // missing log, the run gets past that point and enters the target handler instead.
    if (c.configured) fresh.files.add_file("C:\\TRUND.CFG", "5000\r\nC:\\MISSING.LOG\r\nD:\\\r\n");
    // Enough for the main sequence's frame, too little for the handler's.
    fresh.process.scripted_stack_bytes = {Runtime::frame_bytes, Runtime::frame_bytes - 1};
    EXPECT_EQ(run_on(fresh), 0);
    EXPECT_EQ(fresh.process.written(), report_of("Out of stack space", c.address) + std::string(prompt));
  }
}

TEST_F(RuntimeTest, NoRoomForTheTextStoreIsOutOfMemory) {
  // The block holds exactly what start-up needs, so the memory steps pass and the shortage is met
  // only by the text store. That is why this "Out of memory" has a place and the prompt, unlike
  // the start-up report with the same message.
  pc.process.block_paragraphs = pc.process.needed_paragraphs;
  pc.process.free_paragraphs = 0;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(pc.process.written(), report_of("Out of memory", "0000:0010") + std::string(prompt));
}

}  // namespace
}  // namespace trund
