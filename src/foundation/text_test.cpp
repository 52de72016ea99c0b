/*
 * Pins down the edge rules of the text operations. One table runs every operation through its
 * ordinary and extreme arguments, with a null expectation standing for run-time error 5. The
 * separate tests cover what the table does not express: the operation named in the error, a text
 * left alone by a failed call, error 14, 64-bit arguments, zero bytes, long texts and the order of
 * comparison.
 */
#include "foundation/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "foundation/run_time_error.h"

namespace lumov {

namespace {

// One row of the table. The call is wrapped in a function so that it runs inside the loop, where
// its error can be caught and tied to the row.
struct EdgeCase {
  const char* what;
  std::function<std::string()> run;
  const char* expected;  // nullptr: run-time error 5
};

// Turns a position into text, so that findText fits the same table as the operations that return
// strings.
std::string number(std::int64_t n) {
  return std::to_string(n);
}

// Works on its own copy of t and returns it, since overwriteAt changes its argument in place and
// returns nothing.
std::string overwritten(std::string t, std::int64_t start, std::int64_t n, const std::string& s) {
  overwriteAt(t, start, n, s);
  return t;
}

std::string overwritten(std::string t, std::int64_t start, const std::string& s) {
  overwriteAt(t, start, s);
  return t;
}

TEST(Text, EdgeRulesOfEveryOperation) {
  // Rows sit in pairs around each limit. For instance, findText with an empty p gives 3 from
  // position 3 of "ABC" but 0 from position 4, and start 0 in an empty t must still raise, which
  // shows that start is checked before the empty text returns 0.
  const EdgeCase cases[] = {
      {"leftPart longer than t", [] { return leftPart("ABC", 5); }, "ABC"},
      {"leftPart 2", [] { return leftPart("ABC", 2); }, "AB"},
      {"leftPart 0", [] { return leftPart("ABC", 0); }, ""},
      {"leftPart -1", [] { return leftPart("ABC", -1); }, nullptr},
      {"rightPart 0", [] { return rightPart("ABC", 0); }, ""},
      {"rightPart 2", [] { return rightPart("ABC", 2); }, "BC"},
      {"rightPart longer than t", [] { return rightPart("ABC", 9); }, "ABC"},
      {"rightPart -1", [] { return rightPart("ABC", -1); }, nullptr},
      {"midPart past the end", [] { return midPart("ABC", 4, 2); }, ""},
      {"midPart fewer left than n", [] { return midPart("ABC", 2, 5); }, "BC"},
      {"midPart 2 for 1", [] { return midPart("ABC", 2, 1); }, "B"},
      {"midPart n 0", [] { return midPart("ABC", 1, 0); }, ""},
      {"midPart start 0", [] { return midPart("ABC", 0, 1); }, nullptr},
      {"midPart n -1", [] { return midPart("ABC", 1, -1); }, nullptr},
      {"midPart without n", [] { return midPart("ABC", 2); }, "BC"},
      {"midPart without n past the end", [] { return midPart("ABC", 9); }, ""},
      {"midPart without n start 0", [] { return midPart("ABC", 0); }, nullptr},
      {"findText slash", [] { return number(findText("A/B/C", "/")); }, "2"},
      {"findText from 3", [] { return number(findText(3, "A/B/C", "/")); }, "4"},
      {"findText none", [] { return number(findText("A/B/C", "x")); }, "0"},
      {"findText at start", [] { return number(findText(2, "A/B/C", "/")); }, "2"},
      {"findText codes only", [] { return number(findText("abc", "B")); }, "0"},
      {"findText empty p", [] { return number(findText("ABC", "")); }, "1"},
      {"findText empty p from 3", [] { return number(findText(3, "ABC", "")); }, "3"},
      {"findText empty p past the end", [] { return number(findText(4, "ABC", "")); }, "0"},
      {"findText empty p in empty t", [] { return number(findText("", "")); }, "0"},
      {"findText in empty t", [] { return number(findText("", "A")); }, "0"},
      {"findText start past the end", [] { return number(findText(9, "ABC", "C")); }, "0"},
      {"findText start 0", [] { return number(findText(0, "ABC", "A")); }, nullptr},
      {"findText start 0 in empty t", [] { return number(findText(0, "", "")); }, nullptr},
      {"overwriteAt 2 for 1", [] { return overwritten("ABCDE", 2, 1, "0"); }, "A0CDE"},
      {"overwriteAt n above s", [] { return overwritten("ABCDE", 2, 9, "xy"); }, "AxyDE"},
      {"overwriteAt n 0", [] { return overwritten("ABC", 1, 0, "xy"); }, "ABC"},
      {"overwriteAt unlimited at 3", [] { return overwritten("ABC", 3, "XYZ"); }, "ABX"},
      {"overwriteAt unlimited short s", [] { return overwritten("ABCD", 2, "x"); }, "AxCD"},
      {"overwriteAt empty s", [] { return overwritten("ABC", 2, ""); }, "ABC"},
      {"overwriteAt at 4", [] { return overwritten("ABC", 4, "X"); }, nullptr},
      {"overwriteAt at 0", [] { return overwritten("ABC", 0, 1, "X"); }, nullptr},
      {"overwriteAt n -1", [] { return overwritten("ABC", 1, -1, "X"); }, nullptr},
      {"overwriteAt empty t", [] { return overwritten("", 1, "X"); }, nullptr},
      {"trimTrailing", [] { return trimTrailing("AB  "); }, "AB"},
      {"trimTrailing keeps tab", [] { return trimTrailing("AB\t "); }, "AB\t"},
      {"trimLeading", [] { return trimLeading("  A B "); }, "A B "},
      {"trimLeading keeps tab", [] { return trimLeading("\tAB"); }, "\tAB"},
      {"trimLeading blanks only", [] { return trimLeading("   "); }, ""},
      {"trimTrailing blanks only", [] { return trimTrailing("   "); }, ""},
      {"trimBoth", [] { return trimBoth("  A B  "); }, "A B"},
      {"trimBoth keeps CR", [] { return trimBoth(" \rA\r "); }, "\rA\r"},
      {"upperCase ASCII only", [] { return upperCase("az\x84\x87{@"); }, "AZ\x84\x87{@"},
      {"lowerCase ASCII only", [] { return lowerCase("AZ\x8E\x80[`"); }, "az\x8E\x80[`"},
      {"charText 65", [] { return charText(65); }, "A"},
      {"charText 255", [] { return charText(255); }, "\xFF"},
      {"charText 256", [] { return charText(256); }, nullptr},
      {"charText -1", [] { return charText(-1); }, nullptr},
      {"repeatChar 3", [] { return repeatChar(3, 42); }, "***"},
      {"repeatChar 0", [] { return repeatChar(0, 42); }, ""},
      {"repeatChar -1", [] { return repeatChar(-1, 42); }, nullptr},
      {"repeatChar code 256", [] { return repeatChar(1, 256); }, nullptr},
      {"blanks 3", [] { return blanks(3); }, "   "},
      {"blanks 0", [] { return blanks(0); }, ""},
      {"blanks -1", [] { return blanks(-1); }, nullptr},
  };
  for (const EdgeCase& c : cases) {
    // Adds the row's name to any failure reported below, since all rows share the same few lines
    // of checks.
    SCOPED_TRACE(c.what);
    if (c.expected == nullptr) {
      try {
        std::string result = c.run();
        // Reaching this line means that the call returned where it should have raised. ADD_FAILURE
        // does not end the test, so the remaining rows still run.
        ADD_FAILURE() << "no run-time error, got \"" << result << "\"";
      } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number, 5);
      }
    } else {
      // The comparison with a C string stops at its first zero byte, so results that hold such
      // bytes are tested apart from this table.
      EXPECT_EQ(c.run(), c.expected);
    }
  }
}

TEST(Text, RunTimeErrorNamesTheOperation) {
  try {
    midPart("ABC", 0);
    FAIL();
  } catch (const RunTimeError& e) {
    // The name comes from the operation the caller used, not from the shared check that raises.
    EXPECT_EQ(e.where, "midPart");
  }
}

TEST(Text, FailedOverwriteLeavesTextUnchanged) {
  std::string t = "ABC";
  // Position 4 is one past the last character of "ABC": there is nothing there to overwrite, so it
  // is an error and not an empty change. Both calls must fail in the checks, before t.replace is
  // reached.
  EXPECT_THROW(overwriteAt(t, 4, "X"), RunTimeError);
  EXPECT_THROW(overwriteAt(t, 2, -1, "X"), RunTimeError);
  EXPECT_EQ(t, "ABC");
}

TEST(Text, CountBeyondMemoryIsRunTimeError14) {
  try {
    // The largest 64-bit count. It is not negative, so it passes the check for error 5 and fails
    // only when the string is built, where the library's exception becomes error 14.
    blanks(0x7FFFFFFFFFFFFFFF);
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 14);
  }
}

// Counts and positions are 64-bit on every host: one past what a 32-bit size
// holds is past the end of any text, never cut down to a small one.
TEST(Text, CountsAndPositionsPastFourGigabytes) {
  // Cut down to 32 bits this would be 2, a valid position in "ABC". leftPart would then give "AB"
  // and findText would find "B" at 2, so the expectations below tell a capped size from a
  // truncated one.
  const std::int64_t beyond = (std::int64_t{1} << 32) + 2;
  EXPECT_EQ(leftPart("ABC", beyond), "ABC");
  EXPECT_EQ(rightPart("ABC", beyond), "ABC");
  EXPECT_EQ(midPart("ABC", 2, beyond), "BC");
  EXPECT_EQ(midPart("ABC", beyond), "");
  EXPECT_EQ(midPart("ABC", beyond, 1), "");
  EXPECT_EQ(findText(beyond, "ABC", "B"), 0);
  std::string t = "ABC";
  // From position 2 only two characters are left, so the huge n is cut to 2 and "XY" replaces
  // "BC".
  overwriteAt(t, 2, beyond, "XYZ");
  EXPECT_EQ(t, "AXY");
  EXPECT_THROW(overwriteAt(t, beyond, "X"), RunTimeError);
}

TEST(Text, BytesZeroAndAboveAreOrdinaryCharacters) {
  // The length is given because a string built from the bare literal would end at the zero byte
  // and hold just "A".
  std::string t("A\0B\xFF", 4);
  EXPECT_EQ(midPart(t, 2, 1), std::string(1, '\0'));
  EXPECT_EQ(findText(t, "\xFF"), 4);
  EXPECT_EQ(charText(0), std::string(1, '\0'));
}

TEST(Text, LongTextsAreNeverCut) {
  std::string longText = repeatChar(40000, 'x') + "END";
  EXPECT_EQ(longText.size(), 40003u);
  EXPECT_EQ(rightPart(longText, 3), "END");
  // The 40000 characters before it put "END" at position 40001, counted from 1.
  EXPECT_EQ(findText(longText, "END"), 40001);
}

TEST(Text, ComparesByUnsignedCodes) {
  EXPECT_TRUE(std::string("9") < std::string("="));
  EXPECT_TRUE(std::string("=") < std::string("A"));
  EXPECT_TRUE(std::string("Z") < std::string("a"));
  // Code 132 must come after "z", code 122. Compared as a signed char it would be -124 and come
  // first.
  EXPECT_TRUE(std::string("z") < std::string("\x84"));
  // When one text begins with the whole of the other, the shorter comes first.
  EXPECT_TRUE(std::string("AB") < std::string("ABC"));
  EXPECT_FALSE(std::string("YES") == std::string("Yes"));
}

}  // namespace

}  // namespace lumov
