#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/terminal_emulator.h"

namespace lumov {

namespace {

void put(Screen& s, int row, int column, const std::string& text, int colour = 7) {
  for (char c : text) {
    s.cells[row - 1][column - 1] =
        Cell{static_cast<unsigned char>(c), static_cast<unsigned char>(colour)};
    ++column;
  }
}

// The bytes with every control sequence the renderer sends removed.
std::string withoutSequences(const std::string& bytes) {
  static const std::regex sequence("\x1b\\[[0-9;?]*[Hlhm]");
  return std::regex_replace(bytes, sequence, "");
}

bool hasAttributes(const std::string& bytes) {
  return std::regex_search(bytes, std::regex("\x1b\\[[0-9;]*m"));
}

TEST(Renderer, TextBytesNeverReachTheTerminalRaw) {
  Screen s;
  put(s, 3, 5, std::string("\x1b[2J\x07\r\n\x9b") + "2J");
  for (bool colour : {true, false}) {
    std::string bytes = renderScreen(nullptr, s, colour);
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
    std::string text = withoutSequences(bytes);
    EXPECT_EQ(text.find_first_of("\x1b\x07\r\n\x9b"), std::string::npos);
    EXPECT_NE(text.find("←[2J•♪◙¢2J"), std::string::npos);
  }
}

TEST(Renderer, IbmColoursBecomeTerminalColours) {
  struct Case {
    int colour;
    const char* attribute;
  };
  const Case cases[] = {
      {0, "\x1b[0;30;40m"},  {1, "\x1b[0;34;40m"},    {4, "\x1b[0;31;40m"},
      {6, "\x1b[0;33;40m"},  {7, "\x1b[0;37;40m"},    {8, "\x1b[0;90;40m"},
      {9, "\x1b[0;94;40m"},  {12, "\x1b[0;91;40m"},   {14, "\x1b[0;93;40m"},
      {15, "\x1b[0;97;40m"}, {16, "\x1b[0;30;5;40m"}, {27, "\x1b[0;96;5;40m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    Screen before, after;
    put(after, 10, 1, "x", c.colour);
    std::string bytes = renderScreen(&before, after, true);
    EXPECT_NE(bytes.find(std::string(c.attribute) + "x"), std::string::npos);
  }
}

TEST(Renderer, NoColourSendsNoAttributes) {
  Screen s;
  put(s, 1, 1, "red", 4);
  put(s, 2, 1, "blinking", 30);
  std::string bytes = renderScreen(nullptr, s, false);
  EXPECT_FALSE(hasAttributes(bytes));
  EXPECT_NE(bytes.find("red"), std::string::npos);
  EXPECT_TRUE(hasAttributes(renderScreen(nullptr, s, true)));

  // A change of colour alone is nothing to draw without colour.
  Screen recoloured = s;
  recoloured.cells[0][0].colour = 2;
  EXPECT_EQ(renderScreen(&s, recoloured, false), "");
}

TEST(Renderer, SendsOnlyWhatChanged) {
  Screen before;
  put(before, 1, 1, "unchanged");
  Screen after = before;
  EXPECT_EQ(renderScreen(&before, after, true), "");

  put(after, 5, 10, "ab");
  put(after, 5, 20, "c");
  std::string bytes = renderScreen(&before, after, true);
  EXPECT_NE(bytes.find("\x1b[5;10H"), std::string::npos);
  EXPECT_EQ(withoutSequences(bytes), std::string("ab") + std::string(8, ' ') + "c");
  EXPECT_EQ(bytes.find("unchanged"), std::string::npos);
}

TEST(Renderer, CursorFollowsTheModel) {
  Screen before;
  Screen after = before;
  after.row = 7;
  after.column = 81;  // line full: shown in column 80
  std::string bytes = renderScreen(&before, after, true);
  EXPECT_EQ(bytes, "\x1b[7;80H");
  after.column = 80;
  EXPECT_EQ(renderScreen(&before, after, true), "\x1b[7;80H");
  Screen moved = after;
  moved.column = 81;
  EXPECT_EQ(renderScreen(&after, moved, true), "");

  // A full draw ends with the cursor where the model has it, visible.
  std::string full = renderScreen(nullptr, after, true);
  EXPECT_NE(full.rfind("\x1b[7;80H\x1b[?25h"), std::string::npos);
  EXPECT_EQ(withoutSequences(full), std::string(screenRows * screenColumns, ' '));
}

// A grid whose every row is full: row r holds the letter 'A' + r - 1 in
// columns 1 to 79 and the row number's last digit in column 80.
Screen fullGrid() {
  Screen s;
  for (int row = 1; row <= screenRows; ++row) {
    put(s, row, 1, std::string(79, static_cast<char>('A' + row - 1)), row % 16);
    put(s, row, 80, std::string(1, static_cast<char>('0' + row % 10)), row % 16);
  }
  return s;
}

// The emulator after a clear and the whole window drawn.
TerminalEmulator drawn(const Screen& s, const TerminalWindow& window, bool colour = true) {
  TerminalEmulator terminal(window.rows, window.columns);
  terminal.feed(terminalClearBytes() + renderScreen(nullptr, s, window, colour));
  return terminal;
}

TEST(TerminalWindow, WindowRules) {
  struct Case {
    int rows, columns, cursorRow;
    int firstRow, shown;
    bool notice;
  };
  const Case cases[] = {
      {25, 80, 24, 1, 25, false}, {40, 132, 25, 1, 25, false},  // the whole grid
      {0, 0, 24, 1, 25, false},                                 // size unknown
      {24, 80, 24, 1, 24, false}, {24, 80, 25, 2, 24, false},   // rows 1 to 24 fit
      {15, 60, 24, 11, 14, true}, {15, 60, 5, 1, 14, true},    {15, 60, 14, 1, 14, true},
      {15, 60, 15, 2, 14, true},  {25, 79, 24, 1, 24, true},   {25, 79, 25, 2, 24, true},
      {30, 79, 25, 1, 25, true},  {20, 100, 1, 1, 19, true},   {2, 40, 24, 24, 1, true},
      {1, 80, 10, 10, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << " cursor " << c.cursorRow);
    TerminalWindow window = terminalWindow(c.rows, c.columns, c.cursorRow);
    EXPECT_EQ(window.firstRow, c.firstRow);
    EXPECT_EQ(shownRows(window), c.shown);
    EXPECT_EQ(window.notice, c.notice);
    EXPECT_EQ(showsWholeGrid(window), (c.rows >= 25 && c.columns >= 80) || c.rows <= 0);
  }
  EXPECT_EQ(sizeNotice(terminalWindow(15, 60, 1)), "Lumov needs 80x25; this terminal is 60x15");
}

TEST(TerminalWindow, LargerTerminalsGetTheBytesOf80x25) {
  Screen before = fullGrid();
  Screen after = before;
  put(after, 12, 30, "changed", 4);
  after.row = 13;
  for (TerminalWindow window : {terminalWindow(25, 80, 24), terminalWindow(50, 200, 24)}) {
    EXPECT_EQ(renderScreen(nullptr, after, window, true), renderScreen(nullptr, after, true));
    EXPECT_EQ(renderScreen(&before, after, window, false), renderScreen(&before, after, false));
    EXPECT_EQ(terminalReleaseBytes(window), terminalReleaseBytes());
  }
}

// Shrunk: rows cut at the width, nothing wraps or scrolls, the notice last.
TEST(TerminalWindow, SmallTerminalShowsACutWindow) {
  Screen s = fullGrid();
  s.row = 24;
  for (auto [rows, columns] : {std::pair{15, 60}, {24, 80}, {10, 79}, {1, 30}, {3, 5}}) {
    SCOPED_TRACE(testing::Message() << rows << "x" << columns);
    TerminalWindow window = terminalWindow(rows, columns, s.row);
    TerminalEmulator terminal = drawn(s, window);
    EXPECT_TRUE(terminal.clean()) << terminal.problems();
    EXPECT_FALSE(terminal.bottomRightWritten);
    EXPECT_EQ(terminal.screenText(), windowText(gridText(s), window));
    // The cursor's row is the window's last grid row.
    EXPECT_EQ(terminal.row, shownRows(window));
    EXPECT_TRUE(terminal.cursorVisible);
  }
  TerminalEmulator terminal = drawn(s, terminalWindow(15, 60, 24));
  EXPECT_EQ(terminal.rowText(1), std::string(60, 'K'));  // grid row 11
  EXPECT_EQ(terminal.cells[0][0].colour, 11);
  EXPECT_EQ(terminal.rowText(15),
            "Lumov needs 80x25; this terminal is 60x15" + std::string(19, ' '));
  EXPECT_TRUE(terminal.cells[14][0].reverse);
  EXPECT_FALSE(terminal.cells[14][41].reverse);
}

TEST(TerminalWindow, CursorBelowTheWindowMovesItDown) {
  Screen s = fullGrid();
  s.row = 5;
  s.column = 81;  // line full
  TerminalWindow top = terminalWindow(10, 40, s.row);
  EXPECT_EQ(top.firstRow, 1);
  TerminalEmulator terminal = drawn(s, top);
  EXPECT_EQ(terminal.row, 5);
  EXPECT_EQ(terminal.column, 40);

  s.row = 20;
  TerminalWindow moved = terminalWindow(10, 40, s.row);
  EXPECT_EQ(moved.firstRow, 12);
  terminal = drawn(s, moved);
  EXPECT_EQ(terminal.screenText(), windowText(gridText(s), moved));
  EXPECT_EQ(terminal.rowText(1), std::string(40, 'L'));
  EXPECT_EQ(terminal.row, 9);

  // A window that does not hold the cursor still gets it inside.
  terminal = drawn(s, top);
  EXPECT_EQ(terminal.row, 9);
  EXPECT_TRUE(terminal.clean()) << terminal.problems();
}

// Changes within one window: only the visible cells that differ are sent.
TEST(TerminalWindow, ChangesInAWindow) {
  Screen before = fullGrid();
  before.row = 24;
  TerminalWindow window = terminalWindow(15, 60, before.row);
  TerminalEmulator terminal = drawn(before, window);

  Screen hidden = before;
  put(hidden, 3, 10, "above the window");
  put(hidden, 20, 65, "right");
  EXPECT_EQ(renderScreen(&before, hidden, window, true), "");

  Screen after = hidden;
  put(after, 20, 55, "0123456789");  // cut after column 60
  put(after, 24, 1, "prompt", 15);
  put(after, 24, 60, "z");  // the window's last grid row is not the terminal's last
  std::string bytes = renderScreen(&hidden, after, window, true);
  EXPECT_NE(bytes.find("[10;55H"), std::string::npos);
  EXPECT_EQ(withoutSequences(bytes).find("6789"), std::string::npos);
  terminal.feed(bytes);
  EXPECT_EQ(terminal.screenText(), windowText(gridText(after), window));
  EXPECT_TRUE(terminal.clean()) << terminal.problems();
}

// Grown or shrunk while drawn: a clear and the whole new window leave nothing
// of the old one, whatever the terminal kept of it.
TEST(TerminalWindow, ResizeRedrawsEverything) {
  Screen page1 = fullGrid();
  page1.row = 24;
  Screen page2;
  put(page2, 2, 1, "page two");
  put(page2, 23, 21, "<<<<<  Press any key to continue  >>>>>", 15);
  page2.row = 24;

  TerminalEmulator terminal = drawn(page1, terminalWindow(25, 80, page1.row));
  for (auto [rows, columns] : {std::pair{15, 60}, {30, 100}, {12, 90}, {25, 80}}) {
    SCOPED_TRACE(testing::Message() << rows << "x" << columns);
    TerminalWindow window = terminalWindow(rows, columns, page2.row);
    terminal.resize(rows, columns);
    terminal.feed(terminalClearBytes() + renderScreen(nullptr, page2, window, true));
    EXPECT_EQ(terminal.screenText(), windowText(gridText(page2), window));
    EXPECT_TRUE(terminal.clean()) << terminal.problems();
  }
}

TEST(TerminalWindow, ColourOffSendsOnlyTheNoticeAttribute) {
  Screen s = fullGrid();
  s.row = 24;
  TerminalWindow window = terminalWindow(15, 60, s.row);
  std::string bytes = renderScreen(nullptr, s, window, false);
  std::string attributes;
  static const std::regex attribute("\[[0-9;]*m");
  for (std::sregex_iterator i(bytes.begin(), bytes.end(), attribute), end; i != end; ++i)
    attributes += i->str();
  EXPECT_EQ(attributes, "[7m[0m");
  TerminalEmulator terminal = drawn(s, window, false);
  EXPECT_EQ(terminal.screenText(), windowText(gridText(s), window));
  EXPECT_EQ(terminal.cells[0][0].colour, -1);
  EXPECT_TRUE(terminal.cells[14][0].reverse);
}

// The notice is cut short of the last column; a terminal of one column or one
// row has none.
TEST(TerminalWindow, NoticeNeverReachesTheLastColumn) {
  Screen s;
  for (int columns : {1, 2, 20, 41, 42}) {
    SCOPED_TRACE(columns);
    TerminalWindow window = terminalWindow(5, columns, 1);
    TerminalEmulator terminal = drawn(s, window);
    EXPECT_FALSE(terminal.bottomRightWritten);
    EXPECT_TRUE(terminal.clean()) << terminal.problems();
    std::string notice = sizeNotice(window).substr(0, columns - 1);
    EXPECT_EQ(terminal.rowText(5), notice + std::string(columns - notice.size(), ' '));
  }
}

// At the end: with the notice, its row is erased and holds the cursor.
TEST(TerminalWindow, ReleaseLeavesTheWindowInPlace) {
  Screen s = fullGrid();
  s.row = 24;
  TerminalWindow window = terminalWindow(15, 60, s.row);
  TerminalEmulator terminal = drawn(s, window);
  std::vector<std::string> before = terminal.screenText();
  terminal.feed(terminalReleaseBytes(window));
  EXPECT_EQ(terminal.scrolls, 0);
  EXPECT_EQ(terminal.row, 15);
  EXPECT_EQ(terminal.column, 1);
  EXPECT_EQ(terminal.rowText(15), std::string(60, ' '));
  before.back() = std::string(60, ' ');
  EXPECT_EQ(terminal.screenText(), before);

  // Without the notice the last row holds the grid: the cursor goes below it.
  TerminalWindow full = terminalWindow(24, 80, s.row);
  terminal = drawn(s, full);
  terminal.feed(terminalReleaseBytes(full));
  EXPECT_EQ(terminal.scrolls, 1);
  EXPECT_EQ(terminal.rowText(24), std::string(80, ' '));
}

TEST(PlainScreenText, TrailingBlanksAndEmptyRowsGo) {
  Screen s;
  EXPECT_EQ(plainScreenText(s), "");
  put(s, 2, 3, "one  ");
  put(s, 4, 1, std::string("\x1b") + "x");
  s.cells[4][0].character = 0;  // a blank
  s.cells[3][79].character = 0xE1;
  std::string expected = "\n  one\n\n←x" + std::string(77, ' ') + "ß\n";
  EXPECT_EQ(plainScreenText(s), expected);
  put(s, 25, 80, "z");
  EXPECT_EQ(plainScreenText(s), expected + std::string(20, '\n') + std::string(79, ' ') + "z\n");
}

}  // namespace

}  // namespace lumov
