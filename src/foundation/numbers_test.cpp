/*
 * Checks rounding, reading and number texts in two ways. Tables pin down exact results at the
 * edges of each rule, and longer loops compare the functions with a second way of getting the same
 * answer: the general functions without shortcuts, or a slow restatement of the rule in this file.
 * A change to a shortcut must therefore keep both kinds of test passing. The random loops use
 * fixed seeds, so a failure can be repeated.
 */
#include "foundation/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace lumov {

namespace {

// A row for the tests that turn a number into text; the expected text also serves as the trace
// that names a failing row.
struct TextCase {
  float x;
  const char* expected;
};

// The rows cover the plain and exponent forms and the borders between them. 0.5 keeps one digit
// with power -1, so nothing stands before the point and the text is " .5". 1e-7 is 1 x 10^-7 and
// still plain, but 1.5e-7 is 15 x 10^-8, a power below -7, and takes the exponent form.
TEST(Numbers, NumberToText) {
  const TextCase cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {5.0f, " 5"},
      {-3.0f, "-3"},
      {247.0f, " 247"},
      {1234.5f, " 1234.5"},
      {0.5f, " .5"},
      {0.1f, " .1"},
      {-0.25f, "-.25"},
      {999.0f * 1024.0f, " 1022976"},
      {9999999.0f, " 9999999"},
      {1e7f, " 1E+07"},
      {12000.0f * 1024.0f, " 1.2288E+07"},
      {1e7f + 384.0f, " 1.000038E+07"},
      {123456789.0f, " 1.234568E+08"},
      // The eighth digit of the exact value rounds half up, ties included.
      {12345665.0f, " 1.234567E+07"},
      {1234566.5f, " 1234567"},
      {1.2345675f, " 1.234568"},  // exactly 1.234567523...
      {123.45675f, " 123.4567"},  // exactly 123.456748962...
      // Digits past the eighth never take part: 0.12345674633... is not rounded
      // to 0.1234567|5 first.
      {0.12345675f, " .1234567"},
      {99999.99609375f, " 100000"},  // the carry runs through all seven digits
      {1e-7f, " .0000001"},          // the exponent -7 is still plain
      {1.5e-7f, " 1.5E-07"},
      {1e-8f, " 1E-08"},
      {0.3f, " .3"},
      {1e20f, " 1E+20"},
      {-2.5e12f, "-2.5E+12"},
      {FLT_MAX, " 3.402823E+38"},
      {-FLT_MAX, "-3.402823E+38"},
      {std::numeric_limits<float>::infinity(), " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(numberToText(c.x), c.expected);
  }
}

// Steps of 997 sample the range at 10031 values with varied last digits. The negative side uses -i
// - 1 so that it starts at -1: minus zero prints as " 0", without a sign. All these values are
// below 2^24, so the conversion to float is exact.
TEST(Numbers, EveryWholeNumberBelowTenMillionIsItsDigits) {
  for (std::int64_t i = 0; i < 10000000; i += 997) {
    ASSERT_EQ(numberToText(static_cast<float>(i)), " " + std::to_string(i));
    ASSERT_EQ(numberToText(static_cast<float>(-i - 1)), "-" + std::to_string(i + 1));
  }
}

TEST(Numbers, PrintedNumberAddsOneBlank) {
  EXPECT_EQ(printedNumber(1234.0f), " 1234 ");
  EXPECT_EQ(printedNumber(-3.0f), "-3 ");
}

// Rounding works on the magnitude, so -0.5 becomes -1, while -0.4 becomes 0 and loses its sign.
// The sign takes up a column: -1234567 just fills the eight, -12345678 needs nine and gets "%". Up
// to twelve characters the digits are kept; from thirteen on the exponent form follows the "%".
TEST(Numbers, PictureNumber) {
  const TextCase cases[] = {
      {1024.0f, "    1024"},
      {0.0f, "       0"},
      {0.4f, "       0"},
      {-0.4f, "       0"},
      {-0.0f, "       0"},
      {1023.5f, "    1024"},
      {2.5f, "       3"},
      {std::nextafter(2.5f, 0.0f), "       2"},
      {-0.5f, "      -1"},
      {-3.0f, "      -3"},
      {999.0f * 1024.0f, " 1022976"},
      {12345678.0f, "12345678"},
      {-1234567.0f, "-1234567"},
      {-12345678.0f, "%-12345678"},
      {123456789.0f, "%123456792"},
      {68719476736.0f, "%68719476736"},      // 2^36
      {-68719476736.0f, "%-68719476736"},    // twelve characters
      {-549755813888.0f, "%-5.497558E+11"},  // thirteen: exponent form
      {0x1p40f, "%1.099512E+12"},            // thirteen digits
      {FLT_MAX, "%3.402823E+38"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(pictureNumber(c.x), c.expected);
  }
}

// Reading stops at the first character that cannot continue the number, so "1,024" gives 1 and
// "1.2.3" gives 1.2. Blanks do not stop it: "2 47" is 247. An exponent marker without digits after
// it counts as exponent 0.
TEST(Numbers, ReadNumber) {
  struct Case {
    const char* text;
    float expected;
  };
  const Case cases[] = {
      {" 247", 247.0f},
      {"2 47", 247.0f},
      {"1 2", 12.0f},
      {"12.5K", 12.5f},
      {"12K", 12.0f},
      {"", 0.0f},
      {"1E3", 1000.0f},
      {"1,024", 1.0f},
      {"abc", 0.0f},
      {"-", 0.0f},
      {"--5", 0.0f},
      {".", 0.0f},
      {"E5", 0.0f},
      {"+5", 5.0f},
      {"\t- 3\r\n", -3.0f},
      {".5", 0.5f},
      {"1.2.3", 1.2f},
      {"1d2", 100.0f},
      {"2.5e-1", 0.25f},
      {"1E +2", 100.0f},
      {"1E", 1.0f},
      {"1Ex", 1.0f},
      {"0.1", 0.1f},
      {"007", 7.0f},
      {"-0", 0.0f},
      // Correct rounding of the exact value, not by way of a double.
      {"16777217", 16777216.0f},
      {"16777217.00000000000000000001", 16777218.0f},
      {"1E39", FLT_MAX},
      {"-1E39", -FLT_MAX},
      {"3.4028236E38", FLT_MAX},
      {"1E999999999999999999999999999", FLT_MAX},
      {"1E-999999999999999999999999999", 0.0f},
      {"1E-45", std::numeric_limits<float>::denorm_min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // This comparison takes -0 and 0 as equal, so the sign of a zero result is not checked here;
    // the shortcut test below compares bits.
    EXPECT_EQ(readNumber(c.text), c.expected);
  }
}

// Zeros at the front are counted, not stored: in the second text they shift the point by -100000,
// the exponent adds 100002, and 0.1 x 10^2 gives 10. The last text has 309 significant digits,
// more than the 150 kept, so its final 1 survives only through the sticky digit.
TEST(Numbers, ReadNumberOfHugeDigitStrings) {
  EXPECT_EQ(readNumber(std::string(100000, '0') + "1"), 1.0f);
  EXPECT_EQ(readNumber("0." + std::string(100000, '0') + "1E100002"), 10.0f);
  EXPECT_EQ(readNumber(std::string(100000, '9')), FLT_MAX);
  // A far digit just above the halfway point still decides the rounding.
  EXPECT_EQ(readNumber("16777217." + std::string(300, '0') + "1"), 16777218.0f);
}

// Halves at both signs tell this rule from rounding half up: 2.5 goes down to 2 and 3.5 up to 4.
// The last two rows lie beyond the 64-bit range and saturate.
TEST(Numbers, RoundToIntegerHalvesToEven) {
  struct Case {
    float x;
    std::int64_t expected;
  };
  const Case cases[] = {
      {2.5f, 2},
      {3.5f, 4},
      {-2.5f, -2},
      {-3.5f, -4},
      {0.5f, 0},
      {1.5f, 2},
      {2.6f, 3},
      {-0.4f, 0},
      {31.0f, 31},
      {std::nextafter(2.5f, 3.0f), 3},
      {1e10f, 10000000000},
      {-1e10f, -10000000000},
      {3e38f, std::numeric_limits<std::int64_t>::max()},
      {-3e38f, std::numeric_limits<std::int64_t>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(roundToInteger(c.x), c.expected);
  }
}

// The negative row tells floor from cutting off the fraction, which would give -2.
TEST(Numbers, RoundDown) {
  EXPECT_EQ(roundDown(2.7f), 2.0f);
  EXPECT_EQ(roundDown(-2.3f), -3.0f);
  EXPECT_EQ(roundDown(13.5f), 13.0f);
  EXPECT_EQ(roundDown(5.0f), 5.0f);
  EXPECT_EQ(roundDown(1e20f), 1e20f);
}

// Two floats alike to the bit, so that -0 and 0 tell apart.
bool sameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The shortcut takes at most seven digits, counting leading zeros. So "9999999" stays in it, while
// "12345678" and even "0000000012" go the general way. Texts without digits, such as "" and
// blanks, must give a plain 0 both ways.
TEST(Numbers, ReadNumberShortcutGivesWhatTheGeneralWayGives) {
  const char* const table[] = {
      "",
      "    ",
      " 12 ",
      "1 2 ",
      "0000",
      "9999",
      "   0",
      "1E3 ",
      "1,0 ",
      ".5  ",
      " -5 ",
      "+5  ",
      "12K ",
      "\t12\r",
      "\n1\n2",
      "1234567",
      "12345678",
      "0000000012",
      "9999999",
      "16777217",
      " 1 2 3 4 5 6 7 ",
      "1.",
      "1e",
      "d",
      "  - ",
      "1 .5",
      ("\x80"
       "12"),  // two literals: the escape ends before "12"
      "12\x1a",
  };
  for (const char* text : table) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(sameBits(readNumber(text), readNumberInGeneral(text)));
  }
  // Every size column of a whole number, as lists write them and otherwise.
  char field[16];
  for (int size = 0; size <= 9999; ++size) {
    for (const char* format : {"%3d ", "%-4d", "%4d", "%03d ", " %d "}) {
      std::snprintf(field, sizeof field, format, size);
      ASSERT_TRUE(sameBits(readNumber(field), readNumberInGeneral(field))) << field;
    }
  }
  // Short texts of the characters that can start, continue or end a number.
  const char alphabet[] = " 0123456789.+-eEdD,\t\r\nK";
  std::mt19937 random(1994);
  for (int i = 0; i < 300000; ++i) {
    std::string text(random() % 12, ' ');
    // The 1 taken off leaves out the terminating NUL of the alphabet.
    for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
    ASSERT_TRUE(sameBits(readNumber(text), readNumberInGeneral(text))) << '"' << text << '"';
  }
}

// The shortcut covers whole values from 0 to below 2^24, so 16777215 and 16777216 stand on either
// side of its border. -0 passes its test for x >= 0 and must still print without a sign.
TEST(Numbers, PictureShortcutGivesWhatTheGeneralWayGives) {
  const float table[] = {0.0f,
                         -0.0f,
                         0.5f,
                         -0.5f,
                         1.5f,
                         1023.5f,
                         16777215.0f,
                         16777216.0f,
                         16777218.0f,
                         99999999.0f,
                         -1.0f,
                         -16777215.0f,
                         1e12f,
                         FLT_MAX,
                         -FLT_MAX,
                         std::nextafter(16777216.0f, 0.0f),
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::denorm_min()};
  for (float x : table) {
    SCOPED_TRACE(x);
    EXPECT_EQ(pictureNumber(x), pictureNumberInGeneral(x));
  }
  // Every size a list can hold, in bytes, and every whole number up to 2^20.
  for (int size = 0; size <= 9999; ++size) {
    const float bytes = static_cast<float>(size) * 1024.0f;
    ASSERT_EQ(pictureNumber(bytes), pictureNumberInGeneral(bytes)) << size;
    // A quarter of 1024 is 256, so these values are whole numbers of bytes too and also take the
    // shortcut.
    const float fraction = (static_cast<float>(size) + 0.25f) * 1024.0f;
    ASSERT_EQ(pictureNumber(fraction), pictureNumberInGeneral(fraction)) << size;
  }
  for (int whole = 0; whole <= 1 << 20; ++whole) {
    ASSERT_EQ(pictureNumber(static_cast<float>(whole)),
              pictureNumberInGeneral(static_cast<float>(whole)));
  }
  // Any bit pattern but NaN, which no reading gives.
  std::mt19937 random(1990);
  for (int i = 0; i < 300000; ++i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(random());
    float x;
    std::memcpy(&x, &bits, sizeof x);
    if (std::isnan(x)) continue;
    ASSERT_EQ(pictureNumber(x), pictureNumberInGeneral(x)) << x;
  }
}

// The text of a whole number of eight digits or more by the rule spelled out:
// seven digits, the eighth rounding half up, trailing zeros dropped, exponent form.
std::string wholeNumberText(std::uint64_t value) {
  // Needs at least eight digits, since the eighth is read below. For 999999995904 the first seven
  // are 9999999 and the eighth is 9, so the carry makes 1000000, the exponent goes from 11 to 12,
  // and the text is " 1E+12".
  const std::string digits = std::to_string(value);
  int exponent = static_cast<int>(digits.size()) - 1;
  std::int64_t seven = std::stoll(digits.substr(0, 7));
  if (digits[7] >= '5' && ++seven == 10000000) {
    seven = 1000000;
    ++exponent;
  }
  std::string kept = std::to_string(seven);
  while (kept.back() == '0') kept.pop_back();
  std::string text = " " + kept.substr(0, 1);
  if (kept.size() > 1) text += "." + kept.substr(1);
  return text + "E+" + (exponent < 10 ? "0" : "") + std::to_string(exponent);
}

TEST(Numbers, LargeWholeNumbersFollowTheSevenDigitRule) {
  // Floats near 10^8 lie 8 apart, so 99999995 and 99999990 are both stored as 99999992 and round
  // down. The carry is tested by 1e12f, stored as 999999995904. 4294967040 is the last float below
  // 2^32, where numberToText changes from its 32-bit way to the general one.
  const float table[] = {1e7f,         12000.0f * 1024.0f, 1e7f + 384.0f, 99999995.0f, 99999990.0f,
                         123456789.0f, 4294967040.0f,      4294967296.0f, 1e12f};
  for (float x : table) {
    SCOPED_TRACE(x);
    EXPECT_EQ(numberToText(x), wholeNumberText(static_cast<std::uint64_t>(x)));
    EXPECT_EQ(printedNumber(x), wholeNumberText(static_cast<std::uint64_t>(x)) + " ");
  }
  std::mt19937_64 random(2024);
  for (int i = 0; i < 300000; ++i) {
    // The expected text is made from x, not from the drawn integer, because the conversion to
    // float may already have rounded it. The range reaches past 2^32, so both ways are used.
    const float x = static_cast<float>(10000000 + random() % (std::uint64_t{1} << 36));
    ASSERT_EQ(numberToText(x), wholeNumberText(static_cast<std::uint64_t>(x))) << x;
  }
}

TEST(Numbers, RoundToIntegerOfWholeValuesAndOthers) {
  // Rounded as the halves-to-even rule says, computed here the slow way.
  auto expected = [](float x) {
    const double whole = std::floor(static_cast<double>(x));
    const double fraction = static_cast<double>(x) - whole;
    // fmod keeps the sign of its first argument, so an odd negative value gives -1; hence the
    // comparison with 0. For -2.5 the floor is -3, which is odd, and the result is -2.
    const bool odd = std::fmod(whole, 2.0) != 0.0;
    return static_cast<std::int64_t>(fraction > 0.5 || (fraction == 0.5 && odd) ? whole + 1
                                                                                : whole);
  };
  std::mt19937 random(7);
  for (int i = 0; i < 300000; ++i) {
    // Dividing by 1, 2, 4 or 8 is exact and yields many ties at one half, along with quarters and
    // eighths.
    const float x = static_cast<float>(static_cast<int>(random() % 20000000) - 10000000) /
                    static_cast<float>(1 << (random() % 4));
    ASSERT_EQ(roundToInteger(x), expected(x)) << x;
  }
  // Both ends of the range in which roundToInteger tries its shortcut, and the next whole numbers
  // outside it.
  for (float x : {-0x1p23f, 0x1p23f, 0x1p23f + 1.0f, -0x1p23f - 1.0f, 31.0f, -0.0f}) {
    EXPECT_EQ(roundToInteger(x), expected(x)) << x;
  }
}

}  // namespace

}  // namespace lumov
