#include "services/clock_text.h"

#include <string>

namespace trund {

namespace {

// A two-digit field: decimal, with a leading zero below 10.
void append_two_digits(std::string& text, unsigned value) {
  text.push_back(static_cast<char>('0' + value / 10 % 10));
  text.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

Outcome<Text> date_text(platform::Clock& clock) {
  const platform::DosDate today = clock.date();
  std::string text;
  append_two_digits(text, today.month);
  text.push_back('-');
  append_two_digits(text, today.day);
  text.push_back('-');
  // The century is "19" while the year minus 1900 is below 100, else "20";
  // then come the year's last two digits. DOS only reports 1980 to 2099,
  // where this is the year itself. A host clock can report any year: one
  // before 1900 reads "19" and its last two digits (1899 gives "1999"), one
  // from 2100 on "20" and its last two digits (2150 gives "2050"), so the
  // text keeps its ten bytes.
  text.append(today.year < 2000 ? "19" : "20");
  append_two_digits(text, today.year % 100u);
  return Text::of(text);
}

Outcome<Text> time_text(platform::Clock& clock) {
  const platform::DosTime now = clock.time();
  unsigned hour = now.hour;
  unsigned minute = now.minute;
  unsigned second = now.second;
  // To the nearest second. The hour is not wrapped and the date is not
  // touched, so the last half second of the day reads "24:00:00".
  if (now.hundredths >= 50) ++second;
  if (second == 60) {
    second = 0;
    ++minute;
  }
  if (minute == 60) {
    minute = 0;
    ++hour;
  }
  std::string text;
  append_two_digits(text, hour);
  text.push_back(':');
  append_two_digits(text, minute);
  text.push_back(':');
  append_two_digits(text, second);
  return Text::of(text);
}

}  // namespace trund
