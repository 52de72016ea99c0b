// A host for in-process tests: an environment and a clock the test sets,
// keystrokes taken from a text, no terminal; every clear, key wait and beep is
// recorded with the screen of that moment. Files are the real disk's, with the
// host faults of system_calls.h for failures.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/host.h"
#include "foundation/screen.h"

namespace lumov {

class TestHost : public Host {
 public:
  std::map<std::string, std::string> environment;
  std::string commandLine;
  ClockReading clock;
  std::string keys;                 // one byte a keystroke; then input is exhausted
  std::vector<std::string> events;  // "clear", "key" and "beep", in order
  std::vector<Screen> screens;      // the screen at each "clear" and "key"
  int spareThreads = 0;             // threads the program may spread its work over

  std::string environmentValue(const std::string& name) override;
  std::string commandLineText() override;
  ClockReading clockReading() override;

  void screenChanged(const Screen& screen) override;
  void screenEvent(const Screen& screen, const char* event) override;
  std::string readKeystroke(bool wait) override;
  void soundBell() override;
  int roomForFilesWrittenAside() override;
  int spareProcessors() override;
  bool startThread(void (*work)()) override;
  void joinThreads() override;
};

// Installs a fresh TestHost, the real disk without faults and a fresh console
// for one test; restores nothing, since every test makes its own.
TestHost& useTestHost();

}  // namespace lumov
