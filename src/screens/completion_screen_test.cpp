/*
 * Draws the two final screens on a test host and compares their characters and colours cell by
 * cell. Two of the three tests draw the title screen first, so anything the clearing left behind
 * would show up as a difference. The expected rows come from one shared list, shifted down by 6
 * blank rows for the completion screen and by 3 for the closing screen. Each case calls
 * useTestHost before it draws.
 */
#include <gtest/gtest.h>

#include "screens/notices.h"
#include "screens/screens.h"
#include "support/screen_checks.h"

namespace lumov {

namespace {

// The thanks block, from the given row.
std::vector<std::string> thanksRows() {
  const std::string rule = "  " + repeated("─", 74) + " ";
  return {rule, "                Thanks  For Using LUMOV  v4.4", "", std::string(thanksSupportLine),
          rule};
}

// Rows 1 to 24 as given (blank otherwise), all in the closing colour; row 25 untouched.
void expectScreen(const std::vector<std::string>& rows) {
  for (int row = 1; row <= 24; ++row) {
    std::string expected = static_cast<size_t>(row) <= rows.size() ? rows[row - 1] : "";
    EXPECT_EQ(rowUtf8(screen(), row), paddedRow(expected)) << "row " << row;
  }
}

TEST(CompletionScreen, ShowsTheThanksAndTheTotal) {
  struct Case {
    float total;
    std::string number;
  };
  const Case cases[] = {{0, " 0"}, {12.5f, " 12.5"}, {1e8f, " 1E+08"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    TestHost& host = useTestHost();
    RunSettings run = testRun();
    run.totalKBytes = c.total;
    showTitleScreen(run);
    showCompletionScreen(run);

    // The banner stands until the clearing and is gone after it.
    ASSERT_EQ(host.events, (std::vector<std::string>{"clear", "clear"}));
    // Index 1 belongs to the second clear, the completion screen's own; its picture still holds
    // what stood there just before the clearing.
    expectCells(host.screens[1], {7, 25, "*****  Lumov   Completed !  *****", 'E'});

    std::vector<std::string> rows(6);
    for (const std::string& line : thanksRows()) rows.push_back(line);
    const std::string total = "Total K-Bytes Processed was :" + c.number;
    // Six blank rows and the five-row block fill rows 1 to 11, so three more blanks put the total
    // on row 15; 21 spaces start it in column 22.
    rows.insert(rows.end(), {"", "", "", std::string(21, ' ') + total});
    expectScreen(rows);
    for (int row = 1; row <= 24; ++row) {
      std::string colours(80, 'B');
      if (row == 15) colours.replace(21, total.size(), std::string(total.size(), 'A'));
      EXPECT_EQ(rowColours(screen(), row), colours) << "row " << row;
    }
    EXPECT_EQ(screen().row, 16);
    EXPECT_EQ(screen().column, 1);
  }
}

TEST(CompletionScreen, ZeroEndsInColumn52) {
  useTestHost();
  showCompletionScreen(testRun());
  expectCells(screen(), {15, 22, "Total K-Bytes Processed was : 0", 'A'});
  // The text is 31 characters long, so from column 22 it ends in column 52 and leaves 28 cells in
  // the clearing's colour.
  expectCells(screen(), {15, 53, std::string(28, ' '), 'B'});
}

TEST(ClosingScreen, ShowsTheThanksHigher) {
  useTestHost();
  const RunSettings run = testRun();
  showTitleScreen(run);
  showClosingScreen(run);
  std::vector<std::string> rows(3);
  for (const std::string& line : thanksRows()) rows.push_back(line);
  expectScreen(rows);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(rowColours(screen(), row), std::string(80, 'B'));
  // The block fills rows 4 to 8, and two further line ends move the cursor from row 9 to 11.
  EXPECT_EQ(screen().row, 11);
  EXPECT_EQ(screen().column, 1);
  EXPECT_EQ(screen().colour, 11);
}

}  // namespace

}  // namespace lumov
