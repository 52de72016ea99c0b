/*
 * Numbers the file calls of each operation in the one installed HostFaults and tells the caller
 * which of them is to fail.
 */
#include "platform/host_faults.h"

#include <atomic>
#include <cerrno>

namespace lumov {

namespace {

// Calls come from the program and from the threads that put listings in place.
std::atomic<HostFaults*> installedFaults = nullptr;

bool transfers(HostOperation operation) {
  return operation == HostOperation::read || operation == HostOperation::write;
}

}  // namespace

HostFaults* installedHostFaults() {
  return installedFaults;
}

bool hostFaultDue(HostOperation operation, int descriptor) {
  HostFaults* faults = installedFaults;
  if (faults == nullptr) return false;
  if (faults->installingThreadOnly && std::this_thread::get_id() != faults->installingThread) {
    return false;
  }
  // The counters are plain longs that several threads may raise at once; the atomic add gives each
  // call its own number.
  std::atomic_ref<long> calls(faults->calls[static_cast<int>(operation)]);
  const long call = calls.fetch_add(1) + 1;
  if (faults->failingCall == 0 || faults->operation != operation) return false;
  if (call != faults->failingCall && !(faults->fromThenOn && call > faults->failingCall)) {
    return false;
  }
  // Calls on other descriptors have been counted by now: with failingCall 3, the third call
  // overall fails only if it is on this descriptor.
  if (faults->descriptor >= 0 && descriptor != faults->descriptor) return false;
  if (faults->error == 0 && !transfers(operation)) return false;
  errno = faults->error;
  return true;
}

const char* hostOperationName(HostOperation operation) {
  // Indexed by the enum's value, so the order must follow HostOperation.
  static const char* const names[hostOperationCount] = {
      "open",   "read",         "write",           "seek",   "length", "setLength",
      "close",  "sync",         "createTemporary", "rename", "remove", "changeMode",
      "status", "listDirectory"};
  return names[static_cast<int>(operation)];
}

void installHostFaults(HostFaults* faults) {
  // Set before the pointer is published, so that a thread that sees the faults sees their thread
  // too.
  if (faults != nullptr) faults->installingThread = std::this_thread::get_id();
  installedFaults = faults;
}

}  // namespace lumov
