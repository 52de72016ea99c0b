// Helpers for the screen tests: the standard test colours and checks of a
// screen's cells (read with screen_reader.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/console.h"
#include "settings/run_settings.h"
#include "support/palette.h"
#include "support/repeated_text.h"
#include "support/screen_reader.h"
#include "support/test_host.h"

namespace lumov {

// A run in the palette of the tests.
inline RunSettings testRun() {
  RunSettings run;
  run.gtPath = "C:\\GT";
  usePalette(run);
  return run;
}

// Filled out with blanks to a whole row.
inline std::string paddedRow(const std::string& utf8) {
  int cells = cellCount(utf8);
  return utf8 + std::string(cells < 80 ? 80 - cells : 0, ' ');
}

struct Cells {
  int row, column;
  std::string text;  // UTF-8
  char colour;       // of every cell of the text
};

inline void expectCells(const Screen& s, const Cells& c) {
  int count = cellCount(c.text);
  EXPECT_EQ(cellsUtf8(s, c.row, c.column, count), c.text)
      << "row " << c.row << " column " << c.column;
  EXPECT_EQ(cellColours(s, c.row, c.column, count), std::string(count, c.colour))
      << "row " << c.row << " column " << c.column;
}

}  // namespace lumov
