#include "foundation/numbers.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace lumov {

namespace {

// The first eight significant digits of m (finite, above 0), cut off, not
// rounded, and the decimal exponent of the first: m = d1.d2d3... x 10^exponent.
struct LeadingDigits {
  char digits[8];
  int exponent;
};

char* writeUnsigned(char* out, std::uint64_t value);

LeadingDigits leadingDigits(float m) {
  LeadingDigits lead;
  if (m < 0x1p64f && m == std::floor(m)) {
    // Whole values, the usual case: the integer's digits are the exact value.
    char buffer[24];
    char* end = writeUnsigned(buffer, static_cast<std::uint64_t>(m));
    int count = static_cast<int>(end - buffer);
    for (int i = 0; i < 8; ++i) lead.digits[i] = i < count ? buffer[i] : '0';
    lead.exponent = count - 1;
    return lead;
  }
  // m is M x 2^-k with M below 2^24: its exact decimal value has at most
  // k + 8 significant digits when k > 0 (never more than 112) and at most 39
  // otherwise. Printed with that many, printf is exact, so its own rounding
  // never reaches the eighth digit.
  int q;
  std::frexp(m, &q);
  int k = 24 - q;
  int precision = k + 8 < 39 ? 39 : k + 8 < 119 ? k + 8 : 119;
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%.*e", precision, static_cast<double>(m));
  lead.digits[0] = buffer[0];
  for (int i = 1; i < 8; ++i) lead.digits[i] = buffer[i + 1];
  lead.exponent = std::atoi(std::strchr(buffer, 'e') + 1);
  return lead;
}

// "00" to "99", so that digits are written two at a time.
constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of value ending just before end, two at a time; gives the first.
char* writeDigitsBefore(char* end, std::uint64_t value) {
  while (value >= 100) {
    end -= 2;
    std::memcpy(end, digitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    end -= 2;
    std::memcpy(end, digitPairs + 2 * value, 2);
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// The decimal digits of value, at most 20 of them.
char* writeUnsigned(char* out, std::uint64_t value) {
  char digits[20];
  char* first = writeDigitsBefore(digits + sizeof digits, value);
  const std::size_t count = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(out, first, count);
  return out + count;
}

char* writeZeros(char* out, int count) {
  for (int i = 0; i < count; ++i) *out++ = '0';
  return out;
}

}  // namespace

std::int64_t roundToInteger(float x) {
  // Whole values, such as every colour role, are what they are.
  if (x >= -0x1p23f && x <= 0x1p23f) {
    const std::int64_t whole = static_cast<std::int64_t>(x);
    if (static_cast<float>(whole) == x) return whole;
  }
  if (std::isnan(x)) return std::numeric_limits<std::int64_t>::min();
  double value = x;
  if (value >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  if (value <= -0x1p63) return std::numeric_limits<std::int64_t>::min();
  double whole = std::floor(value);
  double fraction = value - whole;  // exact
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<std::int64_t>(whole);
}

float roundDown(float x) {
  return std::floor(x);
}

namespace {

// A whole number from 10^7 to 2^32, such as a large total: seven significant
// digits, the eighth rounding half up, trailing zeros dropped, and an exponent
// of 7 to 9: "1.698379E+08". Out has room for 12 bytes.
char* writeLargeWholeNumber(char* out, std::uint32_t value) {
  int exponent = 7;
  if (value >= 1000000000) {
    value /= 100;
    exponent = 9;
  } else if (value >= 100000000) {
    value /= 10;
    exponent = 8;
  }
  std::uint32_t digits = value / 10;
  if (value % 10 >= 5 && ++digits == 10000000) {
    digits = 1000000;
    ++exponent;
  }
  char d[7];
  d[0] = static_cast<char>('0' + digits / 1000000);
  const std::uint32_t rest = digits % 1000000;
  std::memcpy(d + 1, digitPairs + 2 * (rest / 10000), 2);
  std::memcpy(d + 3, digitPairs + 2 * (rest / 100 % 100), 2);
  std::memcpy(d + 5, digitPairs + 2 * (rest % 100), 2);
  int n = 7;
  while (n > 1 && d[n - 1] == '0') --n;
  *out++ = d[0];
  if (n > 1) {
    *out = '.';
    std::memcpy(out + 1, d + 1, 6);  // the zeros after the last digit are written over
    out += n;
  }
  std::memcpy(out, "E+0", 3);
  out[3] = static_cast<char>('0' + exponent);
  return out + 4;
}

// numberToText written at out (at most 14 bytes); gives the end.
// Kept whole: each form of a number a case, side by side.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
char* writeNumberText(char* out, float x) {
  if (std::isnan(x) || x == 0.0f) {  // -0 too; NaN never comes from reading
    *out++ = ' ';
    *out++ = '0';
    return out;
  }
  *out++ = x < 0.0f ? '-' : ' ';
  float m = std::fabs(x);
  if (m < 0x1p32f && m == std::floor(m)) {
    const std::uint32_t whole = static_cast<std::uint32_t>(m);
    if (whole >= 10000000) return writeLargeWholeNumber(out, whole);
    // Written in place, its digits counted first: a total comes this way
    // after every entry.
    const int count = whole < 10        ? 1
                      : whole < 100     ? 2
                      : whole < 1000    ? 3
                      : whole < 10000   ? 4
                      : whole < 100000  ? 5
                      : whole < 1000000 ? 6
                                        : 7;
    writeDigitsBefore(out + count, whole);
    return out + count;
  }
  if (std::isinf(m)) m = FLT_MAX;

  // Seven significant digits, the eighth rounding half up, trailing zeros dropped.
  const LeadingDigits lead = leadingDigits(m);
  std::uint32_t digits = 0;
  for (int i = 0; i < 7; ++i)
    digits = digits * 10 + static_cast<std::uint32_t>(lead.digits[i] - '0');
  const int eighth = lead.digits[7] - '0';
  int exponent = lead.exponent;
  if (eighth >= 5 && ++digits == 10000000) {
    digits = 1000000;
    ++exponent;
  }
  int n = 7;
  while (digits % 10 == 0) {
    digits /= 10;
    --n;
  }
  char d[8];
  writeUnsigned(d, digits);
  int e = exponent - (n - 1);  // the value is d x 10^e

  if (e >= -7 && e <= 7 && e + n <= 7) {
    if (e >= 0) {
      for (int i = 0; i < n; ++i) *out++ = d[i];
      out = writeZeros(out, e);
    } else if (e + n >= 1) {
      for (int i = 0; i < e + n; ++i) *out++ = d[i];
      *out++ = '.';
      for (int i = e + n; i < n; ++i) *out++ = d[i];
    } else {
      *out++ = '.';
      out = writeZeros(out, -(e + n));
      for (int i = 0; i < n; ++i) *out++ = d[i];
    }
    return out;
  }
  *out++ = d[0];
  if (n > 1) {
    *out++ = '.';
    for (int i = 1; i < n; ++i) *out++ = d[i];
  }
  *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  int shown = exponent < 0 ? -exponent : exponent;
  if (shown < 10) *out++ = '0';
  return writeUnsigned(out, static_cast<std::uint64_t>(shown));
}

}  // namespace

std::string numberToText(float x) {
  char buffer[printedNumberRoom];
  return std::string(buffer, writeNumberText(buffer, x));
}

std::string printedNumber(float x) {
  char buffer[printedNumberRoom];
  return std::string(buffer, writePrintedNumber(buffer, x));
}

char* writePrintedNumber(char* out, float x) {
  out = writeNumberText(out, x);
  *out++ = ' ';
  return out;
}

std::string pictureNumber(float x) {
  char buffer[pictureNumberRoom];
  return std::string(buffer, writePictureNumber(buffer, x));
}

// The usual case, a size in bytes: a whole number below 2^24 has at most eight
// digits, so its picture is the digits right-aligned in the eight columns.
char* writePictureNumber(char* out, float x) {
  if (x >= 0.0f && x < 0x1p24f) {
    std::uint32_t whole = static_cast<std::uint32_t>(x);
    if (static_cast<float>(whole) == x) {
      std::memcpy(out, "        ", 8);
      writeDigitsBefore(out + 8, whole);
      return out + 8;
    }
  }
  std::string general = pictureNumberInGeneral(x);
  std::memcpy(out, general.data(), general.size());
  return out + general.size();
}

std::string pictureNumberInGeneral(float x) {
  double m = std::fabs(static_cast<double>(x));
  if (m < 1e12) {
    // The first decimal digit after the units is 5 or more exactly when the
    // (exactly computed) fraction is at least one half.
    double whole = std::floor(m);
    if (m - whole >= 0.5) whole += 1.0;
    char buffer[24];
    char* out = buffer;
    if (whole != 0.0 && x < 0.0f) *out++ = '-';
    out = writeUnsigned(out, static_cast<std::uint64_t>(whole));
    std::int64_t size = out - buffer;
    if (size <= 8) {
      std::string field(static_cast<std::size_t>(8 - size), ' ');
      return field.append(buffer, out);
    }
    if (size <= 12) return '%' + std::string(buffer, out);
  }
  // Longer than twelve characters (10^12 and more, or a negative twelve-digit
  // value): "%" and the exponent form of numberToText without its sign blank,
  // so 2^40 is "%1.099512E+12" and -2.5E13 "%-2.5E+13".
  std::string text = numberToText(x);
  return '%' + (text[0] == ' ' ? text.substr(1) : text);
}

namespace {

bool isIgnoredInNumber(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A text of at most seven digits among blanks, tabs, CR and LF, and nothing
// else, such as a size column: its value is the whole number the digits make,
// exact in single precision. False for any other text.
bool readPlainWholeNumber(std::string_view t, float& value) {
  std::uint32_t number = 0;
  int digits = 0;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      if (++digits > 7) return false;
      number = number * 10 + static_cast<std::uint32_t>(c - '0');
    } else if (!isIgnoredInNumber(c)) {
      return false;
    }
  }
  value = static_cast<float>(number);
  return true;
}

}  // namespace

float readNumber(std::string_view t) {
  float value;
  if (readPlainWholeNumber(t, value)) return value;
  return readNumberInGeneral(t);
}

// Kept whole: each form of a number a case, in the order they are tried.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
float readNumberInGeneral(std::string_view t) {
  std::string_view::size_type at = 0, size = t.size();
  auto peek = [&]() -> char {
    while (at < size && isIgnoredInNumber(t[at])) ++at;
    return at < size ? t[at] : '\0';
  };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

  bool negative = false;
  if (peek() == '+' || peek() == '-') negative = t[at++] == '-';

  // The significant digits, without leading zeros, and how many of all the
  // mantissa digits stand before the point: value = 0.digits x 10^pointShift.
  std::string digits;
  long long pointShift = 0;
  bool anyDigit = false, seenPoint = false;
  for (char c = peek(); isDigit(c) || (c == '.' && !seenPoint); c = peek()) {
    ++at;
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    anyDigit = true;
    if (digits.empty() && c == '0') {
      if (seenPoint) --pointShift;
      continue;
    }
    digits += c;
    if (!seenPoint) ++pointShift;
  }
  if (!anyDigit) return 0.0f;

  long long exponent = 0;
  char marker = peek();
  if (marker == 'E' || marker == 'e' || marker == 'D' || marker == 'd') {
    ++at;
    bool exponentNegative = false;
    if (peek() == '+' || peek() == '-') exponentNegative = t[at++] == '-';
    for (char c = peek(); isDigit(c); c = peek()) {
      ++at;
      if (exponent < 1000000000000LL) exponent = exponent * 10 + (c - '0');  // beyond: huge anyway
    }
    if (exponentNegative) exponent = -exponent;
  }

  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) return 0.0f;
  long long scale = pointShift + exponent;
  float value;
  if (scale > 40) {
    value = FLT_MAX;  // at least 10^40
  } else if (scale < -50) {
    value = 0.0f;  // below 10^-50, far under the smallest float
  } else {
    // Digits past the 150th only matter as "something more": a sticky 1 keeps
    // the rounding of strtof correct without handing it a huge text.
    if (digits.size() > 150) {
      digits.resize(150);
      digits += '1';
    }
    std::string clean = "0." + digits + "e" + std::to_string(scale);
    value = std::strtof(clean.c_str(), nullptr);
    if (std::isinf(value)) value = FLT_MAX;
  }
  return negative ? -value : value;
}

}  // namespace lumov
