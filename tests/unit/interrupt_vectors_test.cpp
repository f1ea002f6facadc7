/*
 * Follows the interrupt vectors of a program that runs child programs. take_over installs the
 * program's own handlers, give_to_child restores the system's for the child, take_back_from_child
 * installs the own ones again and put_back restores everything at the end. Displaced keyboard and
 * timer handlers are parked in two spare vectors and the user-tick handler in the settings, so the
 * same process and settings go through every call.
 */
#include "services/interrupt_vectors.h"

#include <gtest/gtest.h>

#include "sim/sim_process.h"

namespace trund {
namespace {

// The address the tests expect in a vector nobody has changed; it differs for each number, so
// handlers restored to the wrong vector are noticed.
constexpr std::uint32_t system_handler(std::uint8_t number) { return 0xF000'0000u + number; }

class InterruptVectorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The spare vectors get contents of their own before take_over, which has to save these and
    // give them back later.
    process.vectors = {{vectors::kept_keyboard, 0x1111'0000}, {vectors::kept_timer, 0x2222'0000}};
    vectors::take_over(process, settings);
  }

  sim::SimProcess process;
  SystemSettings settings;
};

TEST_F(InterruptVectorsTest, TakeOverInstallsTheOwnHandlersAndKeepsTheSystemsElsewhere) {
  for (const std::uint8_t number : vectors::own) {
    EXPECT_EQ(process.interrupt_vector(number), vectors::own_handler(number));
    // Without this difference the check above would also pass if nothing had been installed.
    EXPECT_NE(vectors::own_handler(number), system_handler(number));
  }
  EXPECT_EQ(process.interrupt_vector(vectors::kept_keyboard), system_handler(vectors::keyboard));
  EXPECT_EQ(process.interrupt_vector(vectors::kept_timer), system_handler(vectors::timer));
  EXPECT_EQ(settings.kept_user_tick, system_handler(vectors::user_tick));
  // The program has no keyboard, timer or user-tick handler of its own.
  EXPECT_EQ(process.interrupt_vector(vectors::keyboard), system_handler(vectors::keyboard));
  EXPECT_EQ(process.interrupt_vector(vectors::user_tick), system_handler(vectors::user_tick));
}

TEST_F(InterruptVectorsTest, TheChildSeesTheMachineAsWithoutTheProgram) {
  vectors::give_to_child(process, settings);
  for (const std::uint8_t number : {vectors::critical_error, vectors::divide_error, vectors::overflow,
                                    vectors::keyboard, vectors::timer, vectors::user_tick}) {
    EXPECT_EQ(process.interrupt_vector(number), system_handler(number)) << int{number};
  }
  EXPECT_EQ(process.interrupt_vector(vectors::kept_keyboard), 0x1111'0000u);
  EXPECT_EQ(process.interrupt_vector(vectors::kept_timer), 0x2222'0000u);
}

TEST_F(InterruptVectorsTest, AResidentChildsKeyboardAndTimerHooksStayButItsUserTickHookDoesNot) {
  vectors::give_to_child(process, settings);
  // Plays a child that stays resident and leaves its hooks in three vectors.
  process.set_interrupt_vector(vectors::keyboard, 0x3333'0009);
  process.set_interrupt_vector(vectors::timer, 0x3333'0008);
  process.set_interrupt_vector(vectors::user_tick, 0x3333'001C);
  vectors::take_back_from_child(process, settings);

  for (const std::uint8_t number : vectors::own) {
    EXPECT_EQ(process.interrupt_vector(number), vectors::own_handler(number));
  }
  // The hooks found on return now count as the handlers to keep, in place of the system's.
  EXPECT_EQ(process.interrupt_vector(vectors::kept_keyboard), 0x3333'0009u);
  EXPECT_EQ(process.interrupt_vector(vectors::kept_timer), 0x3333'0008u);
  EXPECT_EQ(process.interrupt_vector(vectors::user_tick), system_handler(vectors::user_tick));
  EXPECT_EQ(settings.kept_user_tick, system_handler(vectors::user_tick));

  // A second child must find the first one's keyboard and timer hooks, and the spare vector must
  // show its first contents again, not the parked hook.
  vectors::give_to_child(process, settings);
  EXPECT_EQ(process.interrupt_vector(vectors::keyboard), 0x3333'0009u);
  EXPECT_EQ(process.interrupt_vector(vectors::timer), 0x3333'0008u);
  EXPECT_EQ(process.interrupt_vector(vectors::user_tick), system_handler(vectors::user_tick));
  EXPECT_EQ(process.interrupt_vector(vectors::kept_keyboard), 0x1111'0000u);
}

TEST_F(InterruptVectorsTest, PutBackRestoresEveryVectorTakenOver) {
  // Going through a child first shows that put_back also works on what was taken back, not only on
  // the first take-over.
  vectors::give_to_child(process, settings);
  vectors::take_back_from_child(process, settings);
  vectors::put_back(process, settings);
  for (const std::uint8_t number : vectors::own) {
    EXPECT_EQ(process.interrupt_vector(number), system_handler(number));
  }
  EXPECT_EQ(process.interrupt_vector(vectors::kept_keyboard), 0x1111'0000u);
  EXPECT_EQ(process.interrupt_vector(vectors::kept_timer), 0x2222'0000u);
}

TEST(InterruptVectorsPutBack, BeforeTakeOverTouchesNothing) {
  sim::SimProcess process;
  vectors::put_back(process, SystemSettings{});
  // Counting writes is stricter than comparing values: writing back an equal value would fail too.
  EXPECT_TRUE(process.vector_writes.empty());
}

}  // namespace
}  // namespace trund
