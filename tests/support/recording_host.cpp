/*
 * Stores a copy of the screen at each screen event before TestHost handles it, and turns rows of
 * such screens into text and colour digits. Rows and columns count from 1.
 */
#include "support/recording_host.h"

#include "foundation/console.h"

namespace lumov {

void RecordingHost::screenEvent(const Screen& screen, const char* event) {
  screens.push_back(screen);
  TestHost::screenEvent(screen, event);
}

RecordingHost& useRecordingHost() {
  static RecordingHost recordingHost;
  // The one static host serves every call, so the screens of an earlier test are dropped here.
  recordingHost = RecordingHost();
  setHost(recordingHost);
  resetConsole();
  return recordingHost;
}

std::string rowText(const Screen& screen, int row) {
  return cellsText(screen, row, 1, screenColumns);
}

std::string rowColours(const Screen& screen, int row) {
  std::string colours;
  for (const Cell& cell : screen.cells[row - 1]) {
    int colour = cell.colour & 31;
    colours += static_cast<char>(colour < 10 ? '0' + colour : 'A' + colour - 10);
  }
  return colours;
}

std::string cellsText(const Screen& screen, int row, int column, int count) {
  std::string text;
  // Stops at the last column, so the text can be shorter than count.
  for (int c = column; c < column + count && c <= screenColumns; ++c)
    text += static_cast<char>(screen.cells[row - 1][c - 1].character);
  return text;
}

}  // namespace lumov
