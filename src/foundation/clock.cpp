#include "foundation/clock.h"

#include <cstdio>

#include "foundation/host.h"

namespace lumov {

std::string dateText(const ClockReading& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

std::string timeText(const ClockReading& now) {
  int hour = now.hour, minute = now.minute, second = now.second;
  if (now.hundredths >= 50 && ++second == 60) {
    second = 0;
    if (++minute == 60) {
      minute = 0;
      ++hour;
    }
  }
  // The last half second of the day stays on its last second rather than
  // showing a 24:00:00 that no clock reads.
  if (hour >= 24) {
    hour = 23;
    minute = 59;
    second = 59;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
  return text;
}

std::string currentDateText() {
  return dateText(host().clockReading());
}
std::string currentTimeText() {
  return timeText(host().clockReading());
}

}  // namespace lumov
