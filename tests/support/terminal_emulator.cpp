/*
 * Interprets terminal output as a small screen of cells, so tests can compare what a user would
 * see. feed() splits the bytes into control sequences, control bytes and UTF-8 characters; these
 * move a shared cursor, change the current colour state or fill cells. Input may be cut anywhere,
 * since an unfinished piece waits for the next call. Things the emulator does not accept are
 * collected in a list, and wraps and scrolls are counted, for clean() and problems(). The free
 * functions at the end build expected texts from a screen grid.
 */
#include "support/terminal_emulator.h"

#include <algorithm>

#include "foundation/cp437.h"

namespace lumov {

namespace {

// IBM colour numbers of the ANSI foregrounds 30-37 and 90-97.
int ibmColourOfAnsi(int code) {
  // ANSI and IBM numbers swap red with blue and yellow with cyan: 31 gives 4, and 94 gives 1 + 8 =
  // 9.
  static const int base[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (code >= 30 && code <= 37) return base[code - 30];
  if (code >= 90 && code <= 97) return base[code - 90] + 8;
  return -1;
}

// The numbers of a parameter text "1;20"; false when it holds anything else.
bool numbers(const std::string& text, std::vector<int>& out) {
  out.clear();
  int value = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // The cap keeps a long run of digits from overflowing the int.
      value = std::min(value * 10 + (c - '0'), 100000);
      any = true;
    } else if (c == ';') {
      out.push_back(any ? value : 0);
      value = 0;
      any = false;
    } else {
      return false;
    }
  }
  // Adds the last field, which no ";" ends. An empty text gives no numbers, "5;" gives 5 and 0,
  // and ";5" gives 0 and 5.
  if (any || !out.empty()) out.push_back(any ? value : 0);
  return true;
}

std::string printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 32 || c >= 127) {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

TerminalEmulator::TerminalEmulator(int rows, int columns) : rows(rows), columns(columns) {
  cells.assign(rows, std::vector<EmulatedCell>(columns));
}

void TerminalEmulator::resize(int newRows, int newColumns) {
  EmulatedCell unknown;
  // Cells gained by growing show "#" until something draws or erases them, so a missing redraw is
  // visible in the text. Cells that remain keep their content.
  unknown.character = "#";
  for (auto& line : cells) line.resize(newColumns, unknown);
  cells.resize(newRows, std::vector<EmulatedCell>(newColumns, unknown));
  rows = newRows;
  columns = newColumns;
  row = std::min(row, rows);
  column = std::min(column, columns);
  pendingWrap = false;
}

void TerminalEmulator::lineFeed() {
  if (row < rows) {
    ++row;
    return;
  }
  // On the last row the cursor stays and the content moves up: the top row is lost and a fresh one
  // joins at the bottom.
  ++scrolls;
  cells.erase(cells.begin());
  cells.push_back(std::vector<EmulatedCell>(columns));
}

void TerminalEmulator::put(std::string character) {
  // A character in the last column leaves the cursor there, and only the next character wraps.
  // With 80 columns, the 80th character of a row counts no wrap and the 81st does; a cursor
  // movement in between cancels it.
  if (pendingWrap) {
    ++wraps;
    pendingWrap = false;
    column = 1;
    lineFeed();
  }
  EmulatedCell& cell = cells[row - 1][column - 1];
  cell.character = std::move(character);
  // Blinking is the 16 in the colour number, so blinking 14 is stored as 30. The default colour
  // stays -1 with or without blinking.
  cell.colour = colour < 0 ? -1 : colour + (blink ? 16 : 0);
  cell.reverse = reverse;
  if (column == columns) {
    pendingWrap = true;
    if (row == rows) bottomRightWritten = true;
  } else {
    ++column;
  }
}

void TerminalEmulator::eraseCells(int onRow, int fromColumn, int toColumn) {
  for (int c = fromColumn; c <= toColumn; ++c) cells[onRow - 1][c - 1] = EmulatedCell{};
}

// Kept whole: one case for each control sequence.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void TerminalEmulator::controlSequence(const std::string& parameters, char final) {
  std::vector<int> values;
  const std::string whole = "ESC[" + parameters + final;
  // Cursor visibility must be handled before numbers(), which rejects the "?" and would have the
  // sequence recorded as unexpected.
  if (parameters == "?25" && (final == 'l' || final == 'h')) {
    cursorVisible = final == 'h';
    return;
  }
  if (!numbers(parameters, values)) {
    unexpected.push_back(whole);
    return;
  }
  switch (final) {
    case 'H': {
      // A break leads to the record of unexpected sequences after the switch; handled cases return
      // instead.
      if (values.size() > 2) break;
      // A missing or zero number means 1, and large ones stop at the edge: on 25 rows, "99;5" goes
      // to row 25, column 5.
      int r = values.size() > 0 && values[0] > 0 ? values[0] : 1;
      int c = values.size() > 1 && values[1] > 0 ? values[1] : 1;
      row = std::min(r, rows);
      column = std::min(c, columns);
      pendingWrap = false;
      return;
    }
    case 'J':
      // Only the form that erases from the cursor to the end of the screen is accepted, with no
      // number or with 0.
      if (!values.empty() && !(values.size() == 1 && values[0] == 0)) break;
      eraseCells(row, column, columns);
      for (int r = row + 1; r <= rows; ++r) eraseCells(r, 1, columns);
      return;
    case 'K':
      if (!values.empty() && !(values.size() == 1 && values[0] == 0)) break;
      eraseCells(row, column, columns);
      return;
    case 'm': {
      // A sequence without numbers is a reset, the same as 0.
      if (values.empty()) values.push_back(0);
      for (int v : values) {
        if (v == 0) {
          colour = -1;
          blink = false;
          reverse = false;
        } else if (v == 5) {
          blink = true;
        } else if (v == 7) {
          reverse = true;
        } else if (v == 40) {
          // black background: the only one
        } else if (ibmColourOfAnsi(v) >= 0) {
          colour = ibmColourOfAnsi(v);
        } else {
          // The numbers before the unknown one have already taken effect; those after it are not
          // looked at.
          unexpected.push_back(whole);
          return;
        }
      }
      return;
    }
    default:
      break;
  }
  unexpected.push_back(whole);
}

// Kept whole: one case for each byte of the grammar.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void TerminalEmulator::feed(std::string_view input) {
  // The held-back bytes are scanned again from their start: "ESC[3" followed by "1m" is read as
  // one colour sequence.
  std::string bytes = partial_ + std::string(input);
  partial_.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      if (i + 1 >= bytes.size()) {
        partial_ = bytes.substr(i);
        return;
      }
      if (bytes[i + 1] != '[') {
        unexpected.push_back(printable(bytes.substr(i, 2)));
        i += 2;
        continue;
      }
      std::size_t j = i + 2;
      // Passes over the parameter and intermediate bytes; the first byte outside their range
      // should end the sequence.
      while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
             static_cast<unsigned char>(bytes[j]) <= 0x3F) {
        ++j;
      }
      if (j >= bytes.size()) {
        partial_ = bytes.substr(i);
        return;
      }
      unsigned char final = static_cast<unsigned char>(bytes[j]);
      if (final == 0x18) {  // CAN: the sequence is dropped
        i = j + 1;
        continue;
      }
      if (final < 0x40 || final > 0x7E) {
        // The byte that broke the sequence is recorded and skipped along with it.
        unexpected.push_back(printable(bytes.substr(i, j + 1 - i)));
        i = j + 1;
        continue;
      }
      // Leaves out "ESC[" and the final byte: in "ESC[1;20H", i is 0 and j is 6, which gives the 4
      // characters "1;20".
      controlSequence(bytes.substr(i + 2, j - i - 2), static_cast<char>(final));
      i = j + 1;
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      switch (c) {
        case '\r':
          column = 1;
          pendingWrap = false;
          break;
        case '\n':
          // A line feed keeps the column; only a carriage return goes back to column 1.
          pendingWrap = false;
          lineFeed();
          break;
        case '\b':
          column = std::max(column - 1, 1);
          pendingWrap = false;
          break;
        case '\a':
          ++bells;
          break;
        case 0x18:
          break;
        default:
          unexpected.push_back(printable(bytes.substr(i, 1)));
      }
      ++i;
      continue;
    }
    // One UTF-8 character.
    std::size_t length = c < 0x80             ? 1
                         : (c & 0xE0) == 0xC0 ? 2
                         : (c & 0xF0) == 0xE0 ? 3
                         : (c & 0xF8) == 0xF0 ? 4
                                              : 0;
    // Length 0 is a byte that cannot start a character. 0xC0 and 0xC1 could only begin overlong
    // forms of ASCII characters.
    if (length == 0 || (length == 2 && c < 0xC2)) {
      unexpected.push_back(printable(bytes.substr(i, 1)));
      ++i;
      continue;
    }
    // Must precede the check of the following bytes, which would otherwise read past the end.
    if (i + length > bytes.size()) {
      partial_ = bytes.substr(i);
      return;
    }
    bool valid = true;
    for (std::size_t k = 1; k < length; ++k) {
      valid = valid && (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    }
    if (!valid) {
      // Only the first byte is dropped, so what follows gets its own chance: C3 41 records C3 and
      // then puts "A".
      unexpected.push_back(printable(bytes.substr(i, 1)));
      ++i;
      continue;
    }
    put(bytes.substr(i, length));
    i += length;
  }
}

std::string TerminalEmulator::rowText(int onRow) const {
  std::string text;
  for (const EmulatedCell& cell : cells[onRow - 1]) text += cell.character;
  return text;
}

std::vector<std::string> TerminalEmulator::screenText() const {
  std::vector<std::string> text;
  for (int r = 1; r <= rows; ++r) text.push_back(rowText(r));
  return text;
}

bool TerminalEmulator::clean() const {
  // A written bottom-right cell does not count here, though problems() lists it.
  return unexpected.empty() && wraps == 0 && scrolls == 0;
}

std::string TerminalEmulator::problems() const {
  std::string text;
  for (const std::string& u : unexpected) text += "unexpected " + u + "\n";
  if (wraps) text += std::to_string(wraps) + " wraps\n";
  if (scrolls) text += std::to_string(scrolls) + " scrolls\n";
  if (bottomRightWritten) text += "bottom-right cell written\n";
  return text;
}

std::vector<std::string> gridText(const Screen& screen) {
  std::vector<std::string> text;
  // Gives one UTF-8 string a row, the same form as screenText().
  for (const auto& cells : screen.cells) {
    std::string line;
    for (const Cell& cell : cells) line += cp437ToUtf8(cell.character);
    text.push_back(line);
  }
  return text;
}

std::vector<std::string> windowText(const std::vector<std::string>& gridRows,
                                    const TerminalWindow& window) {
  const bool whole = showsWholeGrid(window);
  const int shown = shownRows(window);
  const int shownColumns = std::min(window.columns, static_cast<int>(screenColumns));
  std::vector<std::string> text;
  for (int r = 1; r <= window.rows; ++r) {
    std::vector<std::string> characters;
    if (r <= shown) {
      // Rows count from 1 on both sides, hence the 2: window row 1 with firstRow 1 is index 0.
      const std::string& line = gridRows.at(window.firstRow + r - 2);
      for (std::size_t i = 0;
           i < line.size() && static_cast<int>(characters.size()) < shownColumns;) {
        std::size_t length = 1;
        while (i + length < line.size() &&
               (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80)
          ++length;
        characters.push_back(line.substr(i, length));
        i += length;
      }
      // When only part of the grid is shown, the window's bottom-right cell is expected blank. A
      // window wider than the grid has padding there already.
      if (!whole && r == window.rows && shownColumns == window.columns && !characters.empty())
        characters.back() = " ";
    } else if (window.notice && r == window.rows) {
      std::string notice = sizeNotice(window);
      // The notice stops one column short, leaving the bottom-right cell blank, and is split by
      // bytes, one a cell.
      for (int i = 0; i < static_cast<int>(notice.size()) && i < window.columns - 1; ++i)
        characters.push_back(notice.substr(i, 1));
    }
    std::string line;
    for (const std::string& c : characters) line += c;
    // Neither branch collects more characters than the window has columns, so the subtraction
    // cannot go below zero.
    line += std::string(window.columns - characters.size(), ' ');
    text.push_back(line);
  }
  return text;
}

}  // namespace lumov
