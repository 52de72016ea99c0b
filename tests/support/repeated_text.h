// A text written count times over, for the long and box-drawn texts of tests.
#pragma once

#include <string>

namespace lumov {

inline std::string repeated(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

}  // namespace lumov
