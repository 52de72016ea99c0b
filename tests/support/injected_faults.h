// Faults of the real disk's host calls for one scope of a test: the n-th call
// of an operation fails (see platform/system_calls.h); removed when it goes.
#pragma once

#include "platform/system_calls.h"

namespace lumov {

struct InjectedFaults {
  HostFaults faults;

  InjectedFaults(HostOperation operation, long failingCall, int error, bool fromThenOn = false,
                 bool partWritten = false)
      : faults{operation, failingCall, error, fromThenOn, partWritten} {
    installHostFaults(&faults);
  }
  InjectedFaults(const InjectedFaults&) = delete;
  InjectedFaults& operator=(const InjectedFaults&) = delete;
  ~InjectedFaults() { installHostFaults(nullptr); }

  // Only the calls of this thread count and fail.
  InjectedFaults& onThisThreadOnly() {
    faults.installingThreadOnly = true;
    return *this;
  }

  long calls(HostOperation operation) const { return faults.calls[static_cast<int>(operation)]; }
};

}  // namespace lumov
