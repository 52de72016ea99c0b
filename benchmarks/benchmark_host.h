// The host of the benchmarks: drive C is a directory of the benchmark's, the
// screen is one that nobody sees, and no key is ever pressed.
#pragma once

#include <string>

#include "foundation/host.h"

namespace lumov {

class BenchmarkHost : public Host {
 public:
  std::string driveC;  // the host directory of drive C

  std::string environmentValue(const std::string& name) override {
    return name == "LUMOV_DRIVE_C" ? driveC : "";
  }
  std::string commandLineText() override { return ""; }
  ClockReading clockReading() override { return {}; }
  void screenChanged(const Screen&) override {}
  void screenEvent(const Screen&, const char*) override {}
  std::string readKeystroke(bool) override { return ""; }
  void soundBell() override {}
};

}  // namespace lumov
