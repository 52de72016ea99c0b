// The two screens that end a run in good order: after a conversion and after help.
#include "screens/screens.h"

#include "foundation/console.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "screens/notices.h"

namespace lumov {

namespace {

// Five lines from column 1, in the current colour.
void thanksBlock(const RunSettings& run) {
  const std::string rule = blanks(2) + repeatChar(74, 196) + blanks(1);
  printLine(rule);
  printLine("                Thanks " + std::string(" For Using LUMOV ") + run.versionText);
  printLine(blanks(77));
  printLine(std::string(thanksSupportLine));
  printLine(rule);
}

void lineEnds(int count) {
  for (int i = 0; i < count; ++i) lineEnd();
}

}  // namespace

void showCompletionScreen(const RunSettings& run) {
  // The banner lasts only until the clearing right after it.
  locate(7, 25);
  setColour(run.colourFG);
  printLine("*****  Lumov   Completed !  *****");
  setColour(run.colourWF);
  clearScreen();

  lineEnds(6);
  thanksBlock(run);
  lineEnd();
  locate(15, 22);
  setColour(run.colourDU);
  printLine("Total K-Bytes Processed was :" + numberToText(run.totalKBytes));
}

void showClosingScreen(const RunSettings& run) {
  setColour(run.colourWF);
  clearScreen();
  lineEnds(3);
  thanksBlock(run);
  lineEnds(2);
}

}  // namespace lumov
