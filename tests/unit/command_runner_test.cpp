#include "services/command_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "failure_of.h"
#include "test_values.h"
#include "saved_text_space.h"
#include "services/ctrl_break.h"
#include "services/interrupt_vectors.h"
#include "sim/sim_display.h"
#include "sim/sim_files.h"
#include "sim/sim_keyboard.h"
#include "sim/sim_process.h"
#include "sim/sim_programs.h"

namespace trund {
namespace {

constexpr std::uint32_t system_handler(std::uint8_t number) { return 0xF000'0000u + number; }

const std::string worked_example = "pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG";

// The machine as start-up leaves it: the program's vectors in, Ctrl-Break
// found on and switched off, the memory block grown, the console started.
class CommandRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    process.environment_entries = {"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"};
    vectors::take_over(process, settings);
    process.ctrl_break = true;
    ctrl_break::take_over(process, settings);
    console.console_start();
    process.resize_requests.clear();
    process.vector_writes.clear();
    process.ctrl_break_settings.clear();
  }

  ErrorNumber failure_of_run(const std::string& command) {
    return testing::failure_of([&] { return runner.run_command(test_text(command)); });
  }

  // What run_command puts back, whatever happened to the child.
  void expect_machine_taken_back(std::uint16_t block_paragraphs = 0x9000) const {
    for (const std::uint8_t number : vectors::own) {
      EXPECT_EQ(process.vectors.at(number), vectors::own_handler(number));
    }
    EXPECT_FALSE(process.ctrl_break);
    EXPECT_EQ(process.block_paragraphs, block_paragraphs);
    EXPECT_EQ(display.shape, platform::hidden_cursor_shape);
  }

  sim::SimProcess process;
  sim::SimPrograms programs{process};
  sim::SimDisplay display;
  sim::SimKeyboard keyboard;
  sim::SimFiles files;
  Console console{display, keyboard, files};
  SystemSettings settings;
  CommandRunner runner{process, programs, console, settings};
  testing::SavedTextSpace saved_text_space;
};

TEST_F(CommandRunnerTest, TheWorkedExampleRunsWithTheMachineHandedOver) {
  display.place_cursor(0, 4, 0);
  console.console_start();
  console.print_text(test_text("ab"));
  sim::SimCursor cursor_for_child;
  std::uint16_t shape_for_child = 0;
  programs.script.push_back({platform::ChildEnd{3}, [&] {
                               cursor_for_child = display.cursor_positions[0];
                               shape_for_child = display.shape;
                             }});

  EXPECT_EQ(value_of(runner.run_command(test_text(worked_example))), 3);

  ASSERT_EQ(programs.requested.size(), 1u);
  const sim::StartedCommand& run = programs.requested.front();
  EXPECT_EQ(run.request.interpreter_path, "C:\\COMMAND.COM");
  EXPECT_EQ(run.request.command_tail.front(), 43);
  EXPECT_EQ(run.tail_text(), "/C " + worked_example);
  EXPECT_EQ(run.request.command_tail.back(), 0x0D);
  // The program name is passed over; function 29h reads the next two words.
  EXPECT_EQ(sim::block_name(run.request.first_block), "-A         ");
  EXPECT_EQ(run.request.second_block[0], 4);  // D:
  EXPECT_EQ(sim::block_name(run.request.second_block), "\\ARC\\060   ");
  ASSERT_EQ(programs.parse_calls.size(), 2u);
  EXPECT_EQ(programs.parse_calls[0].text, " -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG");
  EXPECT_EQ(programs.parse_calls[0].mode, 0x01);
  EXPECT_EQ(programs.parse_calls[1].mode, 0x01);

  // What the child found: the system's handlers, Ctrl-Break setting and
  // the memory the program could spare; the cursor shown where output stood.
  for (const std::uint8_t number : {vectors::critical_error, vectors::divide_error, vectors::overflow,
                                    vectors::keyboard, vectors::timer, vectors::user_tick}) {
    EXPECT_EQ(run.machine.vectors[number], system_handler(number)) << int{number};
  }
  EXPECT_TRUE(run.machine.ctrl_break);
  // The command's 40 bytes are a text in use: three paragraphs stay.
  EXPECT_EQ(run.machine.block_paragraphs, process.needed_paragraphs + 3);
  EXPECT_EQ(run.machine.free_paragraphs, 0x0800 + 0x9000 - 0x1003);
  EXPECT_EQ(cursor_for_child, (sim::SimCursor{4, 2}));
  EXPECT_NE(shape_for_child, platform::hidden_cursor_shape);

  expect_machine_taken_back();
  EXPECT_EQ(process.resize_requests, (std::vector<std::uint16_t>{0x1003, 0x9000}));
  EXPECT_EQ(TextSpace::capacity(), std::size_t{0x9000 - 0x1000} * 16);
}

TEST_F(CommandRunnerTest, TheLongestCommandRunsAndALongerOneTouchesNothing) {
  EXPECT_EQ(value_of(runner.run_command(test_text(std::string(124, 'x')))), 0);
  ASSERT_EQ(programs.requested.size(), 1u);
  EXPECT_EQ(programs.requested.front().request.command_tail.front(), 127);

  programs.requested.clear();
  process.resize_requests.clear();
  process.vector_writes.clear();
  process.ctrl_break_settings.clear();
  display.calls.clear();
  EXPECT_EQ(failure_of_run(std::string(125, 'x')), error::illegal_function_call);
  EXPECT_TRUE(programs.requested.empty());
  EXPECT_TRUE(process.resize_requests.empty());
  EXPECT_TRUE(process.vector_writes.empty());
  EXPECT_TRUE(process.ctrl_break_settings.empty());
  EXPECT_TRUE(display.calls.empty());
}

TEST_F(CommandRunnerTest, WithoutComspecTheInterpreterIsCommandComInTheRoot) {
  process.environment_entries = {"comspec=C:\\LOWER.COM", "COMSPECX=C:\\OTHER.COM"};
  value_of(runner.run_command(test_text("del X")));
  ASSERT_EQ(programs.requested.size(), 1u);
  EXPECT_EQ(programs.requested.front().request.interpreter_path, "\\COMMAND.COM");
}

TEST_F(CommandRunnerTest, AnInterpreterThatCannotBeStartedRaisesAfterTheMachineIsTakenBack) {
  struct Case {
    platform::Answer<platform::ChildEnd> answer;
    ErrorNumber raised;
  };
  const Case cases[] = {
      {platform::DosError{2}, error::illegal_function_call},
      {platform::DosError{3}, error::illegal_function_call},
      {platform::DosError{5}, error::illegal_function_call},
      {platform::DosError{8}, error::out_of_memory},
      {platform::disk_critical_error(2), error::illegal_function_call},
  };
  for (const Case& c : cases) {
    programs.script.push_back({c.answer, {}});
    EXPECT_EQ(failure_of_run(worked_example), c.raised);
    EXPECT_TRUE(programs.requested.back().machine.ctrl_break);
    expect_machine_taken_back();
  }
  EXPECT_EQ(programs.requested.size(), std::size(cases));
}

// The command "del X" is the one text in use: one paragraph stays behind
// the data segment and the stack while the child runs.
TEST_F(CommandRunnerTest, MemoryIsTakenBackAsFarAsTheChildLeftIt) {
  struct Case {
    const char* name;
    int free_paragraphs_change;
    std::vector<std::uint16_t> requests;
    std::uint16_t block;
  };
  const Case cases[] = {
      {"a child that left memory in use", -0x0900, {0x1001, 0x9000, 0x8F00}, 0x8F00},
      {"a child that freed memory of its own", 0x0100, {0x1001, 0x9000}, 0x9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    process.block_paragraphs = 0x9000;
    process.free_paragraphs = 0x0800;
    process.resize_requests.clear();
    programs.script.push_back({platform::ChildEnd{0}, [&] {
                                 process.free_paragraphs =
                                     static_cast<std::uint16_t>(process.free_paragraphs + c.free_paragraphs_change);
                               }});
    EXPECT_EQ(value_of(runner.run_command(test_text("del X"))), 0);
    EXPECT_EQ(process.resize_requests, c.requests);
    expect_machine_taken_back(c.block);
    EXPECT_EQ(TextSpace::capacity(), std::size_t{c.block - 0x1000u} * 16);
  }
}

TEST_F(CommandRunnerTest, MemoryThatCannotBeTakenBackRaisesSevenWithTheRestTakenBack) {
  struct Case {
    const char* name;
    std::deque<platform::ResizeAnswer> answers;
    std::vector<std::uint16_t> requests;
  };
  const Case cases[] = {
      {"the largest size refused too", {{0, 0}, {8, 0x8F00}, {8, 0x8E00}}, {0x1001, 0x9000, 0x8F00}},
      // Asking for less than the block holds would give away the texts.
      {"the largest size below the block", {{0, 0}, {8, 0x1000}}, {0x1001, 0x9000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    process.block_paragraphs = 0x9000;
    process.resize_requests.clear();
    process.scripted_resizes = c.answers;
    EXPECT_EQ(failure_of_run("del X"), error::out_of_memory);
    EXPECT_EQ(process.resize_requests, c.requests);
    expect_machine_taken_back(0x1001);
    // The store is what the block kept: the command's paragraph.
    EXPECT_EQ(TextSpace::capacity(), 16u);
  }
}

// A child that stays resident in all the memory it was given: the texts in
// use are still the program's, in the block it kept, and the store holds
// no more than that block.
TEST_F(CommandRunnerTest, AChildThatKeepsItsMemoryLeavesTheStoreTheKeptBlock) {
  const Text settings_text = test_text(std::string(1000, 's'));
  programs.script.push_back({platform::ChildEnd{0}, [&] { process.free_paragraphs = 0; }});
  EXPECT_EQ(value_of(runner.run_command(test_text("del X"))), 0);
  // 1000 and 5 bytes in use: 63 paragraphs kept, 63 taken back.
  EXPECT_EQ(programs.requested.front().machine.block_paragraphs, 0x1000 + 63);
  expect_machine_taken_back(0x1000 + 63);
  EXPECT_EQ(TextSpace::capacity(), std::size_t{63} * 16);
  EXPECT_EQ(settings_text.bytes(), std::string(1000, 's'));
  // Room for the spare bytes of the last paragraph, not for more.
  EXPECT_EQ(testing::failure_of([] { return Text::of(std::string(63 * 16 - 1000 + 1, 'n')); }), error::out_of_string_space);
}

// A block that a child cut while DOS kept the program its owner, as the
// owner word alone would not show: the program gave back all it could
// spare, so the cut-off tail's block header lies in its own memory, and no
// handler may run on it, whether the tail is free again or taken.
TEST_F(CommandRunnerTest, ABlockCutWithItsOwnerKeptIsFarHeapCorruptBeforeItIsGrown) {
  for (const bool tail_taken : {false, true}) {
    SCOPED_TRACE(tail_taken ? "tail taken" : "tail free");
    process.block_paragraphs = 0x9000;
    process.free_paragraphs = 0x0800;
    process.resize_requests.clear();
    TextSpace::set_capacity(std::size_t{0x9000 - 0x1000} * 16);
    programs.script.push_back({platform::ChildEnd{0}, [&] {
                                 process.block_paragraphs = static_cast<std::uint16_t>(process.block_paragraphs - 1);
                                 process.free_paragraphs = tail_taken ? 0 : static_cast<std::uint16_t>(process.free_paragraphs + 1);
                               }});
    EXPECT_EQ(failure_of_run("del X"), error::far_heap_corrupt);
    EXPECT_EQ(process.resize_requests, (std::vector<std::uint16_t>{0x1001}));
    EXPECT_EQ(process.block_owner, sim::SimProcess::program_psp);
    EXPECT_EQ(TextSpace::capacity(), 0u);
    EXPECT_EQ(testing::failure_of([] { return Text::of("x"); }), error::out_of_string_space);
  }
}

// The owner word decides, whatever the size: a block that DOS counts free
// or another's is never asked for again.
TEST_F(CommandRunnerTest, ABlockThatIsNoLongerTheProgramsIsFarHeapCorruptWithTheRestTakenBack) {
  struct Case {
    const char* name;
    std::function<void()> child;
    bool stays_resident;
  };
  const Case cases[] = {
      {"freed", [&] { process.child_frees_block(); }, false},
      {"cut, so the child's, and freed with it", [&] { process.child_cuts_block(1); }, false},
      {"freed and taken by a resident child", [&] {
         process.child_frees_block();
         process.child_takes_largest_free_block();
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    process.block_paragraphs = 0x9000;
    process.free_paragraphs = 0x0800;
    process.block_owner = sim::SimProcess::program_psp;
    process.resize_requests.clear();
    TextSpace::set_capacity(std::size_t{0x9000 - 0x1000} * 16);
    programs.script.push_back({platform::ChildEnd{0}, c.child, c.stays_resident});
    EXPECT_EQ(failure_of_run("del X"), error::far_heap_corrupt);
    EXPECT_NE(process.block_owner, sim::SimProcess::program_psp);
    EXPECT_EQ(process.resize_requests, (std::vector<std::uint16_t>{0x1001}));
    for (const std::uint8_t number : vectors::own) {
      EXPECT_EQ(process.vectors.at(number), vectors::own_handler(number));
    }
    EXPECT_FALSE(process.ctrl_break);
    EXPECT_EQ(display.shape, platform::hidden_cursor_shape);
  }
}

// A child that made the block larger left it the program's: it is simply
// grown by what was given back.
TEST_F(CommandRunnerTest, ABlockAChildGrewWhileTheProgramKeptItIsGrownFromThere) {
  programs.script.push_back({platform::ChildEnd{0}, [&] {
                               process.block_paragraphs = static_cast<std::uint16_t>(process.block_paragraphs + 0x10);
                               process.free_paragraphs = static_cast<std::uint16_t>(process.free_paragraphs - 0x10);
                             }});
  EXPECT_EQ(value_of(runner.run_command(test_text("del X"))), 0);
  EXPECT_EQ(process.resize_requests, (std::vector<std::uint16_t>{0x1001, 0x9010}));
  expect_machine_taken_back(0x9010);
}

TEST_F(CommandRunnerTest, DamagedMemoryBookkeepingIsAStartUpFailure) {
  struct Case {
    std::deque<platform::ResizeAnswer> answers;
    ErrorNumber raised;
    bool child_started;
  };
  const Case cases[] = {
      {{{7, 0}}, error::dos_memory_arena_error, false},
      {{{9, 0}}, error::far_heap_corrupt, false},
      // Making the block smaller cannot lack memory: 8 there is damage too.
      {{{8, 0x0500}}, error::far_heap_corrupt, false},
      {{{0, 0x1000}, {7, 0}}, error::dos_memory_arena_error, true},
      {{{0, 0x1000}, {9, 0}}, error::far_heap_corrupt, true},
      {{{0, 0x1000}, {8, 0x8F00}, {7, 0}}, error::dos_memory_arena_error, true},
  };
  for (const Case& c : cases) {
    programs.requested.clear();
    process.block_paragraphs = 0x9000;
    process.scripted_resizes = c.answers;
    EXPECT_EQ(failure_of_run("del X"), c.raised);
    EXPECT_EQ(programs.requested.size(), c.child_started ? 1u : 0u);
    EXPECT_TRUE(process.scripted_resizes.empty());
  }
}

TEST_F(CommandRunnerTest, TheCtrlBreakSettingTheChildLeavesBecomesTheSystems) {
  programs.script.push_back({platform::ChildEnd{0}, [&] { process.set_ctrl_break_checking(false); }});
  value_of(runner.run_command(test_text("del X")));
  EXPECT_FALSE(settings.ctrl_break_checking);
  EXPECT_FALSE(process.ctrl_break);
  value_of(runner.run_command(test_text("del Y")));
  EXPECT_FALSE(programs.requested.back().machine.ctrl_break);
}

TEST_F(CommandRunnerTest, AChildThatLeavesTheCursorOnTheBottomRowMakesANewLine) {
  console.print_text(test_text("before"));
  display.show_text(23, "child output on row 24");
  programs.script.push_back({platform::ChildEnd{0}, [&] { display.place_cursor(0, 24, 7); }});
  value_of(runner.run_command(test_text("del X")));
  console.print_text(test_text("next"));
  // The text window (rows 1 to 24) scrolled up one row; row 25 kept still.
  EXPECT_EQ(display.row_text(22).substr(0, 22), "child output on row 24");
  EXPECT_EQ(display.row_text(23).substr(0, 5), "next ");
}

}  // namespace
}  // namespace trund
