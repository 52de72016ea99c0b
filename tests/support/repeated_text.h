// A text written count times over, for the long and box-drawn texts of tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumov {

inline std::string repeated(const std::string& text, std::int64_t count) {
  std::string all;
  all.reserve(text.size() * static_cast<std::size_t>(count > 0 ? count : 0));
  for (std::int64_t i = 0; i < count; ++i) all += text;
  return all;
}

}  // namespace lumov
