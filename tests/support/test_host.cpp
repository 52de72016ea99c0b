/*
 * Answers the program's host calls from plain fields a test fills in, and appends what the program
 * does to events and screens. Thread calls go to the real platform. useTestHost comes first in a
 * test, since it resets the one shared host and installs it.
 */
#include "support/test_host.h"

#include "foundation/console.h"
#include "foundation/disk.h"
#include "foundation/program_thread.h"
#include "platform/native_host.h"
#include "platform/pending_temporaries.h"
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

// Never blocks, whatever the flag: with keys "ab" it returns "a", "b", then "" at each further
// call.
std::string TestHost::readKeystroke(bool) {
  if (keys.empty()) return "";
  std::string key = keys.substr(0, 1);
  keys.erase(0, 1);
  return key;
}

// Adds no screen, so after key, beep, key the third event belongs to screens[1].
void TestHost::soundBell() {
  events.push_back("beep");
}

// The real disk's files written aside are remembered in the platform's room.
int TestHost::roomForFilesWrittenAside() {
  return temporaryRoom();
}

int TestHost::spareProcessors() {
  return spareThreads;
}

bool TestHost::startThread(void (*work)()) {
  return startThreadWithSignalsBlocked(work);
}

void TestHost::joinThreads() {
  joinStartedThreads();
}

TestHost& useTestHost() {
  nameProgramThread();
  static TestHost testHost;
  static NativeDisk nativeDisk;
  // Assigning in place empties the fields but keeps the address, so references from earlier calls
  // see the reset too.
  testHost = TestHost();
  setHost(testHost);
  setDisk(nativeDisk);
  installHostFaults(nullptr);
  resetConsole();
  return testHost;
}

}  // namespace lumov
