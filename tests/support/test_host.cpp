#include "support/test_host.h"

#include "foundation/console.h"
#include "foundation/run_time_error.h"
#include "platform/host_files.h"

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

HostOpened TestHost::openFile(const std::string& name, HostAccess access) {
  return posixOpenFile(*this, name, access);
}

long TestHost::readFile(int descriptor, char* buffer, long size) {
  return posixReadFile(descriptor, buffer, size);
}

void TestHost::writeFile(int descriptor, const char* data, long size) {
  // Like a full disk that takes nothing of a write it has no room for.
  if (writeBudget >= 0 && size > writeBudget) raiseRunTimeError(writeFailure, "");
  posixWriteFile(descriptor, data, size);
  if (writeBudget >= 0) writeBudget -= size;
}

long TestHost::fileLength(int descriptor) {
  return posixFileLength(descriptor);
}

void TestHost::setFileLength(int descriptor, long length) {
  posixSetFileLength(descriptor, length);
}

void TestHost::seekFile(int descriptor, long position) {
  posixSeekFile(descriptor, position);
}

void TestHost::closeFile(int descriptor) {
  posixCloseFile(descriptor);
}

void TestHost::removeFile(const std::string& name) {
  posixRemoveFile(*this, name);
}

HostReplacement TestHost::beginReplacement(const std::string& name) {
  return posixBeginReplacement(*this, name);
}

void TestHost::finishReplacement(const HostReplacement& replacement) {
  posixFinishReplacement(replacement);
}

void TestHost::abandonReplacement(const HostReplacement& replacement) noexcept {
  posixAbandonReplacement(replacement);
}

void TestHost::screenChanged(const Screen&) {}

void TestHost::screenEvent(const Screen&, const char* event) {
  events.push_back(event);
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

TestHost& useTestHost() {
  static TestHost testHost;
  testHost = TestHost();
  setHost(testHost);
  resetConsole();
  return testHost;
}

}  // namespace lumov
