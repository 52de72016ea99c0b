// lumov --check: the lines of lv.cnf and gt.cnf, taken apart as their readers
// take them, and what a sysop likely did not mean by them.
#include <cstdint>
#include <map>
#include <string>

#include "foundation/files.h"
#include "foundation/numbers.h"
#include "foundation/run_time_error.h"
#include "foundation/text.h"
#include "run/setup_check.h"

namespace lumov {

namespace {

// These are the keys readSettingsFile has a branch for; a key added there must be added here too,
// or the check reports its lines as unknown.
constexpr const char* settingsKeys[] = {"ND", "PD", "EP", "CP", "HM", "KF", "MF", "DZ", "CF", "KG"};
// The order is that of the values array in scanColourLines, which pairs the two by index.
constexpr const char* colourKeys[] = {"FG", "HF", "WR", "WF", "DU"};

bool isSettingsKey(const std::string& key) {
  for (const char* known : settingsKeys) {
    if (key == known) return true;
  }
  return false;
}

std::string quoted(const std::string& value) {
  return "\"" + value + "\"";
}

// A blank before the "=" moves the "=" into the value.
std::string equalsNote(const std::string& value) {
  if (value.empty() || value[0] != '=') return "";
  return ", which begins with \"=\" (a blank before the \"=\" moves it into the value)";
}

struct SettingsLine {
  std::string name;
  std::int64_t number = 0;
  std::string key;
  std::string value;
};

void warn(SetUpCheck& check, const SettingsLine& line, const std::string& text) {
  addFinding(check, line.name, line.number, false, text);
}

// ND below 1 ends the reading with 254; a fraction is cut by the pass.
bool checkDirectoryCount(SetUpCheck& check, const SettingsLine& line) {
  // Kept for checkDirectoryTable, which later compares ND with the directory table and points back
  // at this line; a second ND line overwrites it, as its value does in a run.
  check.directoryCountLine = line.number;
  const float count = readNumber(line.value);
  if (count < 1) {
    addFinding(check, line.name, line.number, true,
               "ND is " + quoted(line.value) + equalsNote(line.value) +
                   ", no number of 1 or more: " + runStopsWithCode(check, 254));
    return false;
  }
  // ND=2.5 differs from its rounded value, and the cast cuts it to 2, so the text says directories
  // 1 to 2. A float has no fraction from 8388608 up, so the limit of 1e7 loses no case.
  if (static_cast<float>(roundToInteger(count)) != count && count < 1e7f) {
    warn(check, line,
         "ND is " + quoted(line.value) + ", not a whole number: a run converts directories 1 to " +
             std::to_string(static_cast<std::int64_t>(count)));
  }
  return true;
}

// HM and KF act on one exact value; DZ, CF and KG on YES with blanks and
// letter case ignored.
void checkSwitch(SetUpCheck& check, const SettingsLine& line) {
  const std::string upper = upperCase(line.value);
  const std::string trimmed = trimBoth(upper);
  const char* meant = line.key == "KF" ? "NO" : "YES";
  const bool ownKey = line.key == "DZ" || line.key == "CF" || line.key == "KG";
  // readSettingsFile trims DZ, CF and KG but not HM and KF, so "YES " turns DZ on and leaves HM
  // off; comparing all five trimmed would miss that.
  const bool on = ownKey ? trimmed == meant : upper == meant;
  if (line.key == "KG") check.keepGoing = on;
  if (on || trimmed.empty()) return;
  const std::string effect = line.key == "KF"   ? "the old error log is kept; only NO removes it"
                             : line.key == "HM" ? "help mode is off; only YES turns it on"
                                                : line.key + " is off; only YES turns it on";
  if (trimmed == meant) {
    warn(check, line,
         line.key + " is " + quoted(line.value) + ", " + meant +
             " with blanks around it: " + effect);
  } else if (trimmed != (line.key == "KF" ? "YES" : "NO")) {
    // The plain opposite, YES for KF and NO for the others, passes without a word. DZ=ON is warned
    // about, and so is "DZ = YES", whose value from column 4 is "= YES".
    warn(check, line,
         line.key + " is " + quoted(line.value) + equalsNote(line.value) + ": " + effect);
  }
}

// Only NO and YES say what they do; FALSE keeps the log on, anything else
// turns it off.
void checkLogSwitch(SetUpCheck& check, const SettingsLine& line) {
  const std::string upper = upperCase(line.value);
  // The value is compared untrimmed, as errorLogSwitch does, so an empty MF or "YES " gets the
  // warning: both turn the log off.
  if (upper == "NO" || upper == "YES") return;
  const bool stays = upper == "FALSE";
  warn(check, line,
       "MF is " + quoted(line.value) + equalsNote(line.value) + ", which " +
           (stays ? "keeps the error log on (MF=NO turns it off)"
                  : "turns the error log off, as MF=NO does (MF=YES keeps it on)"));
}

void checkLine(SetUpCheck& check, const SettingsLine& line) {
  const std::string& key = line.key;
  if (key == "MF") {
    checkLogSwitch(check, line);
  } else if (key == "HM" || key == "KF" || key == "DZ" || key == "CF" || key == "KG") {
    checkSwitch(check, line);
  } else if (key == "CP" && line.value.size() > 45) {
    warn(check, line,
         "CP is " + std::to_string(line.value.size()) + " characters long: a run uses its " +
             "first 45, " + quoted(leftPart(line.value, 45)));
  } else if (key == "PD" && trimBoth(line.value).empty()) {
    // The run goes on, since an empty PD line still sets proDoorMode to YES; only a file with no
    // PD line ends with 249.
    warn(check, line, "PD is empty: the listings go to the root directory, as \\dir1");
  } else if ((key == "PD" || key == "EP" || key == "CP") && !equalsNote(line.value).empty()) {
    warn(check, line, key + " is " + quoted(line.value) + equalsNote(line.value));
  }
}

}  // namespace

// Takes the lines apart a second time, after readSettingsFile has read the same file, because the
// settings alone do not tell which line a value came from or which lines were passed over.
void scanSettingsLines(SetUpCheck& check, const std::string& name) {
  TextFile file = openRegularForInput(name);
  std::map<std::string, std::int64_t> seen;
  SettingsLine line;
  line.name = name;
  while (!atEnd(file)) {
    const std::string text = readLine(file);
    ++line.number;
    if (text.empty()) continue;
    line.key = upperCase(trimLeading(leftPart(text, 2)));
    line.value = trimLeading(midPart(text, 4));
    if (!isSettingsKey(line.key)) {
      warn(check, line,
           text[0] == ' ' || text[0] == '\t'
               ? "the line begins with a blank, which a run ignores"
               : "a key a run does not know, " + quoted(leftPart(text, 2)) +
                     ": the line is ignored");
      continue;
    }
    auto [earlier, first] = seen.emplace(line.key, line.number);
    if (!first) {
      warn(check, line,
           line.key + " is given again (first at line " + std::to_string(earlier->second) +
               "): a run uses the last");
      earlier->second = line.number;
    }
    // ND is kept out of checkLine because it alone can end the loop; the break still leads to
    // closeFile.
    if (line.key == "ND") {
      if (!checkDirectoryCount(check, line)) break;  // a run reads no further
      continue;
    }
    checkLine(check, line);
  }
  closeFile(file);
}

// The values judged come from check.run, so readColourFile must have run before; the file is read
// again only for the line numbers, and a later line of the same key replaces the earlier.
void scanColourLines(SetUpCheck& check, const std::string& name) {
  TextFile file = openRegularForInput(name);
  std::map<std::string, std::int64_t> lineOf;
  std::int64_t number = 0;
  while (!atEnd(file)) {
    const std::string text = readLine(file);
    ++number;
    const std::string key = upperCase(leftPart(text, 2));
    for (const char* known : colourKeys) {
      if (key == known) lineOf[key] = number;
    }
  }
  closeFile(file);
  const RunSettings& run = check.run;
  const float values[] = {run.colourFG, run.colourHF, run.colourWR, run.colourWF, run.colourDU};
  if (lineOf.empty()) {
    addFinding(check, name, 0, false,
               "no colour is set (FG, HF, WR, WF, DU): every screen is drawn black on black");
    return;
  }
  for (int i = 0; i < 5; ++i) {
    const std::string key = colourKeys[i];
    const auto found = lineOf.find(key);
    const std::int64_t colour = roundToInteger(values[i]);
    if (found == lineOf.end()) {
      addFinding(check, name, 0, false, "no " + key + " line: " + key + " is 0, black on black");
    } else if (colour < 0 || colour > 31) {
      // The error is held back because a missing PD line stops a run earlier, and
      // checkConfigurationCodes adds it only when no code comes first. The first bad colour in the
      // order FG to DU is the one kept.
      if (check.pendingColourError.empty()) {
        std::string stops = runStops(check, errorNumber::illegalFunctionCall);
        // runStops writes "a run stops here with", which becomes "a run stops at its title screen
        // with"; without the word "here" in that text, replace would throw.
        stops.replace(stops.find("here"), 4, "at its title screen");
        check.pendingColourError =
            key + " is " + std::to_string(colour) + ", not a colour 0 to 31: " + stops;
        check.pendingColourLine = found->second;
      }
    } else if (colour % 16 == 0) {
      addFinding(check, name, found->second, false,
                 key + " is " + std::to_string(colour) + ": black on black");
    }
  }
}

}  // namespace lumov
