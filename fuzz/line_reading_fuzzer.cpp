// Line reading: every line of any file as the line rules give it, also where a
// line end falls across the reader's buffer, read as texts and as views.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "fuzz_support.h"

namespace {

// The reader's buffer, so that the input can be placed across its end.
constexpr std::size_t readerBuffer = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumov;
  if (size == 0) return 0;
  static const std::string path = fuzzScratch().at("lines.txt");
  // An even first byte puts the rest of the input just before the buffer's end,
  // after a filler line.
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string filler(data[0] % 2 == 0 ? readerBuffer - 1 - data[0] : 0, 'f');
  writeWhole(path, filler + text);

  std::vector<std::string> lines;
  TextFile input = openForInput(path);
  while (!atEnd(input)) lines.push_back(readLine(input));
  closeFile(input);
  // The lines as views into the reader's buffer, as the conversion reads them.
  std::vector<std::string> viewed;
  input = openForInput(path);
  while (!atEnd(input)) viewed.emplace_back(readLineView(input));
  closeFile(input);
  if (viewed != lines) finding("the line views differ from the lines read");

  // The filler holds no line end, byte 0 or 26: it only lengthens the first line.
  std::vector<std::string> expected = referenceLines(text);
  if (!filler.empty()) {
    if (expected.empty()) expected.emplace_back();
    expected[0].insert(0, filler);
  }
  if (lines.size() != expected.size()) {
    finding(std::to_string(lines.size()) + " lines read, " + std::to_string(expected.size()) +
            " expected");
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != expected[i]) {
      finding("line " + std::to_string(i + 1) + " read as \"" + shown(lines[i]) +
              "\", expected \"" + shown(expected[i]) + "\"");
    }
  }
  return 0;
}
