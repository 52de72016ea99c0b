/*
 * Runs the whole help sequence with scripted keys and then examines the pictures the host took
 * along the way. Each clear and each key wait adds one event and one picture, so a page is found
 * by counting the events before it. Page one is compared with a saved title screen, because it is
 * drawn over it without clearing; page two is compared with a fully written-out screen.
 */
#include <gtest/gtest.h>

#include "screens/notices.h"
#include "screens/screens.h"
#include "support/screen_checks.h"

namespace lumov {

namespace {

const std::string prompt = "<<<<<  Press any key to continue  >>>>>";

TEST(Help, PageOneOverTheTitleScreen) {
  TestHost& host = useTestHost();
  host.keys = "abc";
  const RunSettings run = testRun();
  showTitleScreen(run);
  // A copy, because showHelp goes on to change the live screen.
  const Screen title = screen();

  showHelp(run);

  // Exactly two keys, one a page, then the closing screen.
  EXPECT_EQ(host.keys, "c");
  EXPECT_EQ(host.events, (std::vector<std::string>{"clear", "key", "clear", "key", "clear"}));
  ASSERT_EQ(host.screens.size(), 5u);
  // Picture 0 is the title screen's clearing; picture 1 is taken at the first key wait, with the
  // guide and prompt both drawn.
  const Screen& page = host.screens[1];

  const std::string guide[] = {
      "┌" + repeated("─", 32) + "[ Syntax Guide ]" + repeated("─", 30) + "┐",
      "│Syntax: Lumov /Q  /H" + std::string(58, ' ') + "│",
      "│ /Qx/x/x      = Quick update of specified dir's only" + std::string(26, ' ') + "│",
      "│ /H           = Help ! I'm lost !" + std::string(45, ' ') + "│",
      "└" + repeated("─", 78) + "┘",
      std::string(helpSupportLine1),
      std::string(helpSupportLine2),
  };
  for (int row = 8; row <= 14; ++row) {
    // Counts cells, not bytes, since the line-drawing characters take several bytes each in UTF-8.
    EXPECT_EQ(cellCount(guide[row - 8]), 80) << "row " << row;
    expectCells(page, {row, 1, guide[row - 8], 'A'});
  }
  // Row 23 is missing here because the prompt covers only its columns 21 to 59; the parts on
  // either side are checked below.
  for (int row : {1, 2, 3, 4, 5, 6, 7, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25}) {
    EXPECT_EQ(rowUtf8(page, row), rowUtf8(title, row)) << "row " << row;
    EXPECT_EQ(rowColours(page, row), rowColours(title, row)) << "row " << row;
  }
  EXPECT_EQ(cellsUtf8(page, 23, 1, 20), cellsUtf8(title, 23, 1, 20));
  EXPECT_EQ(cellColours(page, 23, 1, 20), cellColours(title, 23, 1, 20));
  expectCells(page, {23, 21, prompt, 'F'});
  EXPECT_EQ(cellsUtf8(page, 23, 60, 21), cellsUtf8(title, 23, 60, 21));
  EXPECT_EQ(cellColours(page, 23, 60, 21), cellColours(title, 23, 60, 21));
  EXPECT_EQ(page.row, 24);
  EXPECT_EQ(page.column, 1);
}

TEST(Help, PageTwoIsTheSettingsExample) {
  TestHost& host = useTestHost();
  host.keys = "ab";
  showHelp(testRun());
  ASSERT_EQ(host.screens.size(), 4u);  // the two pages' clearings and waits
  // The events are key, clear, key, clear. The last picture is taken as the closing screen clears,
  // so it still shows page two.
  const Screen& page = host.screens[3];

  const std::string rows[] = {
      "",
      "       The following is an example of the format of the lv.cnf file",
      "       " + std::string(60, '~'),
      "       ND=xx                   * Number of GT download file directories",
      "       HM=No                   * Specify NO to disable help routine",
      "       PD=x:\\xxxxxxx           * ProDoor Path",
      "",
      "       If you have any problems, feel free to call and ask about it. ",
      "       Many times it is easily fixed.......",
      "",
      "       ALL the required parameters for this program that need to be entered",
      "       into the LV.cnf file are listed in the DOCS !",
      "",
  };
  for (int row = 1; row <= 24; ++row) {
    std::string expected = row <= 13 ? rows[row - 1] : "";
    if (row == 23) expected = std::string(20, ' ') + prompt;
    EXPECT_EQ(rowUtf8(page, row), paddedRow(expected)) << "row " << row;
    std::string colours(80, 'B');
    // The prompt's 39 characters start in column 21, which is index 20.
    if (row == 23) colours.replace(20, 39, std::string(39, 'F'));
    EXPECT_EQ(rowColours(page, row), colours) << "row " << row;
  }
  EXPECT_EQ(host.events.back(), "clear");  // the closing screen follows
}

}  // namespace

}  // namespace lumov
