// The one handler for failures of operations: file, text, number and console.
#include <new>
#include <stdexcept>

#include "errors/errors.h"
#include "foundation/console.h"
#include "foundation/cp437.h"
#include "foundation/numbers.h"
#include "foundation/run_time_error.h"
#include "foundation/screen.h"
#include "foundation/text.h"

namespace lumov {

namespace {

struct OwnMessage {
  int number;
  const char* text;  // followed by the number and "]"
};

// The numbers with a row of their own; any other (5, 14, 62, 67, 70, ...) takes
// the general text and is shown, but neither logged nor closed.
constexpr OwnMessage ownMessages[] = {
    {errorNumber::syntaxError, "Systax Error !...........[Dos Error="},
    {errorNumber::outOfMemory, "Out Of Memory !...........[Dos Error="},
    {errorNumber::divisionByZero, "Division by Zero !...........[Dos Error="},
    {errorNumber::internalError, "Internal Error !...........[Dos Error="},
    {errorNumber::badFileNameOrNumber, "Bad File Name !...........[Dos Error="},
    {errorNumber::fileNotFound, "File NOT Found !...........[Dos Error="},
    {errorNumber::badFileMode, "Bad File Mode !...........[Dos Error="},
    {errorNumber::fileAlreadyOpen, "File Already Open !...........[Dos Error="},
    {errorNumber::deviceIoError, "Device I/O Error !...........[Dos Error="},
    {errorNumber::fileAlreadyExists, "File Already Exists !...........[Dos Error="},
    {errorNumber::diskFull, "Disk is FULL !...........[Dos Error="},
    {errorNumber::badFileName, "Bad File Name!...........[Dos Error="},
    {errorNumber::diskNotReady, "Disk Drive Not Ready!...........[Dos Error="},
    {errorNumber::diskMediaError, "Disk Media Error !...........[Dos Error="},
    {errorNumber::renameAcrossDisks, "Rename across Disks !...........[Dos Error="},
    {errorNumber::pathFileAccessError, "Path/File access Error !...........[Dos Error="},
    {errorNumber::pathNotFound, "Path NOT Found !...........[Dos Error="},
};

const char* ownText(int number) {
  for (const OwnMessage& message : ownMessages) {
    if (message.number == number) return message.text;
  }
  return nullptr;
}

const char generalText[] = "Unknown Error !...........[Dos Error=";

std::string numberWithoutSign(int number) {
  return trimLeading(numberToText(static_cast<float>(number)));
}

// The end of a run that could not be reported in full: from row 13 on, with
// operations that cannot fail, so the screen above stays as the failure left it.
// Kept to rows 13 to 23 so that its line end never scrolls row 1 away. The
// text is such as "Lumov stopped: run-time error 61 in closeFile
// C:\GT\Lumov.Err"; "" when there is no memory even for it.
std::string fatalReport(const RunTimeError& failure) noexcept {
  try {
    std::string text = "Lumov stopped: run-time error " + numberWithoutSign(failure.number);
    const std::string& where = failure.where.empty() ? failure.name : failure.where;
    if (!where.empty()) text += " in " + where;
    constexpr std::size_t room = 11 * screenColumns;
    locate(13, 1);
    printLine(text.size() > room ? text.substr(0, room) : text);
    return text;
  } catch (...) {
    return {};
  }
}

// The report of a failure that struck inside the report of another: the
// final report, also standard error's line, with the host path of its file
// unless the report it struck in has just named that file with it.
RunOutcome nestedFailure(RunSettings& run, const RunTimeError& first, const RunTimeError& later) {
  std::string text = fatalReport(later);
  try {
    std::string line = text.empty() ? numberWithoutSign(later.number) : textToUtf8(text);
    const bool named = later.name == first.name && later.hostPath == first.hostPath;
    if (!text.empty() && !later.name.empty() && !named) line += hostPathSuffix(later);
    run.reportLines.push_back(std::move(line));
  } catch (...) {
    // Out of memory even for this line: the exit status still tells.
  }
  return RunOutcome{later.number, run.reportLines};
}

}  // namespace

std::string runTimeErrorMessage(int number) {
  const char* text = ownText(number);
  return std::string(text ? text : generalText) + numberToText(static_cast<float>(number)) + "]";
}

RunOutcome handleRunTimeError(RunSettings& run, const RunTimeError& failure) {
  const int number = failure.number;
  try {
    const char* text = ownText(number);
    std::string message = runTimeErrorMessage(number);
    run.reportLines.push_back(reportLine(message, failure));
    if (text) {
      presentError(run, message, false);
      return RunOutcome{number, run.reportLines};
    }
    drawErrorBanner(run);
    locate(12, 6);
    printLine(message);
    fatalReport(failure);
    return RunOutcome{number, run.reportLines};
  } catch (const RunTimeError& later) {
    // A failure inside this report: no second report, the run ends here.
    return nestedFailure(run, failure, later);
  } catch (const std::bad_alloc&) {
    return nestedFailure(run, failure, RunTimeError(errorNumber::outOfStringSpace, "memory"));
  } catch (const std::length_error&) {
    return nestedFailure(run, failure, RunTimeError(errorNumber::outOfStringSpace, "memory"));
  }
}

bool runTimeErrorLogged(int number) {
  return ownText(number) != nullptr;
}

}  // namespace lumov
