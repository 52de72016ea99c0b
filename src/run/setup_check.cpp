// lumov --check: the steps of a run up to the conversion pass, and the texts
// of what they find.
#include "run/setup_check.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "errors/errors.h"
#include "foundation/cp437.h"
#include "foundation/disk.h"
#include "foundation/files.h"
#include "foundation/host.h"
#include "foundation/numbers.h"
#include "foundation/run_time_error.h"
#include "foundation/text.h"
#include "run/configuration.h"

namespace lumov {

namespace {

// "Path NOT Found !...........[Dos Error= 76]" gives "Path NOT Found".
std::string shortName(std::string message) {
  // The cut at "..." comes first, so that a "!" before the dots ends up last and the loop can take
  // it off; a text with neither mark only loses its trailing "!" and blanks.
  std::string::size_type at = message.find("...");
  if (at != std::string::npos) message.resize(at);
  at = message.find(" --");
  if (at != std::string::npos) message.resize(at);
  while (!message.empty() && (message.back() == '!' || message.back() == ' ')) message.pop_back();
  return message;
}

std::string numberText(float number) {
  return trimLeading(numberToText(number));
}

// When the report of a failure cannot be logged, that later failure's number
// is the run's exit status.
std::string reportSuffix(SetUpCheck& check, int number, bool logged) {
  // The suffix stays empty where it would tell nothing new: the error is not logged, the log is
  // off, the log can be written, or its refusal has the same number as the failure. Code 254 with
  // a log refused by 76 gives a run that ends with 76.
  if (!logged || !errorLogWritten(check.run)) return "";
  const int refusal = logRefusal(check);
  if (refusal == 0 || refusal == number) return "";
  return "; its report cannot be logged (run-time error " + numberText(refusal) +
         "), and the run ends with " + numberText(refusal);
}

// The drive letter of a name whose drive has no host directory, or 0.
char unmappedDrive(const std::string& name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  const char letter = upperCase(name.substr(0, 1))[0];
  if (letter < 'A' || letter > 'Z') return 0;
  return environmentValue(std::string("LUMOV_DRIVE_") + letter).empty() ? letter : 0;
}

std::string placeText(const std::string& name) {
  if (name == "GTPATH") return name;
  const std::string hostPath = disk().hostPathOf(name);
  return hostPath.empty() ? textToUtf8(name) : hostPathText(hostPath);
}

std::string countText(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void addFinding(SetUpCheck& check, const std::string& name, std::int64_t line, bool error,
                const std::string& text) {
  check.findings.push_back(Finding{name, line, error, text});
}

std::string runTimeErrorName(int number) {
  return "run-time error " + numberText(static_cast<float>(number)) + ", " +
         shortName(runTimeErrorMessage(number));
}

std::string unloggedReport(SetUpCheck& check, int number) {
  return reportSuffix(check, number, runTimeErrorLogged(number));
}

std::string runStops(SetUpCheck& check, int number) {
  return "a run stops here with " + runTimeErrorName(number) + unloggedReport(check, number);
}

std::string runStopsWithCode(SetUpCheck& check, float code) {
  return "a run stops here with error code " + numberText(code) + ", " +
         shortName(errorCodeMessage(check.run, code)) +
         reportSuffix(check, static_cast<int>(code), true);
}

std::string failureCause(int number) {
  switch (number) {
    case errorNumber::fileNotFound:
      return "not found";
    case errorNumber::pathNotFound:
      return "a directory on its path is not found";
    case errorNumber::pathFileAccessError:
      return "refused (a directory, read-only, no permission, or another user's link)";
    case errorNumber::badFileName:
      return "a name the host refuses";
    case errorNumber::permissionDenied:
      return "locked, or on a read-only file system";
    case errorNumber::deviceIoError:
      return "an input/output error";
    default:
      return "fails";
  }
}

void addFailure(SetUpCheck& check, const RunTimeError& failure, const std::string& name,
                const std::string& text) {
  std::string cause = failureCause(failure.number);
  if (failure.number == errorNumber::pathNotFound) {
    // When D:\X fails with a missing path and LUMOV_DRIVE_D is empty, naming the drive tells the
    // sysop what to set. unmappedDrive returns 0, which skips this, for a name without a drive
    // letter or with a drive that is set.
    if (const char drive = unmappedDrive(name)) {
      cause = std::string("its drive ") + drive + ": has no directory (LUMOV_DRIVE_" + drive +
              " is not set)";
    }
  }
  addFinding(check, name, 0, true, cause + ": " + text);
}

namespace {

// A failure of the file named at which a run stops.
void addRunStop(SetUpCheck& check, const RunTimeError& failure, const std::string& name) {
  addFailure(check, failure, name, runStops(check, failure.number));
}

}  // namespace

void addNotRegularFile(SetUpCheck& check, const std::string& name, const std::string& unread) {
  addFinding(check, name, 0, false,
             "not a regular file (a named pipe?): a run waits on it until it is written and "
             "closed; " +
                 unread);
}

// False means that a finding has been added and the caller must not open the file: reading a pipe
// would wait as a run does. A missing file passes, and its reader then raises the error.
bool mayRead(SetUpCheck& check, const std::string& name) {
  try {
    if (disk().kindOf(name) != FileKind::other) return true;
    addNotRegularFile(check, name, "the check reads neither it nor what a run reads after it");
  } catch (const RunTimeError& failure) {
    addRunStop(check, failure, name);
  }
  return false;
}

// The disk is asked once and the answer kept, 0 for a log that can be written. It holds for the
// log name at the first call, so the settings file, which may move the log with EP, must have been
// read by then unless the check is about to end.
int logRefusal(SetUpCheck& check) {
  if (!check.logAsked) {
    check.logAsked = true;
    try {
      disk().checkChange(errorLogName(check.run), DiskChange::append);
    } catch (const RunTimeError& failure) {
      check.logRefusal = failure.number;
    }
  }
  return check.logRefusal;
}

// Only the first log line counts, since a refused log stops the run there. The flag is set even
// when the log takes the line, which leaves checkLogAtEnd nothing to say.
void noteLogLine(SetUpCheck& check, const std::string& where) {
  if (check.logLineFound) return;
  check.logLineFound = true;
  const int refusal = logRefusal(check);
  if (refusal == 0) return;
  addFinding(check, errorLogName(check.run), 0, true,
             failureCause(refusal) + ": a run's first log line (" + where + ") stops it with " +
                 runTimeErrorName(refusal));
}

bool checkGtPath(SetUpCheck& check) {
  // A GTPATH of one backslash passes although gtPath ends up empty, because readGtPath tests for
  // an empty value before it drops the final backslash.
  if (readGtPath(check.run)) return true;
  addFinding(check, "GTPATH", 0, true, "not set, or empty: " + runStopsWithCode(check, 247));
  return false;
}

bool checkSettingsFile(SetUpCheck& check) {
  const std::string name = settingsFileName(check.run);
  if (!mayRead(check, name)) return false;
  try {
    // readSettingsFile goes first, since its failure is what a run would stop at and the texts
    // made by scanSettingsLines draw on the settings it fills. An ND below 1 still returns true:
    // the code waits in run.errorCode until the colours have been read.
    readSettingsFile(check.run);
  } catch (const RunTimeError& failure) {
    addRunStop(check, failure, name);
    return false;
  }
  scanSettingsLines(check, name);
  return true;
}

bool checkColourFile(SetUpCheck& check) {
  const std::string name = colourFileName(check.run);
  if (!mayRead(check, name)) return false;
  try {
    readColourFile(check.run);
  } catch (const RunTimeError& failure) {
    addRunStop(check, failure, name);
    return false;
  }
  scanColourLines(check, name);
  return true;
}

// ND below 1 was found on its line; no PD line, or a colour no screen can
// take, ends a run before its first directory.
bool checkConfigurationCodes(SetUpCheck& check) {
  RunSettings& run = check.run;
  // No finding is added here, as checkDirectoryCount has already put one on the ND line.
  if (!run.errorCode.empty()) return false;
  if (run.proDoorMode == "NO") {
    addFinding(check, settingsFileName(run), 0, true,
               "no PD line: " + runStopsWithCode(check, 249));
    return false;
  }
  if (!check.pendingColourError.empty()) {
    addFinding(check, colourFileName(run), check.pendingColourLine, true, check.pendingColourError);
    return false;
  }
  takeCustomNoDescription(run);
  return true;
}

// KF=NO: the old log is created when missing, then removed.
void checkLogRemoval(SetUpCheck& check) {
  RunSettings& run = check.run;
  if (run.keepErrorLog != "NO" || !errorLogWritten(run)) return;
  const std::string name = errorLogName(run);
  check.logLineFound = true;  // the removal meets any failure of the log first
  try {
    const bool exists = disk().kindOf(name) != FileKind::missing;
    disk().checkChange(name, DiskChange::create);
    if (exists) disk().checkChange(name, DiskChange::remove);
  } catch (const RunTimeError& failure) {
    // The check goes on after this error, unlike after a settings file or table that cannot be
    // read, so the directories are looked at too.
    addFailure(check, failure, name,
               "KF=NO removes the old error log first, and " + runStops(check, failure.number));
  }
}

bool checkDirectoryTable(SetUpCheck& check) {
  RunSettings& run = check.run;
  const std::string name = directoryTableName(run);
  if (!mayRead(check, name)) return false;
  try {
    readDirectoryTable(run);
  } catch (const RunTimeError& failure) {
    addRunStop(check, failure, name);
    return false;
  }
  const std::string settings = settingsFileName(run);
  const std::string listed =
      "gtdir.bbs lists " +
      countText(static_cast<std::int64_t>(run.gtDirCount), "directory", "directories");
  // ND is compared before its fraction is cut: 2.5 with two directories listed gives 252, although
  // 2 would fit.
  if (run.lastDirectory > run.gtDirCount) {
    addFinding(check, settings, check.directoryCountLine, true,
               "ND is " + numberText(run.lastDirectory) + ", but " + listed + ": " +
                   runStopsWithCode(check, 252));
    return false;
  }
  // ND=2.5 with five listed converts 2, and the warning names directories 3 to 5; with three
  // listed it names directory 3 and its table entry.
  const std::int64_t converted = static_cast<std::int64_t>(std::floor(run.lastDirectory));
  const std::int64_t count = static_cast<std::int64_t>(run.gtDirCount);
  if (converted < 1) {
    // An ND below 1 has ended the check in checkConfigurationCodes, so a count of 0 here comes
    // from a file without an ND line.
    addFinding(check, settings, 0, false, "no ND line: a run converts no directory");
  } else if (converted < count) {
    const std::string first = numberText(static_cast<float>(converted + 1));
    const std::string which =
        converted + 1 == count
            ? "directory " + first + " (" + tableEntry(run.directoryTable, count) + ")"
            : "directories " + first + " to " + numberText(static_cast<float>(count));
    addFinding(check, settings, check.directoryCountLine, false,
               "ND is " + numberText(run.lastDirectory) + ", but " + listed + ": a run never " +
                   "converts " + which);
  }
  return true;
}

void checkLogAtEnd(SetUpCheck& check) {
  if (check.logLineFound || !errorLogWritten(check.run)) return;
  const int refusal = logRefusal(check);
  if (refusal == 0) return;
  // A warning, since the run may log nothing; once a log line is certain, noteLogLine or
  // checkLogRemoval has dealt with the log and set logLineFound.
  addFinding(check, errorLogName(check.run), 0, false,
             failureCause(refusal) + ": a run that logs nothing goes through, but a line it " +
                 "logs, a failure's report among them, stops it with " + runTimeErrorName(refusal));
}

// The steps build on what earlier ones put into check.run, so their order is fixed, and a step
// that returns false ends the check with the findings made so far.
std::vector<Finding> checkSetUp() {
  SetUpCheck check;
  if (!checkGtPath(check) || !checkSettingsFile(check)) return check.findings;
  // The colours are read whatever the settings file found.
  if (!checkColourFile(check) || !checkConfigurationCodes(check)) return check.findings;
  checkLogRemoval(check);
  if (!checkDirectoryTable(check)) return check.findings;
  // k stays within the directory table, because checkDirectoryTable has refused an ND above its
  // count; ND=2.5 gives k 1 and 2.
  for (std::int64_t k = 1; static_cast<double>(k) <= check.run.lastDirectory; ++k) {
    checkDirectory(check, k);
  }
  // The number of repeats is final only after the loop, so it is added here to the finding already
  // made. That finding is kept as an index, which stays good when push_back moves the vector's
  // elements.
  if (check.listingFailuresAgain > 0) {
    check.findings[check.listingFailureAt].text +=
        " (and so for the " + countText(check.listingFailuresAgain, "directory", "directories") +
        " after it)";
  }
  checkLogAtEnd(check);
  return check.findings;
}

std::string checkOutput(const std::vector<Finding>& findings) {
  std::string output;
  std::int64_t errors = 0;
  for (const Finding& finding : findings) {
    output += placeText(finding.name);
    if (finding.line > 0) {
      output += ':';  // not ":" + ...: GCC 12 at -O3 warns falsely (-Wrestrict)
      output += std::to_string(finding.line);
    }
    output += finding.error ? ": error: " : ": warning: ";
    output += textToUtf8(finding.text) + "\n";
    if (finding.error) ++errors;
  }
  const std::int64_t warnings = static_cast<std::int64_t>(findings.size()) - errors;
  output += "lumov --check: " + countText(errors, "error", "errors") + ", " +
            countText(warnings, "warning", "warnings") + "\n";
  return output;
}

int checkStatus(const std::vector<Finding>& findings) {
  for (const Finding& finding : findings) {
    if (finding.error) return 1;
  }
  return 0;
}

}  // namespace lumov
