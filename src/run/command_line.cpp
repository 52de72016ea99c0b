// The command line: /Q with a list of directory numbers, /H for help.
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "run/configuration.h"

namespace lumov {

std::string commandLineForParsing(const std::string& arguments) {
  return upperCase(trimLeading(arguments));
}

void parseCommandLine(RunSettings& run) {
  while (!run.commandLine.empty()) {
    std::int64_t blank = findText(run.commandLine, " ");
    std::string token = blank == 0 ? run.commandLine : leftPart(run.commandLine, blank - 1);
    if (token.size() < 2) {
      run.errorCode = numberToText(253);
      run.offendingParameter = token;
      return;
    }
    std::string commandSwitch = leftPart(token, 2);
    run.commandLine =
        trimLeading(midPart(run.commandLine, static_cast<std::int64_t>(token.size()) + 1));
    if (commandSwitch == "/P") {
      // Recorded like a PD line, but /P is not an accepted switch: the run stops
      // with 250 before the setting could matter.
      run.proDoorMode = "YES";
      run.errorCode = numberToText(250);
      run.offendingParameter = token;
      return;
    }
    if (commandSwitch == "/Q") {
      run.quickMode = "YES";
      readQuickList(run, midPart(token, 3));
      if (!run.errorCode.empty()) return;
    } else if (commandSwitch == "/H") {
      run.helpSwitch = "/H";
    } else {
      run.errorCode = numberToText(250);
      run.offendingParameter = token;
      return;
    }
  }
}

void readQuickList(RunSettings& run, const std::string& list) {
  std::string rest = list;
  std::int64_t counter = 1;
  std::int64_t slash;
  do {
    slash = findText(rest, "/");
    std::string entry = slash == 0 ? trimBoth(rest) : leftPart(rest, slash - 1);
    // Kept as typed: the listing file is named with the entry's own text.
    setTableEntry(run.quickDirectories, counter, entry);
    // Only the upper bound is checked; 0, empty and negative entries select no
    // directory later.
    if (readNumber(entry) > run.lastDirectory) {
      run.errorCode = numberToText(240);
      return;
    }
    if (slash != 0) rest = midPart(rest, slash + 1);
    run.quickCount = static_cast<float>(counter);
    ++counter;
  } while (slash != 0);
  run.lastDirectory = run.quickCount;
}

}  // namespace lumov
