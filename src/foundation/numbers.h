// Single-precision numbers: rounding, reading and the program's number texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumov {

// Nearest integer, halves to the even neighbour. Values beyond the 64-bit
// range saturate; the program compares them against small ranges only.
std::int64_t roundToInteger(float x);

// Largest whole number not greater than x (2.7 gives 2, -2.3 gives -3).
float roundDown(float x);

// Sign character (blank or "-") and up to seven significant digits, plain or
// exponent form: 247 gives " 247", 1e7 gives " 1E+07", 0.5 gives " .5".
std::string numberToText(float x);

// numberToText followed by one blank: a number written as a screen item.
std::string printedNumber(float x);
// The same written at out, which has room for printedNumberRoom bytes; gives
// the end of what was written.
constexpr int printedNumberRoom = 24;
char* writePrintedNumber(char* out, float x);

// The eight-column picture "########": rounded half up on the exact decimal
// value, right-aligned; wider results are "%" followed by the digits.
std::string pictureNumber(float x);
// The same picture written at out, which has room for pictureNumberRoom bytes;
// gives the end of what was written.
constexpr int pictureNumberRoom = 24;
char* writePictureNumber(char* out, float x);

// The value of the number at the start of t, blanks, tabs, CR and LF ignored,
// correctly rounded to single precision; beyond the range it saturates at the
// largest finite value of its sign. No number gives 0.
float readNumber(std::string_view t);

// The general ways of readNumber and pictureNumber, without their shortcuts for
// plain whole numbers; the shortcuts give exactly what these give.
float readNumberInGeneral(std::string_view t);
std::string pictureNumberInGeneral(float x);

}  // namespace lumov
