// Numbers: readNumber against a plain reading of the same text, and the texts
// numberToText and pictureNumber make, read back.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/numbers.h"
#include "fuzz_support.h"

namespace {

// Compares with the ASCII range directly: fuzz input holds bytes above 127, and std::isdigit is
// undefined for a negative char.
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The number at the start of the text with blanks, tabs, CR and LF taken out
// first; the exponent letter D read as E; correctly rounded by strtof.
float plainReading(const std::string& text) {
  std::string clean;
  for (char c : text) {
    // Dropping blanks everywhere, not just in front, makes "1 2" read as 12 and "- 5" as -5.
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
  }
  std::size_t i = 0;
  std::string number;
  if (i < clean.size() && (clean[i] == '+' || clean[i] == '-')) number += clean[i++];
  bool digits = false, point = false;
  // A second point ends the number, so "1.2.3" reads as 1.2.
  for (; i < clean.size() && (isDigit(clean[i]) || (clean[i] == '.' && !point)); ++i) {
    if (clean[i] == '.') point = true;
    digits = digits || clean[i] != '.';
    number += clean[i];
  }
  // A sign or point without a digit, such as "-.", is 0.
  if (!digits) return 0.0f;
  // strchr also finds the terminating zero of its list, so a byte 0 in the input has to be ruled
  // out first.
  if (i < clean.size() && clean[i] != '\0' && std::strchr("EeDd", clean[i]) != nullptr) {
    ++i;
    std::string exponent = "e";
    if (i < clean.size() && (clean[i] == '+' || clean[i] == '-')) exponent += clean[i++];
    std::size_t first = i;
    for (; i < clean.size() && isDigit(clean[i]); ++i) exponent += clean[i];
    // An exponent letter without digits is left off: "5E+" reads as 5.
    if (i > first) number += exponent;
  }
  float value = std::strtof(number.c_str(), nullptr);
  // strtof gives infinity on overflow; the expected reading stops at the largest float, so "-1E99"
  // is -FLT_MAX.
  if (std::isinf(value)) value = value < 0 ? -FLT_MAX : FLT_MAX;
  return value;
}

void checkTexts(float x) {
  using namespace lumov;
  const std::string text = numberToText(x);
  if (text.empty() || (text[0] != ' ' && text[0] != '-') || text.size() > 14) {
    finding("numberToText gives \"" + shown(text) + "\"");
  }
  if (std::isfinite(x)) {
    const double back = readNumber(text);
    const double exact = x;
    // The tolerance is relative, so it shrinks to nothing at 0, which must read back exactly.
    if (std::fabs(back - exact) > std::fabs(exact) * 6e-7) {
      finding("numberToText(" + std::to_string(exact) + ") is \"" + text + "\", read back " +
              std::to_string(back));
    }
    // Rounds the magnitude, halves away from zero: 2.5 and -2.5 both give 3, and the sign is put
    // back below.
    const double whole = std::floor(std::fabs(exact) + 0.5);
    if (std::fabs(exact) < 1e7 && exact == std::floor(exact) && exact != 0 &&
        text != (x < 0 ? "-" : " ") + std::to_string(static_cast<std::int64_t>(whole))) {
      finding("numberToText of a whole number is \"" + text + "\"");
    }
    const std::string picture = pictureNumber(x);
    // The limit is 9999999.5, or 999999.5 for a negative number. Below it the picture is eight
    // characters, right-aligned: -2.5 rounds to -3, whose first character stands at index 8 - 2 =
    // 6. From the higher limits in the else branch on, a leading % is required; values between the
    // two, such as 12345678, are not checked.
    if (std::fabs(exact) < 9999999.5 - (x < 0 ? 9000000 : 0)) {
      const double value = whole == 0 ? 0 : (x < 0 ? -whole : whole);
      if (picture.size() != 8 || readNumber(picture) != static_cast<float>(value) ||
          picture.find_first_not_of(' ') !=
              picture.size() - std::to_string(static_cast<std::int64_t>(value)).size()) {
        finding("pictureNumber(" + std::to_string(exact) + ") is \"" + picture + "\"");
      }
    } else if (std::fabs(exact) >= (x < 0 ? 9999999.5 : 99999999.5) &&
               (picture.size() < 2 || picture[0] != '%')) {
      finding("pictureNumber(" + std::to_string(exact) + ") is \"" + picture + "\"");
    }
  } else {
    // For infinities and NaN the picture itself is not judged; the call only has to return.
    pictureNumber(x);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumov;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const float read = readNumber(text);
  const float plain = plainReading(text);
  // NaN differs even from itself, so two NaN readings need their own test to count as equal.
  if (read != plain && !(std::isnan(read) && std::isnan(plain))) {
    finding("readNumber(\"" + shown(text) + "\") is " + std::to_string(read) + ", not " +
            std::to_string(plain));
  }
  checkTexts(read);
  // The first four bytes as a float: every bit pattern, infinities and NaN too.
  if (size >= 4) {
    float bits;
    // Copied bytewise because the input need not be aligned for a float.
    std::memcpy(&bits, data, sizeof bits);
    checkTexts(bits);
    roundToInteger(bits);
  }
  return 0;
}
