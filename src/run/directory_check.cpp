// lumov --check: one directory of the pass, in the order its conversion opens
// its files, and its files.bbs read as the pass reads it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "foundation/disk.h"
#include "foundation/files.h"
#include "foundation/text.h"
#include "listing/directory_files.h"
#include "listing/directory_opening.h"
#include "listing/listing_entry.h"
#include "listing/upload_description.h"
#include "run/setup_check.h"

namespace lumov {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Blanks, then a number: digits, a fraction, or both (".5"), to the end of
// the field.
bool holdsSize(std::string_view field) {
  std::string_view::size_type at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  std::int64_t digits = 0;
  for (; at < field.size() && isDigit(field[at]); ++at) ++digits;
  if (at < field.size() && field[at] == '.') {
    for (++at; at < field.size() && isDigit(field[at]); ++at) ++digits;
  }
  return digits > 0 && at == field.size();
}

bool holdsDate(std::string_view date) {
  return (date[0] == ' ' || isDigit(date[0])) && isDigit(date[1]) && date[2] == '-' &&
         isDigit(date[3]) && isDigit(date[4]) && date[5] == '-' && isDigit(date[6]) &&
         isDigit(date[7]);
}

// The run's words for a directory's failure: with KG=YES it gives the
// directory up and goes on, and the failure is its exit status all the same.
std::string directoryStops(SetUpCheck& check, int number) {
  if (!check.keepGoing) return runStops(check, number);
  return "a run gives this directory up (KG=YES) with " + runTimeErrorName(number) +
         ", keeps its listing as it was and goes on, to end with that number" +
         unloggedReport(check, number);
}

void addDirectoryFailure(SetUpCheck& check, const RunTimeError& failure, const std::string& name,
                         const std::string& note = "") {
  addFailure(check, failure, name, directoryStops(check, failure.number) + note);
}

// The input opened as the pass opens it, but only a regular file: a named
// pipe is a finding and stays unopened.
bool openInput(SetUpCheck& check, const DirectoryNames& names, TextFile& input) {
  try {
    if (disk().kindOf(names.inputFile) == FileKind::other) {
      addNotRegularFile(check, names.inputFile, "the check does not read it");
      return true;
    }
    input = openRegularForInput(names.inputFile);
  } catch (const RunTimeError& failure) {
    addDirectoryFailure(check, failure, names.inputFile);
    return false;
  }
  return true;
}

// PD = C:\PD makes the ProDoor directory "= C:\PD".
std::string proDoorNote(const RunSettings& run) {
  if (run.proDoorPath.empty() || run.proDoorPath[0] != '=') return "";
  return " (the ProDoor directory is \"" + run.proDoorPath +
         "\": PD's value begins with \"=\", since a blank stands before the \"=\")";
}

// A failure of the listing's place is the same for every directory after
// the first: named once, with their count.
bool listingMayBeReplaced(SetUpCheck& check, const DirectoryNames& names) {
  try {
    disk().checkChange(names.listingName, DiskChange::replace);
    return true;
  } catch (const RunTimeError& failure) {
    if (check.listingFailure > 0 && check.listingFailure == failure.number) {
      ++check.listingFailuresAgain;
      return false;
    }
    check.listingFailure = failure.number;
    check.listingFailureAt = check.findings.size();
    addDirectoryFailure(check, failure, names.listingName, proDoorNote(check.run));
    return false;
  }
}

struct EntryScan {
  explicit EntryScan(const DirectoryNames& directory) : names(directory) {}

  const DirectoryNames& names;
  DirectoryFiles files;
  bool checkFiles = false;
  bool uploadDescriptions = false;
  bool watchLog = false;  // a line logged here is the log's first
  std::int64_t lines = 0;
  std::int64_t entries = 0;
  std::int64_t odd = 0;
  std::vector<std::int64_t> firstOdd;
  ListingEntry entry;
};

constexpr std::size_t oddLinesNamed = 3;

// Whether a run logs a line for the entry; false after a failure found.
bool entryLogs(SetUpCheck& check, EntryScan& scan, std::string_view line, bool& failed) {
  const RunSettings& run = check.run;
  ListingEntry& entry = scan.entry;
  parseEntry(line, run.noDescriptionText, entry);
  bool logs = entry.reportMissing;
  if (scan.uploadDescriptions && entry.reportMissing) {
    try {
      const UploadDescriptionSearch upload =
          takeUploadDescription(upperCase(scan.names.path), entry);
      logs = entry.reportMissing || upload.outcome == DescriptionSearch::unreadable;
    } catch (const RunTimeError& failure) {
      addDirectoryFailure(check, failure,
                          failure.name.empty() ? scan.names.inputFile : failure.name);
      failed = true;
      return false;
    }
  }
  if (scan.checkFiles && !markNamed(scan.files, trimTrailing(entry.fileName))) logs = true;
  return logs && errorLogWritten(run);
}

// Every line as the pass reads it: the entries whose columns are not GT
// Power's counted, the first line a run logs noted.
bool scanEntries(SetUpCheck& check, EntryScan& scan, TextFile& input) {
  const bool parses = scan.uploadDescriptions || scan.checkFiles || scan.watchLog;
  while (!atEnd(input)) {
    const std::string_view line = readLineView(input);
    ++scan.lines;
    if (!isEntryLine(line)) continue;
    ++scan.entries;
    if (!holdsGtPowerColumns(line)) {
      if (scan.firstOdd.size() < oddLinesNamed) scan.firstOdd.push_back(scan.lines);
      ++scan.odd;
    }
    if (!parses) continue;
    bool failed = false;
    const std::int64_t number = scan.lines;
    if (entryLogs(check, scan, line, failed) && scan.watchLog) {
      noteLogLine(check, scan.names.inputFile + " line " + std::to_string(number));
      scan.watchLog = false;
    }
    if (failed) return false;
  }
  if (scan.watchLog && scan.checkFiles && !unnamedFiles(scan.files).empty()) {
    noteLogLine(check, "CF: a file of " + upperCase(scan.names.path) + " not listed");
  }
  return true;
}

void addOddLines(SetUpCheck& check, const EntryScan& scan) {
  if (scan.odd == 0) return;
  std::string lines;
  for (std::int64_t number : scan.firstOdd)
    lines += (lines.empty() ? "" : ", ") + std::to_string(number);
  if (scan.odd > static_cast<std::int64_t>(scan.firstOdd.size())) lines += ", ...";
  addFinding(check, scan.names.inputFile, scan.firstOdd.front(), false,
             std::to_string(scan.odd) + " of " + std::to_string(scan.entries) +
                 (scan.entries == 1 ? " entry line is" : " entry lines are") +
                 " not in GT Power's columns (a size in K in 14 to 16, a date MM-DD-YY in 18 to "
                 "25; lines " +
                 lines + "): a run cuts them at those columns all the same");
}

}  // namespace

bool holdsGtPowerColumns(std::string_view line) {
  if (line.size() < 25 || !holdsSize(line.substr(13, 3)) || !holdsDate(line.substr(17, 8))) {
    return false;
  }
  return line.size() == 25 || line[25] == ' ' || line[25] == '*';
}

void checkDirectory(SetUpCheck& check, std::int64_t k) {
  RunSettings& run = check.run;
  const DirectoryNames names = namesOf(run, k);
  TextFile input;
  if (!openInput(check, names, input)) return;
  EntryScan scan(names);
  // DZ and CF as the directory's conversion takes them.
  const std::unique_ptr<DirectoryConversion> conversion = newConversion(run, names, false);
  scan.checkFiles = conversion->checkFiles;
  scan.uploadDescriptions = conversion->uploadDescriptions;
  if (scan.checkFiles) {
    try {
      scan.files = readDirectoryFiles(upperCase(names.path));
    } catch (const RunTimeError& failure) {
      addDirectoryFailure(check, failure, upperCase(names.path));
      return;
    }
  }
  if (!listingMayBeReplaced(check, names)) return;
  if (!input.isOpen()) return;
  scan.watchLog = errorLogWritten(run) && !check.logLineFound && logRefusal(check) != 0;
  try {
    const bool read = scanEntries(check, scan, input);
    closeFile(input);
    if (read) addOddLines(check, scan);
  } catch (const RunTimeError& failure) {
    addDirectoryFailure(check, failure, names.inputFile);
  }
}

}  // namespace lumov
