// The real host on Windows: environment, arguments, clock, and the console.
// On a console the grid is drawn with virtual-terminal sequences through
// WriteConsoleW, or with the console's own calls where it takes none; output
// that is not a console gets each screen that waits for a key and the final
// screen as plain text. Keys come from the console's input events, or a byte
// a key from input that is not a console. Ctrl-C and Ctrl-Break end the run as
// SIGINT, closing the console as a hang-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/host.h"

namespace lumov {

class WindowsHost : public Host {
 public:
  WindowsHost(int argc, char** argv);
  ~WindowsHost() override;

  void start();
  void finish(const Screen& finalScreen, const std::vector<std::string>& failureLines);

  std::string environmentValue(const std::string& name) override;
  std::string commandLineText() override;
  ClockReading clockReading() override;

  void screenChanged(const Screen& screen) override;
  void showNow(const Screen& screen) override;
  bool looksAtChanges() override;
  void screenEvent(const Screen& screen, const char* event) override;
  std::string readKeystroke(bool wait) override;
  void soundBell() override;
  void nameWorkInTurn(std::uint32_t work, bool finished) noexcept override;
  void noteWorkFinished(std::uint32_t work) noexcept override;
  int deferredExitSignal() noexcept override;
  [[noreturn]] void endBySignal(int signalNumber) override;
  int roomForFilesWrittenAside() override;
  int spareProcessors() override;
  bool startThread(void (*work)()) override;
  void joinThreads() override;

 private:
  std::string commandLine_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace lumov
