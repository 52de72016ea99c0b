/*
 * Compares frames as text: a blank screen with a string built in full, and one with control bytes,
 * box glyphs and the highest colour line by line.
 */
#include "platform/screen_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace lumov {

namespace {

std::vector<std::string> linesOf(const std::string& frame) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = frame.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(frame.substr(start, end - start));
  }
  // start stands just past the last line feed found, so it equals the size only when nothing
  // follows that line feed.
  EXPECT_EQ(start, frame.size()) << "the last line has no line feed";
  return lines;
}

TEST(ScreenLog, FrameOfABlankScreen) {
  Screen s;
  std::string expected = "=== clear 1 1\n";
  for (int row = 0; row < 25; ++row) expected += std::string(80, ' ') + "\n";
  for (int row = 0; row < 25; ++row) expected += std::string(80, '7') + "\n";
  EXPECT_EQ(screenLogFrame(s, "clear"), expected);
}

TEST(ScreenLog, CharactersAsOnTheTerminalAndColourDigits) {
  Screen s;
  s.row = 24;
  s.column = 81;  // line full
  const char text[] = "\x1b[2J\xC9\xCD\x00";
  for (int i = 0; i < 7; ++i) {
    // The colours 0, 5, 10 up to 30 become 0, 5, A, F, K, P, U. The seventh character is the 0
    // byte, shown as a blank.
    s.cells[0][i] = Cell{static_cast<unsigned char>(text[i]), static_cast<unsigned char>(i * 5)};
  }
  s.cells[24][79] = Cell{0xFF, 31};
  std::vector<std::string> lines = linesOf(screenLogFrame(s, "exit"));
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines[0], "=== exit 24 81");
  EXPECT_EQ(lines[1], "←[2J╔═ " + std::string(73, ' '));
  EXPECT_EQ(lines[25], std::string(79, ' ') + "\u00A0");
  EXPECT_EQ(lines[26], "05AFKPU" + std::string(73, '7'));
  EXPECT_EQ(lines[50], std::string(79, '7') + "V");
}

}  // namespace

}  // namespace lumov
