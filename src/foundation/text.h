// Text operations on code page 437 byte strings. Positions count from 1.
//
// Texts have no length limit: a huge files.bbs line is kept whole. std::string
// compares bytes as unsigned values, which is the program's text order.
#pragma once

#include <cstdint>
#include <string>

namespace lumov {

// Count or length below 0: run-time error 5.
std::string leftPart(const std::string& t, std::int64_t n);
std::string rightPart(const std::string& t, std::int64_t n);

// start < 1 or n < 0: run-time error 5. Without n, to the end.
std::string midPart(const std::string& t, std::int64_t start, std::int64_t n);
std::string midPart(const std::string& t, std::int64_t start);

// Position of p in t at or after start, 0 when none. start < 1: run-time error 5.
std::int64_t findText(std::int64_t start, const std::string& t, const std::string& p);
std::int64_t findText(const std::string& t, const std::string& p);

// Replaces characters of t from start by those of s; the length of t never
// changes. start < 1, start past the end or n < 0: run-time error 5, t unchanged.
void overwriteAt(std::string& t, std::int64_t start, std::int64_t n, const std::string& s);
void overwriteAt(std::string& t, std::int64_t start, const std::string& s);  // n unlimited

// Only the blank (32) is trimmed.
std::string trimLeading(const std::string& t);
std::string trimTrailing(const std::string& t);
std::string trimBoth(const std::string& t);

// Only a to z and A to Z change.
std::string upperCase(const std::string& t);
std::string lowerCase(const std::string& t);

// c outside 0 to 255: run-time error 5.
std::string charText(std::int64_t c);
// n < 0: run-time error 5.
std::string repeatChar(std::int64_t n, std::int64_t c);
std::string blanks(std::int64_t n);

}  // namespace lumov
