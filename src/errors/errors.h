// Error reporting: the banner, the log, the reports of both failure roads.
#pragma once

#include <string>

#include "foundation/run_time_error.h"
#include "run/driver.h"
#include "run/run_settings.h"

// errorLogDir\Lumov.Err ("\Lumov.Err" while errorLogDir is empty).
std::string errorLogName(const RunSettings& run);
void appendToErrorLog(const RunSettings& run, const std::string& text);
void drawErrorBanner(const RunSettings& run);

// The message for run.errorCode, reported with the bell.
RunOutcome reportErrorCode(RunSettings& run);
// Banner, message, log, log line, then help or the closing line; clears.
void presentError(RunSettings& run, const std::string& message, bool withBell);
// The report of a run-time error; a failure inside it ends with the fatal report.
RunOutcome handleRunTimeError(RunSettings& run, const RunTimeError& failure);
