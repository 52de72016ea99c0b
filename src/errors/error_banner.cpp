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

// The frame's sides on rows 2 to 5; a row ends with its right side.
void leftSide() {
  tabTo(20);
  printText(charText(179));
}

void rightSide() {
  tabTo(61);
  printText(charText(179));
  lineEnd();
}

// Rows 1 to 3: the frame's top, the name between its strips, and the gap
// the version is written into.
void drawName() {
  tabTo(20);
  printText(charText(213));
  printText(repeatChar(40, 205));
  printText(charText(184));
  lineEnd();

  leftSide();
  tabTo(25);
  printText(strip());
  tabTo(37);
  printText("L U M O V");
  tabTo(52);
  printText(strip());
  rightSide();

  leftSide();
  tabTo(36);
  printText(repeatChar(11, 43));
  rightSide();
}

// Rows 4 to 6: the two marks, the notice, and the frame's bottom with the
// bracketed notice in it.
void drawMarksAndNotices(const RunSettings& run) {
  leftSide();
  tabTo(23);
  setColour(run.colourDU);
  printText("ERROR !");
  setColour(run.colourFG);  // the blanks up to the second mark
  tabTo(52);
  setColour(run.colourDU);
  printText("ERROR !");
  setColour(run.colourWR);
  rightSide();

  leftSide();
  tabTo(26);
  printText(std::string(bannerNotice));
  rightSide();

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
}

}  // namespace

// Drawn step by step, colours changed where each item begins: a colour role
// out of range stops the banner at exactly that item.
void drawErrorBanner(const RunSettings& run) {
  setColour(run.colourWR);
  clearScreen();
  drawName();
  drawMarksAndNotices(run);

  // The version goes in last, over the blanks between the two marks.
  locate(4, 38);
  setColour(run.colourDU);
  printLine(run.versionText);
}

}  // namespace lumov
