// The two help pages: the command-line syntax guide and an lv.cnf example.
#include "screens/screens.h"

#include "foundation/console.h"
#include "foundation/text.h"
#include "screens/notices.h"

namespace lumov {

namespace {

// Prints the prompt in columns 21 to 59 of row 23 and leaves the rest of the row alone. The cursor
// stands on row 24 during the wait, and colourHF stays selected afterwards, so the caller must
// choose its next colour itself.
void pressAnyKey(const RunSettings& run) {
  locate(23, 21);
  setColour(run.colourHF);
  printLine("<<<<<  Press any key to continue  >>>>>");
  waitForKey();
}

}  // namespace

void showHelp(const RunSettings& run) {
  // Seven full rows from row 8, over whatever stands there.
  locate(8, 1);
  setColour(run.colourDU);
  const std::string bar = charText(179);
  printLine(charText(218) + repeatChar(32, 196) + "[ Syntax Guide ]" + repeatChar(30, 196) +
            charText(191));
  // Each guide row must come to 80 cells to keep the right border in column 80: here 1 + 20 + 58 +
  // 1. A changed text needs its blanks recounted.
  printLine(bar + "Syntax: Lumov /Q  /H" + blanks(58) + bar);
  printLine(bar + " /Qx/x/x      = Quick update of specified dir's only" + blanks(26) + bar);
  printLine(bar + " /H           = Help ! I'm lost !" + blanks(45) + bar);
  printLine(charText(192) + repeatChar(78, 196) + charText(217));
  printLine(std::string(helpSupportLine1));
  printLine(std::string(helpSupportLine2));
  pressAnyKey(run);

  // Must come before the clearing, which fills the screen with the current colour; otherwise page
  // two would take the prompt's.
  setColour(run.colourWF);
  clearScreen();
  printLine();
  printLine("       The following is an example of the format of the lv.cnf file");
  printLine(blanks(7) + repeatChar(60, 126));
  printLine("       ND=xx                   * Number of GT download file directories");
  printLine("       HM=No                   * Specify NO to disable help routine");
  printLine("       PD=x:\\xxxxxxx           * ProDoor Path");
  printLine();
  printLine("       If you have any problems, feel free to call and ask about it. ");
  printLine("       Many times it is easily fixed.......");
  printLine();
  printLine("       ALL the required parameters for this program that need to be entered");
  printLine("       into the LV.cnf file are listed in the DOCS !");
  printLine();
  pressAnyKey(run);

  showClosingScreen(run);
}

}  // namespace lumov
