/*
 * Checks the date and time texts on fixed readings, then the current ones through a test host
 * whose clock is set by hand, so no result depends on the real time.
 */
#include "foundation/clock.h"

#include <gtest/gtest.h>

#include "support/test_host.h"

namespace lumov {

namespace {

ClockReading at(int hour, int minute, int second, int hundredths) {
  ClockReading now;
  now.hour = hour;
  now.minute = minute;
  now.second = second;
  now.hundredths = hundredths;
  return now;
}

TEST(Clock, DateTextIsMonthDayYear) {
  ClockReading now;
  now.year = 1990, now.month = 12, now.day = 21;
  EXPECT_EQ(dateText(now), "12-21-1990");
  now.year = 2024, now.month = 3, now.day = 5;
  EXPECT_EQ(dateText(now), "03-05-2024");
}

TEST(Clock, TimeTextRoundsTheSeconds) {
  struct Case {
    ClockReading now;
    const char* expected;
  };
  // The carry starts at 50 hundredths: 16:59:59 with 99 brings the second to 60, then the minute
  // to 60, and the hour becomes 17.
  const Case cases[] = {
      {at(16, 45, 7, 0), "16:45:07"},   {at(16, 45, 7, 49), "16:45:07"},
      {at(16, 45, 7, 50), "16:45:08"},  {at(16, 45, 59, 50), "16:46:00"},
      {at(16, 59, 59, 99), "17:00:00"}, {at(0, 0, 0, 0), "00:00:00"},
      {at(23, 59, 59, 49), "23:59:59"}, {at(23, 59, 59, 50), "23:59:59"},  // never 24:00:00
      {at(23, 59, 59, 99), "23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(timeText(c.now), c.expected);
  }
}

TEST(Clock, CurrentTextsReadTheHostClock) {
  TestHost& testHost = useTestHost();
  // Assigns the whole reading, with the date back at its defaults, so the date must be set after
  // this.
  testHost.clock = at(23, 59, 59, 50);
  testHost.clock.year = 1990, testHost.clock.month = 12, testHost.clock.day = 21;
  EXPECT_EQ(currentDateText(), "12-21-1990");
  EXPECT_EQ(currentTimeText(), "23:59:59");
}

}  // namespace

}  // namespace lumov
