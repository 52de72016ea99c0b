// The real host: environment, arguments, clock, and the console on a terminal
// (drawn with control sequences) or without one (the final screen as plain text
// at the end), plus the screen log of LUMOV_SCREEN_LOG.
#pragma once

#include <memory>
#include <string>

#include "foundation/host.h"

namespace lumov {

struct TerminalState;  // terminal, keyboard and screen log state (posix_host.cpp)

class PosixHost : public Host {
 public:
  PosixHost(int argc, char** argv);
  ~PosixHost() override;

  // Opens the screen log, sets up terminal and keyboard, and arranges that the
  // terminal is restored on every way out, a signal included.
  void start();
  // The exit frame of the screen log, the final screen drawn or written as text,
  // the terminal left usable, then the failure line (if any) on standard error.
  void finish(const Screen& finalScreen, const std::string& failureLine);

  std::string environmentValue(const std::string& name) override;
  std::string commandLineText() override;
  ClockReading clockReading() override;

  void screenChanged(const Screen& screen) override;
  void screenEvent(const Screen& screen, const char* event) override;
  std::string readKeystroke(bool wait) override;
  void soundBell() override;

 private:
  std::string commandLine_;
  std::unique_ptr<TerminalState> terminal_;
};

}  // namespace lumov
