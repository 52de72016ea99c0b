// The configuration readers and the command line on any input: the same bytes
// as lv.cnf, gt.cnf and gtdir.bbs, and their first line as the command line.
// Each reader ends with one of its own codes or none, and the directory table
// holds exactly the lines that name a directory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "fuzz_support.h"
#include "run/configuration.h"
#include "settings/run_settings.h"

namespace {

bool namesDirectory(const std::string& line) {
  if (line.empty() || line.find(':') == std::string::npos) return false;
  unsigned char c = static_cast<unsigned char>(line[0]);
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '=';
}

// From the character before the first colon to the first blank after it.
std::string directoryPath(const std::string& line) {
  const std::size_t colon = line.find(':');
  const std::size_t start = colon > 0 ? colon - 1 : 0;
  const std::size_t blank = line.find(' ', colon);
  std::string path =
      line.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
  return path.substr(std::min(path.find_first_not_of(' '), path.size()));
}

void expectCode(const lumov::RunSettings& run, std::initializer_list<const char*> codes,
                const char* reader) {
  for (const char* code : codes) {
    if (run.errorCode == code) return;
  }
  lumov::finding(std::string(reader) + " set the code \"" + run.errorCode + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumov;
  static const std::string gt = [] {
    fuzzScratch().makeDirectory("GT");
    return fuzzScratch().at("GT");
  }();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"/lv.cnf", "/gt.cnf", "/gtdir.bbs"}) writeWhole(gt + name, bytes);
  const std::vector<std::string> lines = referenceLines(bytes);

  RunSettings run;
  run.gtPath = gt;
  run.errorLogDir = gt;
  readSettingsFile(run);
  expectCode(run, {"", " 254"}, "lv.cnf");
  if (run.errorCode.empty()) {
    run.commandLine = trimBoth(commandLineForParsing(lines.empty() ? "" : lines[0]));
    parseCommandLine(run);
    expectCode(run, {"", " 253", " 250", " 240"}, "the command line");
    if (run.quickMode == "YES" && run.errorCode.empty() && run.lastDirectory != run.quickCount) {
      finding("a quick list of " + numberToText(run.quickCount) + " entries but last directory " +
              numberToText(run.lastDirectory));
    }
  }
  readColourFile(run);
  closeAll();

  readDirectoryTable(run);
  std::vector<std::string> paths;
  for (const std::string& line : lines) {
    if (namesDirectory(line)) paths.push_back(directoryPath(line));
  }
  if (run.gtDirCount != static_cast<float>(paths.size())) {
    finding(numberToText(run.gtDirCount) + " directories read, " + std::to_string(paths.size()) +
            " expected");
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (tableEntry(run.directoryTable, static_cast<std::int64_t>(i + 1)) != paths[i]) {
      finding("directory " + std::to_string(i + 1) + " is \"" +
              shown(tableEntry(run.directoryTable, static_cast<std::int64_t>(i + 1))) +
              "\", expected \"" + shown(paths[i]) + "\"");
    }
  }
  selectQuickPaths(run);
  closeAll();
  return 0;
}
