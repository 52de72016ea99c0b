#include "platform/keyboard.h"

namespace lumov {

namespace {

constexpr char escape = '\x1b';
constexpr std::size_t longestSequence = 32;

// PC scan codes.
enum : unsigned char {
  unknownKey = 0x00,
  shiftTab = 0x0F,
  f1 = 0x3B,  // F1 to F10 follow one another
  home = 0x47,
  up = 0x48,
  pageUp = 0x49,
  left = 0x4B,
  centre = 0x4C,
  right = 0x4D,
  end = 0x4F,
  down = 0x50,
  pageDown = 0x51,
  insert = 0x52,
  deleteKey = 0x53,
  f11 = 0x85,
  f12 = 0x86,
};

DecodedKey key(std::size_t length, unsigned char scanCode) {
  return {length, std::string{'\0', static_cast<char>(scanCode)}};
}

DecodedKey loneEscape() {
  return {1, std::string(1, escape)};
}

// Final letters shared by CSI and SS3 forms (xterm, VT100 application mode).
unsigned char scanCodeOfLetter(char final) {
  switch (final) {
    case 'A':
      return up;
    case 'B':
      return down;
    case 'C':
      return right;
    case 'D':
      return left;
    case 'E':
      return centre;
    case 'H':
      return home;
    case 'F':
      return end;
    case 'P':
      return f1;
    case 'Q':
      return f1 + 1;
    case 'R':
      return f1 + 2;
    case 'S':
      return f1 + 3;
    case 'Z':
      return shiftTab;
    default:
      return unknownKey;
  }
}

// ESC [ n ~ (VT220, rxvt, xterm).
unsigned char scanCodeOfNumber(int n) {
  switch (n) {
    case 1:
    case 7:
      return home;
    case 2:
      return insert;
    case 3:
      return deleteKey;
    case 4:
    case 8:
      return end;
    case 5:
      return pageUp;
    case 6:
      return pageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<unsigned char>(f1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<unsigned char>(f1 + 5 + n - 17);
    case 23:
      return f11;
    case 24:
      return f12;
    default:
      return unknownKey;
  }
}

}  // namespace

// A key that types a character beyond ASCII arrives as its UTF-8 bytes: one
// keystroke, whose text is its lead byte.
DecodedKey decodeCharacter(std::string_view pending, bool complete) {
  unsigned char lead = static_cast<unsigned char>(pending[0]);
  std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 1;
  std::size_t taken = 1;
  while (taken < length && taken < pending.size() &&
         (static_cast<unsigned char>(pending[taken]) & 0xC0) == 0x80) {
    ++taken;
  }
  if (taken < length && taken == pending.size() && !complete) return {};
  return {taken, std::string(1, pending[0])};
}

// Kept whole: one branch for each key sequence.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
DecodedKey decodeKey(std::string_view pending, bool complete) {
  if (pending[0] != escape) return decodeCharacter(pending, complete);
  if (pending.size() < 2) return complete ? loneEscape() : DecodedKey{};
  char introducer = pending[1];
  // Alt with a key: ESC and the key's character together, one keystroke.
  if (introducer >= 0x20 && introducer <= 0x7E && introducer != '[' && introducer != 'O') {
    return key(2, unknownKey);
  }
  if (introducer != '[' && introducer != 'O') return loneEscape();

  std::size_t i = 2;
  // The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E.
  if (introducer == '[' && i < pending.size() && pending[i] == '[') {
    if (i + 1 >= pending.size()) return complete ? loneEscape() : DecodedKey{};
    char final = pending[i + 1];
    if (final >= 'A' && final <= 'E')
      return key(i + 2, static_cast<unsigned char>(f1 + final - 'A'));
    return key(i + 2, unknownKey);
  }
  // Parameter bytes, intermediate bytes, then one final byte.
  int firstNumber = 0;
  bool inFirstNumber = true;
  for (; i < pending.size() && i < longestSequence; ++i) {
    unsigned char c = static_cast<unsigned char>(pending[i]);
    if (c >= '0' && c <= '9') {
      if (inFirstNumber && firstNumber < 1000) firstNumber = firstNumber * 10 + (c - '0');
    } else if (c >= 0x20 && c <= 0x3F) {
      inFirstNumber = false;
    } else if (c >= 0x40 && c <= 0x7E) {
      unsigned char scanCode = introducer == '[' && c == '~'
                                   ? scanCodeOfNumber(firstNumber)
                                   : scanCodeOfLetter(static_cast<char>(c));
      return key(i + 1, scanCode);
    } else {
      return loneEscape();  // a control byte or a byte above 126: no sequence
    }
  }
  if (i >= longestSequence) return key(i, unknownKey);
  return complete ? loneEscape() : DecodedKey{};
}

}  // namespace lumov
