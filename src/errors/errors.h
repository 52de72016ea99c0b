// Error reporting: the banner, the log, the reports of both failure roads.
#pragma once

#include <string>
#include <string_view>

#include "foundation/files.h"

#include "errors/run_outcome.h"
#include "foundation/run_time_error.h"
#include "settings/run_settings.h"

namespace lumov {

// errorLogDir\Lumov.Err ("\Lumov.Err" while errorLogDir is empty).
std::string errorLogName(const RunSettings& run);
// Whether the log is written: MF leaves it on, and GTPATH named a GT Power
// directory. Without one the log would be in the host's root directory, which
// a user may not write and root must not litter; GTPATH=\ names the root on
// purpose, and then its Lumov.Err is the log.
bool errorLogWritten(const RunSettings& run);
void appendToErrorLog(const RunSettings& run, const std::string& text);
// appendToErrorLog of several lines, each ended by CR LF, of which only the
// last may hold a byte 26: the log gets them all or, after a failure, none.
void appendLinesToErrorLog(const RunSettings& run, std::string_view lines);
void drawErrorBanner(const RunSettings& run);

// The message for run.errorCode, reported with the bell; the outcome is the
// code and the reports' lines. A failure during the report is left to the
// handler.
RunOutcome reportErrorCode(RunSettings& run);
// The message a report shows for one of the program's error codes, and
// whether a report of a run-time error logs it: only a number with a message
// of its own is logged.
std::string errorCodeMessage(const RunSettings& run, float number);
bool runTimeErrorLogged(int number);
// Banner, message, log, log line, then help or the closing line; clears.
void presentError(RunSettings& run, const std::string& message, bool withBell);
// The report of a run-time error; the outcome is its number and the reports'
// lines. A failure inside this report ends at once with the fatal report, and
// the outcome is then that failure's number.
RunOutcome handleRunTimeError(RunSettings& run, const RunTimeError& failure);
// The message a run-time error is reported with ("Path NOT Found !...........
// [Dos Error= 76]"), the general one for a number without a message of its own.
std::string runTimeErrorMessage(int number);

// Standard error's line of a report (UTF-8): its message and, for a failure of
// a file operation, " (NAME = HOST PATH)", the host path only where it differs
// from the name.
std::string reportLine(const std::string& message, const RunTimeError& failure);
// " = HOST PATH" for a failure's file, "" where the host path is the same as
// the name or unknown.
std::string hostPathSuffix(const RunTimeError& failure);
// A host path as UTF-8 when it is UTF-8, else as the screen shows its bytes; a
// control character always as the screen shows it, never raw.
std::string hostPathText(const std::string& path);

}  // namespace lumov
