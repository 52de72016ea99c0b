#include "listing/pass_display.h"

#include "foundation/console.h"
#include "foundation/numbers.h"

namespace lumov {

void showModeBanner(const RunSettings& run) {
  // Any value other than exactly "YES" gives normal mode.
  const bool quick = run.quickMode == "YES";
  locate(13, 30);
  setColour(run.colourDU);
  printText("Lumov [ ");
  setColour(run.colourHF);
  printText(quick ? "QUICK" : "NORMAL");
  setColour(run.colourDU);
  printLine(" ] Mode");

  locate(14, 30);
  setColour(run.colourFG);
  // As long as the banner above: 8 + 5 + 7 = 20 with QUICK, 21 with NORMAL.
  printLine(std::string(quick ? 20 : 21, '-'));

  // The 36 or 29 characters then centre near column 40.
  locate(15, quick ? 23 : 26);
  setColour(run.colourWF);
  printLine(quick ? "* Up_Dating ONLY Requested File(s) *" : "* Up_Dating - ALL - File(s) *");
}

// The trailing blanks wipe what is left of a longer name from the directory before.
void showProgress(const RunSettings& run, const std::string& listingName) {
  locate(18, 11);
  setColour(run.colourHF);
  printLine("Lumov Now Creating.... ");

  locate(20, 15);
  setColour(run.colourWF);
  printText("Input File   = ");
  setColour(run.colourDU);
  printLine(run.currentInputFile + std::string(10, ' '));

  locate(21, 15);
  setColour(run.colourWF);
  printText("Output File  = ");
  setColour(run.colourDU);
  printLine(listingName + std::string(9, ' '));
}

// Cut and padded to the row's 80 columns, with no line end, which on row 24
// would scroll the screen; padded so that no tail of the failure before stays.
void showDirectoryFailure(const RunSettings& run, const std::string& directory,
                          const std::string& message) {
  std::string text = directory + ": " + message;
  text.resize(80, ' ');
  locate(24, 1);
  setColour(run.colourHF);
  printText(text);
}

void showTotal(const RunSettings& run) {
  const ColouredText parts[] = {
      {run.colourWF, "Total K-bytes on System = "},
      {run.colourHF, "[ "},
      {run.colourDU, ""},  // the total
      {run.colourHF, " ]"},
  };
  // The 2 is the index of the empty part, which the rounded number fills.
  printLineWithNumberAt(17, 11, parts, 4, 2, roundDown(run.totalKBytes));
}

}  // namespace lumov
