/*
 * Cuts, searches, changes and builds byte strings, with positions that count from 1. Counts,
 * positions and character codes are checked while still signed, because a negative one turned
 * unsigned would become huge; a bad one raises error 5. Counts that reach past the end are cut
 * short instead of raising. Only overwriteAt changes its argument; the others return a new text or
 * a position.
 */
#include "foundation/text.h"

#include <new>
#include <stdexcept>

#include "foundation/run_time_error.h"

namespace lumov {

namespace {

// A count or position that makes no sense for the operation: run-time error 5.
void check(bool bad, const char* operation) {
  if (bad) raiseRunTimeError(5, operation);
}

bool isBlank(char c) {
  return c == ' ';
}

char checkedCode(long c, const char* operation) {
  check(c < 0 || c > 255, operation);
  return static_cast<char>(static_cast<unsigned char>(c));
}

// A count too large for memory is run-time error 14, never a crash.
std::string filled(long n, char c, const char* operation) {
  check(n < 0, operation);
  try {
    return std::string(static_cast<unsigned long>(n), c);
  } catch (const std::length_error&) {
    raiseRunTimeError(14, operation);
  } catch (const std::bad_alloc&) {
    raiseRunTimeError(14, operation);
  }
}

}  // namespace

std::string leftPart(const std::string& t, long n) {
  check(n < 0, "leftPart");
  return t.substr(0, static_cast<unsigned long>(n));
}

std::string rightPart(const std::string& t, long n) {
  check(n < 0, "rightPart");
  // Without this, the subtraction below would wrap round for n beyond the length; "abc" with n = 5
  // gives "abc".
  if (static_cast<unsigned long>(n) >= t.size()) return t;
  return t.substr(t.size() - static_cast<unsigned long>(n));
}

std::string midPart(const std::string& t, long start, long n) {
  check(start < 1 || n < 0, "midPart");
  // substr throws for an offset beyond the end, so a start past the text is answered here with an
  // empty one.
  if (static_cast<unsigned long>(start) > t.size()) return "";
  return t.substr(static_cast<unsigned long>(start - 1), static_cast<unsigned long>(n));
}

std::string midPart(const std::string& t, long start) {
  check(start < 1, "midPart");
  if (static_cast<unsigned long>(start) > t.size()) return "";
  return t.substr(static_cast<unsigned long>(start - 1));
}

long findText(long start, const std::string& t, const std::string& p) {
  check(start < 1, "findText");
  // The order matters: an empty t gives 0 even when p is empty too, and an empty p is found at
  // start only if start lies within t.
  if (t.empty() || static_cast<unsigned long>(start) > t.size()) return 0;
  if (p.empty()) return start;
  std::string::size_type at = t.find(p, static_cast<unsigned long>(start - 1));
  return at == std::string::npos ? 0 : static_cast<long>(at) + 1;
}

long findText(const std::string& t, const std::string& p) {
  return findText(1, t, p);
}

void overwriteAt(std::string& t, long start, long n, const std::string& s) {
  // start < 1 comes first, so the cast never sees a negative number.
  check(start < 1 || static_cast<unsigned long>(start) > t.size() || n < 0, "overwriteAt");
  std::string::size_type from = static_cast<unsigned long>(start - 1);
  // count becomes the least of the room left, the length of s and n, so t keeps its length:
  // "abcdef" with start 5, n 9 and "XYZ" has room for 2 and becomes "abcdXY".
  std::string::size_type count = t.size() - from;
  if (s.size() < count) count = s.size();
  if (static_cast<unsigned long>(n) < count) count = static_cast<unsigned long>(n);
  t.replace(from, count, s, 0, count);
}

void overwriteAt(std::string& t, long start, const std::string& s) {
  check(start < 1 || static_cast<unsigned long>(start) > t.size(), "overwriteAt");
  overwriteAt(t, start, static_cast<long>(s.size()), s);
}

std::string trimLeading(const std::string& t) {
  std::string::size_type first = 0;
  while (first < t.size() && isBlank(t[first])) ++first;
  return t.substr(first);
}

std::string trimTrailing(const std::string& t) {
  std::string::size_type end = t.size();
  while (end > 0 && isBlank(t[end - 1])) --end;
  return t.substr(0, end);
}

std::string trimBoth(const std::string& t) {
  return trimLeading(trimTrailing(t));
}

std::string upperCase(const std::string& t) {
  std::string result = t;
  for (char& c : result) {
    // Only the 26 plain letters change; other bytes, those above 127 included, stay as they are
    // whatever the locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string lowerCase(const std::string& t) {
  std::string result = t;
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::string charText(long c) {
  return std::string(1, checkedCode(c, "charText"));
}

std::string repeatChar(long n, long c) {
  check(n < 0, "repeatChar");
  return filled(n, checkedCode(c, "repeatChar"), "repeatChar");
}

std::string blanks(long n) {
  return filled(n, ' ', "blanks");
}

}  // namespace lumov
