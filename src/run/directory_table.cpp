// gtdir.bbs: the download directories, numbered by the lines that name one.
#include "foundation/files.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "run/configuration.h"

namespace lumov {

namespace {

// Digits, letters and "=" start a directory line; blanks, comments and the
// characters after z never do.
bool startsDirectoryLine(const std::string& line) {
  if (line.empty()) return false;
  unsigned char c = static_cast<unsigned char>(line[0]);
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '=';
}

// From the character before the first colon (the drive letter) to the next blank.
std::string pathOfLine(const std::string& line, std::int64_t colon) {
  std::int64_t start = colon > 1 ? colon - 1 : 1;
  std::int64_t blank = findText(colon, line, " ");
  std::string path = blank == 0 ? midPart(line, start) : midPart(line, start, blank - start);
  return trimLeading(path);
}

}  // namespace

std::string directoryTableName(const RunSettings& run) {
  return run.gtPath + "\\gtdir.bbs";
}

void readDirectoryTable(RunSettings& run) {
  TextFile file = openForInput(directoryTableName(run));
  std::int64_t next = 1;
  while (!atEnd(file)) {
    std::string line = readLine(file);
    if (!startsDirectoryLine(line)) continue;
    std::int64_t colon = findText(line, ":");
    if (colon == 0) continue;
    setTableEntry(run.directoryTable, next, pathOfLine(line, colon));
    // From the whole-number count: adding 1 to a float stalls at 2^24.
    run.gtDirCount = static_cast<float>(next);
    ++next;
  }
  closeFile(file);
}

void selectQuickPaths(RunSettings& run) {
  if (run.quickMode != "YES") return;
  for (std::int64_t i = 1; static_cast<double>(i) <= run.quickCount; ++i) {
    std::int64_t n = roundToInteger(readNumber(tableEntry(run.quickDirectories, i)));
    bool named = n >= 1 && n <= run.gtDirCount;
    setTableEntry(run.quickPaths, i, named ? tableEntry(run.directoryTable, n) : std::string());
  }
}

}  // namespace lumov
