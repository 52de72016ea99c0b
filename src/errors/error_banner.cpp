// The framed block that opens every error report, rows 1 to 6.
#include "errors/errors.h"
#include "foundation/console.h"
#include "foundation/text.h"
#include "screens/notices.h"

namespace lumov {

namespace {

// Shaded strip beside the program name: dark, medium, dark, medium, ...
std::string strip() {
  std::string text;
  for (int i = 0; i < 6; ++i) text += charText(i % 2 == 0 ? 178 : 177);
  return text;
}

}  // namespace

// Drawn step by step, colours changed where each item begins: a colour role
// out of range stops the banner at exactly that item.
void drawErrorBanner(const RunSettings& run) {
  setColour(run.colourWR);
  clearScreen();

  tabTo(20);
  printText(charText(213));
  printText(repeatChar(40, 205));
  printText(charText(184));
  lineEnd();

  tabTo(20);
  printText(charText(179));
  tabTo(25);
  printText(strip());
  tabTo(37);
  printText("L U M O V");
  tabTo(52);
  printText(strip());
  tabTo(61);
  printText(charText(179));
  lineEnd();

  tabTo(20);
  printText(charText(179));
  tabTo(36);
  printText(repeatChar(11, 43));
  tabTo(61);
  printText(charText(179));
  lineEnd();

  tabTo(20);
  printText(charText(179));
  tabTo(23);
  setColour(run.colourDU);
  printText("ERROR !");
  setColour(run.colourFG);  // the blanks up to the second mark
  tabTo(52);
  setColour(run.colourDU);
  printText("ERROR !");
  setColour(run.colourWR);
  tabTo(61);
  printText(charText(179));
  lineEnd();

  tabTo(20);
  printText(charText(179));
  tabTo(26);
  printText(std::string(bannerNotice));
  tabTo(61);
  printText(charText(179));
  lineEnd();

  tabTo(20);
  printText(charText(212));
  printText(repeatChar(9, 205));
  printText(charText(91));
  setColour(run.colourHF);
  printText(std::string(bannerBracketNotice));
  setColour(run.colourWR);
  printText(charText(93));
  printText(repeatChar(8, 205));
  printText(charText(190));
  lineEnd();

  // The version goes in last, over the blanks between the two marks.
  locate(4, 38);
  setColour(run.colourDU);
  printLine(run.versionText);
}

}  // namespace lumov
