#include "foundation/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/numbers.h"

#include "foundation/run_time_error.h"
#include "support/screen_reader.h"
#include "support/test_host.h"

namespace lumov {

namespace {

// A row of the console's screen.
std::string rowText(int row) {
  return lumov::rowText(screen(), row);
}

void expectCursor(int row, int column) {
  EXPECT_EQ(screen().row, row);
  EXPECT_EQ(screen().column, column);
}

template <typename Operation>
int runTimeErrorOf(Operation operation) {
  try {
    operation();
  } catch (const RunTimeError& error) {
    return error.number;
  }
  return 0;
}

TEST(Console, TextRunsOnPastColumn80) {
  useTestHost();
  locate(10, 8);
  printText(std::string(73, 'a') + "bc");
  EXPECT_EQ(rowText(10), std::string(7, ' ') + std::string(73, 'a'));
  EXPECT_EQ(rowText(11).substr(0, 3), "bc ");
  expectCursor(11, 3);
}

TEST(Console, FullLineWithLineEndTakesOneRow) {
  useTestHost();
  locate(8, 1);
  for (char c = '1'; c <= '7'; ++c) printLine(std::string(80, c));
  for (int row = 8; row <= 14; ++row) EXPECT_EQ(rowText(row), std::string(80, '1' + row - 8));
  EXPECT_EQ(rowText(15), std::string(80, ' '));
  expectCursor(15, 1);
}

TEST(Console, TextEndingInColumn80LeavesLineFull) {
  useTestHost();
  locate(3, 71);
  printText("0123456789");
  expectCursor(3, 81);
  printText("x");
  EXPECT_EQ(rowText(4)[0], 'x');
  expectCursor(4, 2);
}

TEST(Console, TabStops) {
  struct Case {
    int column;  // 81: line full
    std::int64_t target;
    int row, endColumn;
    int blanksFrom;  // the blanks stand from here to the cursor
  };
  const Case cases[] = {
      {10, 6, 6, 6, 1},    // backwards: a line end, then five blanks
      {6, 6, 5, 6, 6},     // already there: nothing
      {3, 9, 5, 9, 3},     // forwards on the same row
      {81, 80, 6, 80, 1},  // line full counts as past every target
      {4, 86, 5, 6, 4},    // beyond 80 wraps around
      {4, 0, 6, 1, 1},     // below 1 counts as 1
      {4, -5, 6, 1, 1},    // negative: still column 1, not 75
      {1, -80, 5, 1, 1},   // nothing written
      {1, 160, 5, 80, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << ", tabTo " << c.target);
    useTestHost();
    locate(5, 1);
    printText(std::string(c.column - 1, 'x'));
    setColour(3);
    tabTo(c.target);
    expectCursor(c.row, c.endColumn);
    const Cell* cells = screen().cells[c.row - 1];
    for (int column = c.blanksFrom; column < c.endColumn; ++column) {
      EXPECT_EQ(cells[column - 1].character, ' ');
      EXPECT_EQ(cells[column - 1].colour, 3) << "column " << column;
    }
    EXPECT_EQ(cells[c.endColumn - 1].colour, 7);  // nothing written at the cursor
  }
}

TEST(Console, LineEndOnRow24ScrollsAndKeepsRow25) {
  for (int startRow : {24, 25}) {
    useTestHost();
    locate(25, 1);
    printText("status");
    locate(1, 1);
    printText("top");
    locate(2, 1);
    printText("second");
    locate(startRow, 5);
    setColour(12);
    lineEnd();
    expectCursor(24, 1);
    EXPECT_EQ(rowText(1).substr(0, 6), "second");
    EXPECT_EQ(rowText(24), std::string(80, ' '));
    EXPECT_EQ(screen().cells[23][0].colour, 12);
    EXPECT_EQ(rowText(25).substr(0, 7), "status ");
  }
}

TEST(Console, LineEndLeavesRestOfRow) {
  useTestHost();
  locate(4, 1);
  printText("abcdef");
  locate(4, 1);
  printLine("XY");
  EXPECT_EQ(rowText(4).substr(0, 6), "XYcdef");
  expectCursor(5, 1);
}

TEST(Console, ClearScreenKeepsRow25) {
  TestHost& host = useTestHost();
  locate(25, 1);
  printText("keep");
  locate(12, 40);
  printText("gone");
  setColour(9);
  clearScreen();
  expectCursor(1, 1);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(rowText(row), std::string(80, ' '));
    EXPECT_EQ(screen().cells[row - 1][79].colour, 9);
  }
  EXPECT_EQ(rowText(25).substr(0, 5), "keep ");
  EXPECT_EQ(screen().cells[24][0].colour, 7);
  EXPECT_EQ(host.events, std::vector<std::string>{"clear"});
}

TEST(Console, SetColourRange) {
  struct Case {
    float role;
    int error;   // 0: accepted
    int colour;  // the current colour afterwards
  };
  const Case cases[] = {
      {16, 0, 16}, {0, 0, 0},     {31, 0, 31},   {31.4f, 0, 31}, {-0.4f, 0, 0},  {2.5f, 0, 2},
      {32, 5, 7},  {31.6f, 5, 7}, {1e10f, 5, 7}, {-1, 5, 7},     {-1e10f, 5, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    useTestHost();
    EXPECT_EQ(runTimeErrorOf([&] { setColour(c.role); }), c.error);
    EXPECT_EQ(screen().colour, c.colour);
  }
}

TEST(Console, LocateBounds) {
  struct Case {
    std::int64_t row, column;
    int error;
  };
  const Case cases[] = {{1, 1, 0}, {25, 80, 0}, {0, 1, 5},   {26, 1, 5},
                        {1, 0, 5}, {1, 81, 5},  {-1, -1, 5}, {25, 81, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    useTestHost();
    locate(7, 9);
    EXPECT_EQ(runTimeErrorOf([&] { locate(c.row, c.column); }), c.error);
    if (c.error) {
      expectCursor(7, 9);
    } else {
      expectCursor(static_cast<int>(c.row), static_cast<int>(c.column));
    }
  }
}

TEST(Console, KeysAndBell) {
  TestHost& host = useTestHost();
  host.keys = "ab";
  EXPECT_EQ(readKey(), "a");
  waitForKey();  // takes the b
  beep();
  EXPECT_EQ(readKey(), "");
  waitForKey();  // input exhausted: returns at once
  EXPECT_EQ(host.events, (std::vector<std::string>{"key", "beep", "key"}));
}

// One step of a screen's life: a line shown at a place, or something else
// drawn between two of them.
struct ConsoleStep {
  int kind;  // 0: a line of parts, 1: text elsewhere, 2: a line end, 3: clearing
  std::int64_t row, column;
  std::vector<float> roles;
  std::vector<std::string> texts;
};

void showLineStepByStep(const ConsoleStep& step) {
  locate(step.row, step.column);
  for (std::size_t i = 0; i < step.texts.size(); ++i) {
    setColour(step.roles[i]);
    if (i + 1 < step.texts.size()) {
      printText(step.texts[i]);
    } else {
      printLine(step.texts[i]);
    }
  }
}

// The screens after each step, with printLineAt or with the console
// operations it stands for; a failure is its number.
std::vector<std::pair<Screen, int>> screensAfter(const std::vector<ConsoleStep>& steps,
                                                 bool atOnce) {
  useTestHost();
  std::vector<std::pair<Screen, int>> screens;
  for (const ConsoleStep& step : steps) {
    int failure = runTimeErrorOf([&] {
      if (step.kind == 0 && atOnce) {
        std::vector<ColouredText> parts;
        for (std::size_t i = 0; i < step.texts.size(); ++i) {
          parts.push_back(ColouredText{step.roles[i], step.texts[i]});
        }
        printLineAt(step.row, step.column, parts.data(), static_cast<int>(parts.size()));
      } else if (step.kind == 0) {
        showLineStepByStep(step);
      } else if (step.kind == 1) {
        locate(step.row, step.column);
        setColour(step.roles[0]);
        printText(step.texts[0]);
      } else if (step.kind == 2) {
        lineEnd();
      } else {
        clearScreen();
      }
    });
    screens.emplace_back(screen(), failure);
  }
  return screens;
}

bool sameScreen(const Screen& a, const Screen& b) {
  for (int row = 0; row < screenRows; ++row) {
    for (int column = 0; column < screenColumns; ++column) {
      const Cell& x = a.cells[row][column];
      const Cell& y = b.cells[row][column];
      if (x.character != y.character || x.colour != y.colour) return false;
    }
  }
  return a.row == b.row && a.column == b.column && a.colour == b.colour;
}

// A running total shown after every entry, with other drawing, scrolling and
// clearing in between, lines that wrap or scroll and colours that fail: every
// cell, the cursor and the colour are those of the step-by-step way.
TEST(Console, LineAtAPlaceIsWhatTheStepByStepLineIs) {
  std::mt19937 random(1994);
  std::vector<ConsoleStep> steps;
  float total = 0;
  for (int i = 0; i < 20000; ++i) {
    const unsigned pick = random() % 100;
    if (pick < 80) {
      // The total line, as the conversion pass shows it.
      total += static_cast<float>(random() % 1000) + (random() % 4 == 0 ? 0.5f : 0.0f);
      steps.push_back(
          ConsoleStep{0,
                      17,
                      11,
                      {11, 15, 14, 15},
                      {"Total K-bytes on System = ", "[ ", printedNumber(roundDown(total)), " ]"}});
    } else if (pick < 90) {
      // A line anywhere, some wrapping, some on the rows that scroll.
      const std::int64_t row = 1 + static_cast<std::int64_t>(random() % 25);
      const std::int64_t column = 1 + static_cast<std::int64_t>(random() % 80);
      std::vector<float> roles;
      std::vector<std::string> texts;
      for (unsigned part = 0; part <= random() % 3; ++part) {
        roles.push_back(random() % 50 == 0 ? 40.0f : static_cast<float>(random() % 32) + 0.4f);
        texts.emplace_back(random() % 30, static_cast<char>('A' + random() % 26));
      }
      steps.push_back(ConsoleStep{0, row, column, roles, texts});
    } else if (pick < 96) {
      steps.push_back(ConsoleStep{1,
                                  1 + static_cast<std::int64_t>(random() % 24),
                                  1 + static_cast<std::int64_t>(random() % 80),
                                  {static_cast<float>(random() % 16)},
                                  {std::string(random() % 90, 'x')}});
    } else if (pick < 99) {
      steps.push_back(ConsoleStep{2, 0, 0, {}, {}});
    } else {
      steps.push_back(ConsoleStep{3, 0, 0, {}, {}});
    }
  }
  const auto atOnce = screensAfter(steps, true);
  const auto stepByStep = screensAfter(steps, false);
  ASSERT_EQ(atOnce.size(), stepByStep.size());
  for (std::size_t i = 0; i < atOnce.size(); ++i) {
    ASSERT_EQ(atOnce[i].second, stepByStep[i].second) << "step " << i;
    ASSERT_TRUE(sameScreen(atOnce[i].first, stepByStep[i].first)) << "step " << i;
  }
}

}  // namespace

}  // namespace lumov

namespace lumov {

namespace {

// A host that never looks at the screen while it changes, and counts the changes.
struct LookingAwayHost : TestHost {
  std::uint64_t changes = 0;
  bool looksAtChanges() override { return false; }
  void screenChanged(const Screen&) override { ++changes; }
};

// A running total printed after every entry while nobody looks: deferred as its
// number, the line is formed once, and is on the screen before anything else
// the console does, and whenever the screen is read.
TEST(Console, ARunningTotalNobodyLooksAtIsFormedOnceWhenShown) {
  for (const bool readAtTheEnd : {true, false}) {
    useTestHost();
    LookingAwayHost away;
    setHost(away);
    const ColouredText parts[] = {{11, "Total = "}, {15, "[ "}, {14, ""}, {15, " ]"}};
    printLineWithNumberAt(17, 11, parts, 4, 2, 1);
    const std::uint64_t changesBefore = away.changes;
    for (int n = 2; n <= 1000; ++n) {
      printLineWithNumberAt(17, 11, parts, 4, 2, static_cast<float>(n));
    }
    EXPECT_EQ(away.changes, changesBefore);  // nothing written meanwhile
    if (readAtTheEnd) {
      EXPECT_EQ(cellsText(screen(), 17, 11, 18), "Total = [  1000  ]");
    } else {
      printLine("next");  // another operation writes the total first
      EXPECT_EQ(cellsText(screen(), 17, 11, 18), "Total = [  1000  ]");
      EXPECT_EQ(cellsText(screen(), 18, 1, 4), "next");
    }
    EXPECT_EQ(screen().cells[16][10 + 11].colour, 14);
    useTestHost();
  }
}

}  // namespace

}  // namespace lumov
