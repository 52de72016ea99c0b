/*
 * Draws the error banner on a test host and compares the resulting screen with pictures built by
 * hand, both characters and colours. A palette gives each colour role its own digit, so a cell
 * drawn in the wrong role shows up even when it is blank. Further tests draw with the start
 * settings and with one role made invalid, where the cursor tells how far the drawing got. Each
 * drawing starts from useTestHost, since the checks read the screen and events it leaves.
 */
#include <gtest/gtest.h>

#include "errors/errors.h"
#include "foundation/console.h"
#include "foundation/run_time_error.h"
#include "foundation/text.h"
#include "screens/notices.h"
#include "support/palette.h"
#include "support/screen_reader.h"
#include "support/test_host.h"

namespace lumov {

namespace {

// The palette of the tests, so every cell shows which role drew it.
RunSettings colouredRun() {
  RunSettings run;
  usePalette(run);
  return run;
}

std::string c(int code) {
  return charText(code);
}

// Text placed into a blank 80-column row.
struct RowPicture {
  std::string text = std::string(80, ' ');
  std::string colours = std::string(80, digitWR);  // the clearing colour, colourWR

  // Columns count from 1, one byte to a cell. The text must end by column 80: replacing past the
  // end would lengthen both strings and spoil the comparison.
  void put(int column, const std::string& s, char colour) {
    text.replace(column - 1, s.size(), s);
    colours.replace(column - 1, s.size(), s.size(), colour);
  }
  // Colours the columns first to last, both included, and leaves the text alone.
  void paint(int first, int last, char colour) {
    colours.replace(first - 1, last - first + 1, last - first + 1, colour);
  }
};

TEST(ErrorBanner, CellForCell) {
  useTestHost();
  // Written before the banner to show that its clearing spares row 25.
  locate(25, 1);
  printText("row 25 stays");
  RunSettings run = colouredRun();
  drawErrorBanner(run);

  const std::string strip = c(178) + c(177) + c(178) + c(177) + c(178) + c(177);
  RowPicture rows[6];
  rows[0].put(20, c(213) + repeatChar(40, 205) + c(184), digitWR);
  rows[1].put(20, c(179), digitWR);
  rows[1].put(25, strip, digitWR);
  rows[1].put(37, "L U M O V", digitWR);
  rows[1].put(52, strip, digitWR);
  rows[1].put(61, c(179), digitWR);
  rows[2].put(20, c(179), digitWR);
  rows[2].put(36, repeatChar(11, 43), digitWR);
  rows[2].put(61, c(179), digitWR);
  rows[3].put(20, c(179), digitWR);
  rows[3].put(23, "ERROR !", digitDU);
  // Has to come before the version is put: "ERROR !" fills columns 23 to 29, these blanks 30 to
  // 51, and the version then recolours 38 to 42.
  rows[3].paint(30, 51, digitFG);  // the tab blanks, in colourFG
  rows[3].put(38, " v4.4", digitDU);
  rows[3].put(52, "ERROR !", digitDU);
  rows[3].put(61, c(179), digitWR);
  rows[4].put(20, c(179), digitWR);
  rows[4].put(26, std::string(bannerNotice), digitWR);
  rows[4].put(61, c(179), digitWR);
  // The corner is at column 20, the line at 21 to 29 and the bracket at 30, so the notice starts
  // at 31.
  rows[5].put(20, c(212) + repeatChar(9, 205) + c(91), digitWR);
  rows[5].put(31, std::string(bannerBracketNotice), digitHF);
  rows[5].put(52, c(93) + repeatChar(8, 205) + c(190), digitWR);

  const Screen& s = screen();
  for (int row = 1; row <= 6; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(rowText(s, row), rows[row - 1].text);
    EXPECT_EQ(rowColours(s, row), rows[row - 1].colours);
  }
  for (int row = 7; row <= 24; ++row) {
    EXPECT_EQ(rowText(s, row), std::string(80, ' '));
    EXPECT_EQ(rowColours(s, row), std::string(80, digitWR));
  }
  EXPECT_EQ(cellsText(s, 25, 1, 12), "row 25 stays");
  // The version is printed last, on row 4 with a line end, which leaves the cursor at the start of
  // row 5 and its colour in force.
  EXPECT_EQ(s.row, 5);
  EXPECT_EQ(s.column, 1);
  EXPECT_EQ(s.colour, paletteDU);
}

TEST(ErrorBanner, RowFourReadsAsItsParts) {
  useTestHost();
  drawErrorBanner(RunSettings{});
  // From column 20 to 61: the eight blanks are columns 30 to 37, the nine are 43 to 51.
  EXPECT_EQ(cellsText(screen(), 4, 20, 42), c(179) + "  ERROR !" + std::string(8, ' ') + " v4.4" +
                                                std::string(9, ' ') + "ERROR !  " + c(179));
  // Start colours: black on black.
  EXPECT_EQ(rowColours(screen(), 4), std::string(80, '0'));
}

TEST(ErrorBanner, BadColourStopsAtItsItem) {
  const struct {
    // A pointer to the member, so that one loop can spoil a different role each time.
    float RunSettings::*role;
    int row, column;  // the cursor where drawing stopped
  } cases[] = {
      {&RunSettings::colourWR, 1, 1},
      {&RunSettings::colourDU, 4, 23},
      {&RunSettings::colourFG, 4, 30},
      {&RunSettings::colourHF, 6, 31},
  };
  for (const auto& test : cases) {
    TestHost& host = useTestHost();
    RunSettings run = colouredRun();
    // A colour out of range makes setColour raise error 5. The cursor then stands where that
    // role's item would begin: colourFG is set right after the seven characters from column 23,
    // hence column 30.
    run.*test.role = 40;
    // Stays 0 if nothing is thrown, which fails the check for 5.
    int number = 0;
    try {
      drawErrorBanner(run);
    } catch (const RunTimeError& failure) {
      number = failure.number;
    }
    SCOPED_TRACE(std::to_string(test.row) + "," + std::to_string(test.column));
    EXPECT_EQ(number, 5);
    EXPECT_EQ(screen().row, test.row);
    EXPECT_EQ(screen().column, test.column);
    // A bad colourWR fails before the screen is cleared.
    EXPECT_EQ(host.events.size(), test.role == &RunSettings::colourWR ? 0u : 1u);
  }
}

}  // namespace

}  // namespace lumov
