#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <regex>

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
