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
// Whether the log is written: MF leaves it on, and its directory is known. With
// no GT Power directory the log would be in the host's root directory, which a
// user may not write and root must not litter.
bool errorLogWritten(const RunSettings& run);
void appendToErrorLog(const RunSettings& run, const std::string& text);
// appendToErrorLog of several lines, each ended by CR LF, of which only the
// last may hold a byte 26: the log gets them all or, after a failure, none.
void appendLinesToErrorLog(const RunSettings& run, std::string_view lines);
void drawErrorBanner(const RunSettings& run);

// The message for run.errorCode, reported with the bell; the outcome is the
// code and its message. A failure during the report is left to the handler.
RunOutcome reportErrorCode(RunSettings& run);
// Banner, message, log, log line, then help or the closing line; clears.
void presentError(RunSettings& run, const std::string& message, bool withBell);
// The report of a run-time error; the outcome is its number and message. A
// failure inside this report ends at once with the fatal report, and the
// outcome is then that failure's number, alone.
RunOutcome handleRunTimeError(RunSettings& run, const RunTimeError& failure);

}  // namespace lumov
