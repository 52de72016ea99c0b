// The program's own error codes: their messages and the report both failure
// roads end with.
#include "errors/errors.h"
#include "foundation/clock.h"
#include "foundation/console.h"
#include "foundation/cp437.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "screens/screens.h"

namespace lumov {

namespace {

// The message for the code; code is the stored text with its sign blank.
std::string codeMessage(const RunSettings& run, float number, const std::string& code) {
  if (number == 240)
    return "QUICK parameter is Greater than Total directories ...[Error =" + code + "]";
  if (number == 247)
    return "GTPath Missing From Enviroment.....Please Correct !..... [Error =" + code + "]";
  if (number == 249)
    return "Prodoor Path is missing -----> ( " + std::string() + " )..........[Error =" + code +
           "]";
  if (number == 250)
    return "Unknown Parameter Passed ------>  (( " + run.offendingParameter +
           " ))..........[Error =" + code + "]";
  if (number == 252)
    return "Dir's Passed =" + numberToText(run.lastDirectory) + " and GTdir.bbs has " +
           numberToText(run.gtDirCount) + "...[Error =" + code + "]";
  if (number == 253)
    return "Parameter << " + run.offendingParameter +
           " >> is insufficient..........[Error =" + code + "]";
  if (number == 254) return "The # of Directories is less than ONE ( ?!? )...[Error =" + code + "]";
  return "Unknown Error....Please Report It....Sorry!....[Error =" + code + "]";
}

}  // namespace

std::string errorCodeMessage(const RunSettings& run, float number) {
  return codeMessage(run, number, numberToText(number));
}

RunOutcome reportErrorCode(RunSettings& run) {
  // Chosen by number, so " 247" and "247" name the same code.
  float number = readNumber(run.errorCode);
  std::string message = codeMessage(run, number, run.errorCode);
  std::string line = textToUtf8(message);
  // A slip on the command line points at the usage.
  if (number == 250) line += " (lumov --help shows the usage)";
  run.reportLines.push_back(std::move(line));
  presentError(run, message, true);
  return RunOutcome{static_cast<int>(roundToInteger(number)), run.reportLines};
}

void presentError(RunSettings& run, const std::string& message, bool withBell) {
  drawErrorBanner(run);
  locate(12, 6);
  printLine(message);
  if (withBell) beep();
  if (errorLogWritten(run)) appendToErrorLog(run, message);

  locate(13, 6);
  setColour(run.colourHF);
  // Names the log whether or not anything was written to it.
  printLine("--> " + currentDateText() + "  " + currentTimeText() +
            "  / Error Log = " + upperCase(run.errorLogDir) + upperCase("\\LUMOV.Err"));

  if (run.helpMode == "YES") {
    locate(23, 21);
    setColour(run.colourHF);
    printLine("<<<<<  Press any key to continue  >>>>>");
    waitForKey();
  } else {
    locate(7, 25);
    setColour(run.colourFG);
    printLine("*****  Lumov   Completed !  *****");
  }
  clearScreen();
  if (run.helpMode == "YES") showHelp(run);
}

}  // namespace lumov
