// The frame drawn once per run, and the status panel drawn into its fields.
#include "screens/screens.h"

#include <cstdint>
#include <initializer_list>

#include "foundation/clock.h"
#include "foundation/console.h"
#include "foundation/text.h"
#include "screens/notices.h"

namespace lumov {

namespace {

// The colour comes first, so that the blanks of the tab stop take the item's
// colour; a role out of range stops the screen at exactly this item.
void item(float role, std::int64_t column, const std::string& text) {
  setColour(role);
  tabTo(column);
  printText(text);
}

// A row of the lower box that holds only vertical lines.
void verticalsRow(const RunSettings& run, std::initializer_list<std::int64_t> columns) {
  for (std::int64_t column : columns) item(run.colourWR, column, charText(179));
  lineEnd();
}

// A row of the lower box with a label in its right-hand part.
void labelRow(const RunSettings& run, float role, std::int64_t column, const std::string& label) {
  item(run.colourWR, 6, charText(179));
  item(role, column, label);
  item(run.colourWR, 74, charText(179));
  lineEnd();
}

// The rules that close the cells above and below.
void ruleRow(const RunSettings& run) {
  item(run.colourWR, 6, charText(179));
  item(run.colourWR, 8, repeatChar(64, 196));
  item(run.colourWR, 74, charText(179));
  lineEnd();
}

// Light and dark shades in turn, nine characters.
std::string strip() {
  std::string text;
  for (int i = 0; i < 9; ++i) text += charText(i % 2 == 0 ? 176 : 178);
  return text;
}

void panelLine(float role, std::int64_t row, std::int64_t column, const std::string& text) {
  locate(row, column);
  setColour(role);
  printLine(text);
}

// Rows 2 to 6: the double-lined banner with the name, the version and the
// date left blank, and the notices.
void drawBanner(const RunSettings& run) {
  const std::string doubleBar = charText(186);
  item(run.colourWR, 3, charText(201) + repeatChar(74, 205) + charText(187));
  lineEnd();

  item(run.colourWR, 3, doubleBar);
  item(run.colourWF, 6, "Version:");
  item(run.colourDU, 25, strip());
  item(run.colourHF, 37, "L U M O V");
  item(run.colourDU, 49, strip());
  item(run.colourWF, 60, "Revised:");
  item(run.colourWR, 78, doubleBar);
  lineEnd();

  item(run.colourWR, 3, doubleBar);
  item(run.colourWR, 37, repeatChar(9, 43));
  item(run.colourWR, 78, doubleBar);
  lineEnd();

  item(run.colourWR, 3, doubleBar);
  item(run.colourWF, 6, "/h For Help!");
  item(run.colourWF, 23, std::string(titleNotice));
  item(run.colourWF, 69, "Enjoy  !");
  item(run.colourWR, 78, doubleBar);
  lineEnd();

  item(run.colourWR, 3, charText(200) + repeatChar(27, 205));
  item(run.colourHF, 32, std::string(rightsNotice));
  item(run.colourWR, 52, repeatChar(26, 205) + charText(188));
  lineEnd();
}

// Rows 8 to 23: the single-lined panel with its labels and the boxes the
// paths are written into.
void drawPanel(const RunSettings& run) {
  const std::string bar = charText(179);
  item(run.colourWR, 6, charText(218) + repeatChar(67, 196) + charText(191));
  lineEnd();

  labelRow(run, run.colourWF, 57, "GT Power v15.00");
  labelRow(run, run.colourHF, 59, "* ProDoor *");
  labelRow(run, run.colourWF, 57, "Support Program");

  ruleRow(run);
  for (int row = 13; row <= 15; ++row) verticalsRow(run, {6, 20, 61, 74});
  ruleRow(run);

  verticalsRow(run, {6, 74});
  verticalsRow(run, {6, 74});

  item(run.colourWR, 6, bar);
  item(run.colourWR, 10, charText(218) + repeatChar(60, 196));
  item(run.colourWR, 71, charText(191));
  item(run.colourWR, 74, bar);
  lineEnd();

  verticalsRow(run, {6, 10, 71, 74});
  verticalsRow(run, {6, 10, 71, 74});

  item(run.colourWR, 6, bar);
  item(run.colourWR, 10, charText(192) + repeatChar(60, 196));
  item(run.colourWR, 71, charText(217));
  item(run.colourWR, 74, bar);
  lineEnd();

  item(run.colourWR, 6, charText(192) + repeatChar(67, 196) + charText(217));
  lineEnd();
}

}  // namespace

void showTitleScreen(const RunSettings& run) {
  clearScreen();
  lineEnd();
  drawBanner(run);
  lineEnd();
  drawPanel(run);

  // Written over the blanks left for them on row 3.
  locate(3, 14);
  setColour(run.colourDU);
  printLine(run.versionText);
  locate(3, 69);
  printLine(run.revisionDate);
  setColour(run.colourWF);
}

// The paths are neither cut nor padded: a long one runs on into the next row,
// where the following line overwrites it.
void showStatusPanel(const RunSettings& run) {
  panelLine(run.colourWF, 10, 8, "Gt Path = " + upperCase(run.gtPath));
  panelLine(run.colourWF, 11, 8, "PD Path = " + upperCase(run.proDoorPath));
  panelLine(run.colourWF, 13, 11, "Date");
  panelLine(run.colourFG, 14, 8, "==========");
  panelLine(run.colourDU, 15, 8, currentDateText());
  panelLine(run.colourWF, 13, 67, "Time");
  panelLine(run.colourFG, 14, 65, "========");
  panelLine(run.colourDU, 15, 65, currentTimeText());
}

}  // namespace lumov
