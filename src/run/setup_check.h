// lumov --check: the set-up read as a full run reads it, with the run's own
// readers, in the order a run meets it, and nothing written: each finding an
// error (a run fails there) or a warning (a run goes through, but likely not
// as meant). Only the disk's looking and reading operations are used, and no
// file that is not a regular file is ever opened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/run_time_error.h"
#include "settings/run_settings.h"

namespace lumov {

struct Finding {
  std::string name;       // the file as the program forms it, or "GTPATH"
  std::int64_t line = 0;  // 0: no line is meant
  bool error = false;
  std::string text;  // code page 437, as the names in it
};

// What the check knows as it goes: the run's settings as a run would have
// them at that point, and what it found.
struct SetUpCheck {
  RunSettings run;
  std::vector<Finding> findings;
  std::int64_t directoryCountLine = 0;  // lv.cnf's line of the ND a run uses
  bool keepGoing = false;               // KG=YES
  // The error log: whether a run appends to it, and what appending would
  // raise (0: nothing the disk can tell), asked once.
  bool logAsked = false;
  int logRefusal = 0;
  bool logLineFound = false;  // a line a run logs was met, and the log named
  // A colour no screen can take: the title screen's failure, met after the
  // configuration's codes.
  std::string pendingColourError;
  std::int64_t pendingColourLine = 0;
  // The first listing that cannot be replaced, and how many after it fail
  // the same way.
  int listingFailure = 0;
  std::size_t listingFailureAt = 0;
  std::int64_t listingFailuresAgain = 0;
};

// The whole check, on the host's environment and disk.
std::vector<Finding> checkSetUp();
// Its output: one line a finding, then the summary line; UTF-8.
std::string checkOutput(const std::vector<Finding>& findings);
// 0 without errors, 1 with.
int checkStatus(const std::vector<Finding>& findings);

// The steps, in a run's order; each false when a run ends there (or the check
// cannot read on).
bool checkGtPath(SetUpCheck& check);
bool checkSettingsFile(SetUpCheck& check);
bool checkColourFile(SetUpCheck& check);
bool checkConfigurationCodes(SetUpCheck& check);
void checkLogRemoval(SetUpCheck& check);
bool checkDirectoryTable(SetUpCheck& check);
void checkDirectory(SetUpCheck& check, std::int64_t k);
void checkLogAtEnd(SetUpCheck& check);

// The findings of one file's lines (a file known to be a regular file).
void scanSettingsLines(SetUpCheck& check, const std::string& name);
void scanColourLines(SetUpCheck& check, const std::string& name);

// An entry line holds what GT Power writes in its size and date columns: a
// number of K (whole, or with a fraction) right-aligned in columns 14 to 16, a date MM-DD-YY in 18
// to 25 (the first digit may be a blank), then a blank, "*" or the line's end.
bool holdsGtPowerColumns(std::string_view line);

// The texts of findings.
void addFinding(SetUpCheck& check, const std::string& name, std::int64_t line, bool error,
                const std::string& text);
// "a run stops here with run-time error 76, Path NOT Found", and what follows
// when its report cannot be logged.
std::string runStops(SetUpCheck& check, int number);
// "run-time error 76, Path NOT Found".
std::string runTimeErrorName(int number);
// "; its report cannot be logged (...), and the run ends with 75", or "".
std::string unloggedReport(SetUpCheck& check, int number);
std::string runStopsWithCode(SetUpCheck& check, float code);
// The cause of a failure to read or write a file, as its number tells it.
std::string failureCause(int number);
// A failure of the file named: an error with the run's number.
void addFailure(SetUpCheck& check, const RunTimeError& failure, const std::string& name,
                const std::string& text);
// A name that is not a regular file: a run waits on it; unread says what the
// check leaves unread for it.
void addNotRegularFile(SetUpCheck& check, const std::string& name, const std::string& unread);
// Whether a run may open the name for reading without waiting: false after a
// finding (a named pipe, a name that cannot be looked up).
bool mayRead(SetUpCheck& check, const std::string& name);
// What appending to the error log would raise (0: nothing), asked once.
int logRefusal(SetUpCheck& check);
// A line a run logs was met here: the error log's failure, if any, once.
void noteLogLine(SetUpCheck& check, const std::string& where);

}  // namespace lumov
