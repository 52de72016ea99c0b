#include "foundation/host.h"

#include <cstdio>
#include <cstdlib>

namespace lumov {

namespace {

Host* installedHost = nullptr;

}  // namespace

Host& host() {
  if (installedHost == nullptr) {
    // A programming fault: every entry point installs its host first.
    std::fputs("lumov: no host installed\n", stderr);
    std::abort();
  }
  return *installedHost;
}

void Host::endBySignal(int signalNumber) {
  std::_Exit(128 + signalNumber);
}

void setHost(Host& newHost) {
  installedHost = &newHost;
}

std::string environmentValue(const std::string& name) {
  return host().environmentValue(name);
}

std::string commandLineText() {
  return host().commandLineText();
}

}  // namespace lumov
