/*
 * Checks the clock and date texts against readings scripted into a simulated clock. Hundredths
 * decide the rounding of the time, and a carry can run through seconds, minutes and hours.
 */
#include "services/clock_text.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/sim_clock.h"
#include "test_values.h"

namespace trund {
namespace {

struct TimeCase {
  platform::DosTime reading;
  std::string text;
};

TEST(TimeText, RoundsToTheNearestSecondWithoutWrappingTheHour) {
  // Hundredths of 50 and more round up: 09:05:59.60 carries into the minute and gives 09:06:00,
  // while 23:59:59.50 gives 24:00:00 and not 00:00:00.
  const TimeCase cases[] = {
      {{9, 5, 30, 20}, "09:05:30"},  {{10, 59, 59, 49}, "10:59:59"}, {{10, 59, 59, 50}, "11:00:00"},
      {{9, 5, 59, 60}, "09:06:00"},  {{23, 59, 59, 50}, "24:00:00"}, {{23, 59, 59, 99}, "24:00:00"},
      {{23, 59, 59, 49}, "23:59:59"}, {{0, 0, 0, 0}, "00:00:00"},   {{12, 30, 8, 50}, "12:30:09"},
  };
  for (const TimeCase& c : cases) {
    sim::SimClock clock;
    clock.readings = {c.reading};
    EXPECT_EQ(value_of(time_text(clock)).bytes(), c.text) << c.text;
  }
}

TEST(TimeText, EachCallReadsTheClockAgain) {
  sim::SimClock clock;
  // One reading rounds down and the other up, so a text kept from the first call would show.
  clock.readings = {{10, 59, 59, 40}, {10, 59, 59, 55}};
  EXPECT_EQ(value_of(time_text(clock)).bytes(), "10:59:59");
  EXPECT_EQ(value_of(time_text(clock)).bytes(), "11:00:00");
  EXPECT_EQ(clock.time_reads, 2);
}

struct DateCase {
  platform::DosDate reading;
  std::string text;
};

TEST(DateText, MonthDayAndYearWithTheCenturyRule) {
  // The century is written as 19 or 20 before the last two digits, so 1899 reads 1999 and 2150
  // reads 2050.
  const DateCase cases[] = {
      {{1996, 6, 14}, "06-14-1996"}, {{1980, 1, 1}, "01-01-1980"}, {{1999, 12, 31}, "12-31-1999"},
      {{2000, 2, 29}, "02-29-2000"}, {{2099, 12, 31}, "12-31-2099"},
      // Outside what DOS reports: the century digit rule and the last two
      // digits of the year.
      {{1970, 1, 1}, "01-01-1970"}, {{1899, 3, 4}, "03-04-1999"}, {{2150, 7, 8}, "07-08-2050"},
  };
  for (const DateCase& c : cases) {
    sim::SimClock clock;
    clock.today = c.reading;
    EXPECT_EQ(value_of(date_text(clock)).bytes(), c.text) << c.text;
  }
}

}  // namespace
}  // namespace trund
