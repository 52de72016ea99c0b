#include <gtest/gtest.h>

#include <fstream>

#include "foundation/run_time_error.h"
#include "screens/screens.h"
#include "support/screen_checks.h"

namespace lumov {

namespace {

// A picture of the whole screen: 25 rows of characters (UTF-8), then 25 rows of
// colour digits, as in a screen log frame.
struct Picture {
  std::vector<std::string> characters;
  std::vector<std::string> colours;
};

Picture loadPicture(const std::string& name) {
  std::ifstream in(std::string(LUMOV_SOURCE_DIR) + "/src/screens/fixtures/" + name);
  Picture picture;
  std::string line;
  while (std::getline(in, line)) {
    auto& rows = picture.characters.size() < 25 ? picture.characters : picture.colours;
    rows.push_back(line);
  }
  return picture;
}

TEST(TitleScreen, MatchesThePicture) {
  useTestHost();
  locate(25, 1);
  printText("row 25 keeps its text");
  setColour(3);  // the clearing takes the colour current at the call

  showTitleScreen(testRun());

  const Picture expected = loadPicture("title_screen.txt");
  ASSERT_EQ(expected.characters.size(), 25u);
  ASSERT_EQ(expected.colours.size(), 25u);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(rowUtf8(screen(), row), expected.characters[row - 1]) << "row " << row;
    EXPECT_EQ(rowColours(screen(), row), expected.colours[row - 1]) << "row " << row;
  }
  EXPECT_EQ(screen().row, 4);
  EXPECT_EQ(screen().column, 1);
  EXPECT_EQ(screen().colour, 11);
}

// The role is selected before the tab stop: a bad role stops the row before
// the blanks that lead to its item.
TEST(TitleScreen, BadRoleStopsBeforeItsTabStop) {
  useTestHost();
  RunSettings run = testRun();
  run.colourHF = 32;
  int number = 0;
  try {
    showTitleScreen(run);
  } catch (const RunTimeError& error) {
    number = error.number;
  }
  EXPECT_EQ(number, 5);
  EXPECT_EQ(screen().row, 3);
  EXPECT_EQ(screen().column, 34);                             // after the first strip
  expectCells(screen(), {3, 34, std::string(47, ' '), '7'});  // as cleared
}

// 12-21-1990 16:45:07 on the test clock.
TestHost& panelHost() {
  TestHost& host = useTestHost();
  host.clock = ClockReading{1990, 12, 21, 16, 45, 7, 0};
  return host;
}

TEST(StatusPanel, DrawsIntoTheTitleScreen) {
  panelHost();
  RunSettings run = testRun();
  run.gtPath = "c:\\gt";
  run.proDoorPath = "d:\\prodoor";
  showTitleScreen(run);
  showStatusPanel(run);

  const Cells expected[] = {
      // The line ends clear nothing: the frame's label and border stay.
      {10, 8, "Gt Path = C:\\GT", 'B'},
      {10, 23, std::string(36, ' '), 'F'},
      {10, 59, "* ProDoor *", 'F'},
      {10, 74, "│", '9'},
      {11, 8, "PD Path = D:\\PRODOOR", 'B'},
      {11, 57, "Support Program", 'B'},
      {13, 11, "Date", 'B'},
      {14, 8, "==========", 'E'},
      {15, 8, "12-21-1990", 'A'},
      {15, 20, "│", '9'},
      {13, 67, "Time", 'B'},
      {14, 65, "========", 'E'},
      {15, 65, "16:45:07", 'A'},
      {15, 74, "│", '9'},
  };
  for (const Cells& cells : expected) expectCells(screen(), cells);
  EXPECT_EQ(screen().row, 16);
  EXPECT_EQ(screen().column, 1);
  EXPECT_EQ(screen().colour, 10);
}

TEST(StatusPanel, PathsAsTheyAre) {
  struct Case {
    const char* name;
    std::string gtPath, proDoorPath;
    std::vector<Cells> expected;
  };
  // 73 characters: the last ten run on into row 11, where the ProDoor line
  // overwrites them from column 8.
  const std::string longPath = "c:\\" + std::string(60, 'g') + "\\files\\new";
  const Case cases[] = {
      {"empty ProDoor path",
       "C:\\GT",
       "",
       {{11, 8, "PD Path = " + std::string(39, ' ') + "Support Program", 'B'}}},
      {"only letters change",
       "c:\\gt-\x84_\xE1",
       "x:\\pd{z}",
       {{10, 8, "Gt Path = C:\\GT-ä_ß", 'B'}, {11, 8, "PD Path = X:\\PD{Z}", 'B'}}},
      {"long path runs on into the next row",
       longPath,
       "d:\\pd",
       {{10, 8, "Gt Path = C:\\" + std::string(60, 'G'), 'B'},
        {11, 1, "\\FILES\\PD Path = D:\\PD", 'B'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panelHost();
    RunSettings run = testRun();
    run.gtPath = c.gtPath;
    run.proDoorPath = c.proDoorPath;
    showTitleScreen(run);
    showStatusPanel(run);
    for (const Cells& cells : c.expected) expectCells(screen(), cells);
  }
}

}  // namespace

}  // namespace lumov
