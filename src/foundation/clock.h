// The clock texts of the screens.
#pragma once

#include <string>

namespace lumov {

struct ClockReading {
  int year = 1990, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// "12-21-1990": month, day, year.
std::string dateText(const ClockReading& now);
// "16:45:07": seconds rounded from the hundredths, never past 23:59:59.
std::string timeText(const ClockReading& now);

// The same for the host's clock now.
std::string currentDateText();
std::string currentTimeText();

}  // namespace lumov
