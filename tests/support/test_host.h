// A host for tests: real files (drives mapped through `environment`), a clock
// the test sets, keystrokes taken from a text, no terminal, and a seam that
// fails writes as a full disk would.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/host.h"

namespace lumov {

class TestHost : public Host {
 public:
  std::map<std::string, std::string> environment;
  std::string commandLine;
  ClockReading clock;
  std::string keys;                 // one byte a keystroke; then input is exhausted
  std::vector<std::string> events;  // "clear", "key" and "beep", in order
  long writeBudget = -1;            // bytes that may still be written; -1: no limit
  int writeFailure = 61;            // raised by the write that exceeds the budget

  std::string environmentValue(const std::string& name) override;
  std::string commandLineText() override;
  ClockReading clockReading() override;

  HostOpened openFile(const std::string& name, HostAccess access) override;
  long readFile(int descriptor, char* buffer, long size) override;
  void writeFile(int descriptor, const char* data, long size) override;
  long fileLength(int descriptor) override;
  void setFileLength(int descriptor, long length) override;
  void seekFile(int descriptor, long position) override;
  void closeFile(int descriptor) override;
  void removeFile(const std::string& name) override;
  HostReplacement beginReplacement(const std::string& name) override;
  void finishReplacement(const HostReplacement& replacement) override;
  void abandonReplacement(const HostReplacement& replacement) noexcept override;

  void screenChanged(const Screen& screen) override;
  void screenEvent(const Screen& screen, const char* event) override;
  std::string readKeystroke(bool wait) override;
  void soundBell() override;
};

// Installs a fresh TestHost and a fresh console for one test; restores nothing,
// since every test makes its own.
TestHost& useTestHost();

}  // namespace lumov
