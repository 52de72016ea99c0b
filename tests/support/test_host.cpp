#include "support/test_host.h"

#include "foundation/console.h"
#include "foundation/disk.h"
#include "foundation/program_thread.h"
#include "platform/native_host.h"
#include "platform/sanitizer_suppressions.h"
#include "platform/system_calls.h"
#include "platform/threads.h"

namespace lumov {

std::string TestHost::environmentValue(const std::string& name) {
  auto found = environment.find(name);
  return found == environment.end() ? "" : found->second;
}

std::string TestHost::commandLineText() {
  return commandLine;
}

ClockReading TestHost::clockReading() {
  return clock;
}

void TestHost::screenChanged(const Screen&) {}

void TestHost::screenEvent(const Screen& screen, const char* event) {
  events.push_back(event);
  screens.push_back(screen);
}

std::string TestHost::readKeystroke(bool) {
  if (keys.empty()) return "";
  std::string key = keys.substr(0, 1);
  keys.erase(0, 1);
  return key;
}

void TestHost::soundBell() {
  events.push_back("beep");
}

int TestHost::spareProcessors() {
  return spareThreads;
}

bool TestHost::startThread(void (*work)()) {
  return startThreadWithSignalsHeld(work);
}

void TestHost::joinThreads() {
  joinStartedThreads();
}

TestHost& useTestHost() {
  nameProgramThread();
  static TestHost testHost;
  static NativeDisk nativeDisk;
  testHost = TestHost();
  setHost(testHost);
  setDisk(nativeDisk);
  installHostFaults(nullptr);
  resetConsole();
  return testHost;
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
  for (int c = column; c < column + count && c <= screenColumns; ++c)
    text += static_cast<char>(screen.cells[row - 1][c - 1].character);
  return text;
}

}  // namespace lumov
