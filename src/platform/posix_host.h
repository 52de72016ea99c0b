// The real host: environment, arguments, clock, and the console on a terminal
// of any size (a window of the grid drawn with control sequences, redrawn after
// a resize or a stop) or without one (each screen that waits for a key and the
// final screen as plain text), plus the screen log of LUMOV_SCREEN_LOG. A
// terminal that hangs up ends the run with status 129. The terminal's drawing,
// the keyboard and the signals are each a file of their own
// (terminal_output.h, keyboard_input.h, exit_signals.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/host.h"

namespace lumov {

class PosixHost : public Host {
 public:
  PosixHost(int argc, char** argv);
  ~PosixHost() override;

  // Opens the screen log, sets up terminal and keyboard, and arranges that the
  // terminal is restored on every way out, a signal included, and on a stop.
  void start();
  // The exit frame of the screen log, the final screen drawn or written as text,
  // the terminal left usable, then the failure's lines (UTF-8, if any) on
  // standard error, each after "lumov: ".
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
  int logDescriptor_ = -1;  // the screen log's, -1: none
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace lumov
