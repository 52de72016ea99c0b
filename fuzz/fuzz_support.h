// What the fuzz targets share: the program on a test host and the real disk,
// a scratch directory, and the line rules of a text file written out plainly,
// byte by byte, to check the program's reading against.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

// The test host and a scratch directory (under TMPDIR), made once per process.
inline const TempDir& fuzzScratch() {
  static TestHost& host = useTestHost();
  static TempDir scratch;
  (void)host;
  return scratch;
}

inline void writeWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

inline std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] inline void finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::abort();
}

// The lines of a text file: the text ends at the first byte 26; a line ends at
// a carriage return, which takes a line feed right after it along, or at a
// line feed alone; bytes 0 are dropped (but stand between a carriage return and
// a line feed); the end of the text ends the last line.
inline std::vector<std::string> referenceLines(const std::string& file) {
  const std::string text = file.substr(0, file.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string line;
    while (i < text.size()) {
      char c = text[i++];
      if (c == '\n') break;
      if (c == '\r') {
        if (i < text.size() && text[i] == '\n') ++i;
        break;
      }
      if (c != '\0') line += c;
    }
    lines.push_back(line);
  }
  return lines;
}

inline std::string shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace lumov
