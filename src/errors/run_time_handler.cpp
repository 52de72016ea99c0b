// The one handler for failures of operations: file, text, number and console.
#include <new>
#include <stdexcept>

#include "errors/errors.h"
#include "foundation/console.h"
#include "foundation/numbers.h"
#include "foundation/screen.h"
#include "foundation/text.h"

namespace {

// The text before the number, or nullptr for a number without a row of its
// own (5, 14, 62, 67, 70, ...), which is shown but neither logged nor closed.
const char* ownText(int number) {
  switch (number) {
    case 2: return "Systax Error !...........[Dos Error=";
    case 7: return "Out Of Memory !...........[Dos Error=";
    case 11: return "Division by Zero !...........[Dos Error=";
    case 51: return "Internal Error !...........[Dos Error=";
    case 52: return "Bad File Name !...........[Dos Error=";
    case 53: return "File NOT Found !...........[Dos Error=";
    case 54: return "Bad File Mode !...........[Dos Error=";
    case 55: return "File Already Open !...........[Dos Error=";
    case 57: return "Device I/O Error !...........[Dos Error=";
    case 58: return "File Already Exists !...........[Dos Error=";
    case 61: return "Disk is FULL !...........[Dos Error=";
    case 64: return "Bad File Name!...........[Dos Error=";
    case 71: return "Disk Drive Not Ready!...........[Dos Error=";
    case 72: return "Disk Media Error !...........[Dos Error=";
    case 74: return "Rename across Disks !...........[Dos Error=";
    case 75: return "Path/File access Error !...........[Dos Error=";
    case 76: return "Path NOT Found !...........[Dos Error=";
    default: return nullptr;
  }
}

const char generalText[] = "Unknown Error !...........[Dos Error=";

std::string numberWithoutSign(int number) {
  return trimLeading(numberToText(static_cast<float>(number)));
}

// The end of a run that could not be reported in full: from row 13 on, with
// operations that cannot fail, so the screen above stays as the failure left it.
// Kept to rows 13 to 23 so that its line end never scrolls row 1 away.
void fatalReport(const RunTimeError& failure) noexcept {
  try {
    std::string text = "Lumov stopped: run-time error " + numberWithoutSign(failure.number);
    if (!failure.where.empty()) text += " in " + failure.where;
    constexpr std::size_t room = 11 * screenColumns;
    if (text.size() > room) text.resize(room);
    locate(13, 1);
    printLine(text);
  } catch (...) {
    // Out of memory even for this line: the exit status still tells.
  }
}

RunOutcome nestedFailure(const RunTimeError& later) {
  fatalReport(later);
  return RunOutcome{later.number, numberWithoutSign(later.number)};
}

}  // namespace

RunOutcome handleRunTimeError(RunSettings& run, const RunTimeError& failure) {
  const int number = failure.number;
  try {
    const char* text = ownText(number);
    std::string message =
        std::string(text ? text : generalText) + numberToText(static_cast<float>(number)) + "]";
    if (text) {
      presentError(run, message, false);
      return RunOutcome{number, message};
    }
    drawErrorBanner(run);
    locate(12, 6);
    printLine(message);
    fatalReport(failure);
    return RunOutcome{number, message};
  } catch (const RunTimeError& later) {
    // A failure inside this report: no second report, the run ends here.
    return nestedFailure(later);
  } catch (const std::bad_alloc&) {
    return nestedFailure(RunTimeError(14, "memory"));
  } catch (const std::length_error&) {
    return nestedFailure(RunTimeError(14, "memory"));
  }
}
