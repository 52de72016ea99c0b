/*
 * Implements the text operations on top of std::string, turning positions that count from 1 into
 * offsets that count from 0. Each operation checks its 64-bit arguments first and raises run-time
 * error 5 for a bad one, and only then narrows them with sizeOf. That order matters, since sizeOf
 * would turn a negative number into a huge size. Past the checks, a length beyond the text just
 * means as far as the text goes.
 */
#include "foundation/text.h"

#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

#include "foundation/run_time_error.h"

namespace lumov {

namespace {

// A count or position that makes no sense for the operation: run-time error 5.
void check(bool bad, const char* operation) {
  if (bad) raiseRunTimeError(errorNumber::illegalFunctionCall, operation);
}

// A count or position of 0 or more as a string size: one the host's sizes
// cannot hold (past 4 GiB on a 32-bit host) is the largest size, which no
// text reaches.
std::size_t sizeOf(std::int64_t n) {
  return static_cast<std::uint64_t>(n) > std::numeric_limits<std::size_t>::max()
             ? std::numeric_limits<std::size_t>::max()
             : static_cast<std::size_t>(n);
}

bool isBlank(char c) {
  return c == ' ';
}

char checkedCode(std::int64_t c, const char* operation) {
  check(c < 0 || c > 255, operation);
  return static_cast<char>(static_cast<unsigned char>(c));
}

// A count too large for memory is run-time error 14, never a crash.
std::string filled(std::int64_t n, char c, const char* operation) {
  check(n < 0, operation);
  try {
    // A count above the string's max_size raises length_error before any memory is asked for, and
    // a smaller one that still cannot be had raises bad_alloc; both become the same error 14.
    return std::string(sizeOf(n), c);
  } catch (const std::length_error&) {
    raiseRunTimeError(errorNumber::outOfStringSpace, operation);
  } catch (const std::bad_alloc&) {
    raiseRunTimeError(errorNumber::outOfStringSpace, operation);
  }
}

}  // namespace

std::string leftPart(const std::string& t, std::int64_t n) {
  check(n < 0, "leftPart");
  return t.substr(0, sizeOf(n));
}

std::string rightPart(const std::string& t, std::int64_t n) {
  check(n < 0, "rightPart");
  // Returning early keeps the subtraction below from wrapping round when n exceeds the length.
  if (sizeOf(n) >= t.size()) return t;
  return t.substr(t.size() - sizeOf(n));
}

std::string midPart(const std::string& t, std::int64_t start, std::int64_t n) {
  check(start < 1 || n < 0, "midPart");
  // Tested before substr, which would raise out_of_range for an offset beyond the end. For "ABC",
  // start 2 and n 5 give substr(1, 5), which stops at the end with "BC".
  if (sizeOf(start) > t.size()) return "";
  return t.substr(sizeOf(start - 1), sizeOf(n));
}

std::string midPart(const std::string& t, std::int64_t start) {
  check(start < 1, "midPart");
  if (sizeOf(start) > t.size()) return "";
  return t.substr(sizeOf(start - 1));
}

std::int64_t findText(std::int64_t start, const std::string& t, const std::string& p) {
  check(start < 1, "findText");
  if (t.empty() || sizeOf(start) > t.size()) return 0;
  // An empty p is found at start itself, but only within t: for "ABC", start 3 gives 3, while
  // start 4 has already returned 0.
  if (p.empty()) return start;
  std::string::size_type at = t.find(p, sizeOf(start - 1));
  return at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

std::int64_t findText(const std::string& t, const std::string& p) {
  return findText(1, t, p);
}

void overwriteAt(std::string& t, std::int64_t start, std::int64_t n, const std::string& s) {
  check(start < 1 || sizeOf(start) > t.size() || n < 0, "overwriteAt");
  std::string::size_type from = sizeOf(start - 1);
  // The count is the smallest of what is left of t, the length of s and n, so t keeps its length.
  // For "ABCDE", start 2, n 9 and "xy" it goes from 4 to 2, giving "AxyDE".
  std::string::size_type count = t.size() - from;
  if (s.size() < count) count = s.size();
  if (sizeOf(n) < count) count = sizeOf(n);
  t.replace(from, count, s, 0, count);
}

void overwriteAt(std::string& t, std::int64_t start, const std::string& s) {
  check(start < 1 || sizeOf(start) > t.size(), "overwriteAt");
  overwriteAt(t, start, static_cast<std::int64_t>(s.size()), s);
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
    // Bytes above 127 fall outside this range whether char is signed or not, so accented code page
    // letters stay as they are.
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

std::string charText(std::int64_t c) {
  return std::string(1, checkedCode(c, "charText"));
}

std::string repeatChar(std::int64_t n, std::int64_t c) {
  check(n < 0, "repeatChar");
  return filled(n, checkedCode(c, "repeatChar"), "repeatChar");
}

std::string blanks(std::int64_t n) {
  return filled(n, ' ', "blanks");
}

}  // namespace lumov
