#include "foundation/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace lumov {

namespace {

struct TextCase {
  float x;
  const char* expected;
};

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

TEST(Numbers, EveryWholeNumberBelowTenMillionIsItsDigits) {
  for (long i = 0; i < 10000000; i += 997) {
    ASSERT_EQ(numberToText(static_cast<float>(i)), " " + std::to_string(i));
    ASSERT_EQ(numberToText(static_cast<float>(-i - 1)), "-" + std::to_string(i + 1));
  }
}

TEST(Numbers, PrintedNumberAddsOneBlank) {
  EXPECT_EQ(printedNumber(1234.0f), " 1234 ");
  EXPECT_EQ(printedNumber(-3.0f), "-3 ");
}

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
    EXPECT_EQ(readNumber(c.text), c.expected);
  }
}

TEST(Numbers, ReadNumberOfHugeDigitStrings) {
  EXPECT_EQ(readNumber(std::string(100000, '0') + "1"), 1.0f);
  EXPECT_EQ(readNumber("0." + std::string(100000, '0') + "1E100002"), 10.0f);
  EXPECT_EQ(readNumber(std::string(100000, '9')), FLT_MAX);
  // A far digit just above the halfway point still decides the rounding.
  EXPECT_EQ(readNumber("16777217." + std::string(300, '0') + "1"), 16777218.0f);
}

TEST(Numbers, RoundToIntegerHalvesToEven) {
  struct Case {
    float x;
    long expected;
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
      {1e10f, 10000000000L},
      {-1e10f, -10000000000L},
      {3e38f, LONG_MAX},
      {-3e38f, LONG_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(roundToInteger(c.x), c.expected);
  }
}

TEST(Numbers, RoundDown) {
  EXPECT_EQ(roundDown(2.7f), 2.0f);
  EXPECT_EQ(roundDown(-2.3f), -3.0f);
  EXPECT_EQ(roundDown(13.5f), 13.0f);
  EXPECT_EQ(roundDown(5.0f), 5.0f);
  EXPECT_EQ(roundDown(1e20f), 1e20f);
}

}  // namespace

}  // namespace lumov
