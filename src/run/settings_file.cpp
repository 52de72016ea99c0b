// lv.cnf: one setting a line, the key in columns 1 and 2, the value from column 4.
#include "foundation/files.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "run/configuration.h"

namespace lumov {

namespace {

// "NO" switches the log off, "YES" keeps it on; anything else is kept as given,
// which also leaves the log off since only "FALSE" writes it.
std::string errorLogSwitch(const std::string& value) {
  std::string upper = upperCase(value);
  if (upper == "NO") return "TRUE";
  if (upper == "YES") return "FALSE";
  return upper;
}

}  // namespace

std::string settingsFileName(const RunSettings& run) {
  return run.gtPath + "\\lv.cnf";
}

void takeCustomNoDescription(RunSettings& run) {
  if (!run.customNoDescription.empty()) run.noDescriptionText = run.customNoDescription;
}

void readSettingsFile(RunSettings& run) {
  TextFile file = openForInput(settingsFileName(run));
  while (!atEnd(file)) {
    std::string line = readLine(file);
    if (line.empty()) continue;
    // A blank in column 1 leaves a one-character key that matches nothing.
    std::string key = upperCase(trimLeading(leftPart(line, 2)));
    std::string value = trimLeading(midPart(line, 4));
    if (key == "ND") {
      run.lastDirectory = readNumber(value);
      if (run.lastDirectory < 1) {
        run.errorCode = numberToText(254);
        break;
      }
    } else if (key == "PD") {
      run.proDoorPath = dropFinalBackslash(trimBoth(value));
      run.proDoorMode = "YES";
    } else if (key == "EP") {
      run.errorLogDir = dropFinalBackslash(value);
      if (run.errorLogDir.empty()) run.errorLogDir = run.gtPath;
    } else if (key == "CP") {
      run.customNoDescription = leftPart(value, 45);
    } else if (key == "HM") {
      run.helpMode = upperCase(value);
    } else if (key == "KF") {
      run.keepErrorLog = upperCase(value);
    } else if (key == "MF") {
      run.errorLogOff = errorLogSwitch(value);
    } else if (key == "DZ") {
      run.uploadDescriptions = upperCase(trimBoth(value));
    } else if (key == "CF") {
      run.checkFiles = upperCase(trimBoth(value));
    } else if (key == "KG") {
      run.keepGoing = upperCase(trimBoth(value));
    }
  }
  closeFile(file);
}

}  // namespace lumov
