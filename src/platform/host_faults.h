// The seam where tests inject faults into the host's file calls: the n-th call
// of one operation fails with an errno, as if the host had refused it. Both
// hosts' disks count their calls here.
#pragma once

#include <thread>

namespace lumov {

enum class HostOperation {
  open,
  read,
  write,
  seek,
  length,
  setLength,
  close,
  sync,
  createTemporary,
  rename,
  remove,
  changeMode,
  status,
  listDirectory,
};
constexpr int hostOperationCount = 14;
const char* hostOperationName(HostOperation operation);

// Faults a test injects: the n-th call of one operation (and, with fromThenOn,
// every later one) fails with an errno, or with 0 transfers less than asked.
// With a descriptor, only the calls on that descriptor fail, so that one of
// several files handled by threads in no fixed order can be chosen.
struct HostFaults {
  HostOperation operation = HostOperation::open;
  long failingCall = 0;  // from 1; 0: no fault, only counting
  int error = 0;         // errno; 0: a short transfer (read and write only)
  bool fromThenOn = false;
  bool partWritten = false;             // a failing write writes half before it fails
  int descriptor = -1;                  // -1: calls on any descriptor, or none
  long calls[hostOperationCount] = {};  // calls made so far, each attempt counted
  // Only the calls of the thread that installs them count and fail, not those
  // of the threads that write listings.
  bool installingThreadOnly = false;
  std::thread::id installingThread{};
};
// nullptr: none. The faults must outlive every call made while installed.
void installHostFaults(HostFaults* faults);

// The faults installed, nullptr when none.
HostFaults* installedHostFaults();

// Counts an attempt of the operation on a descriptor (-1: on none); true when it
// is to fail, with errno set (0: a transfer of less than asked).
bool hostFaultDue(HostOperation operation, int descriptor = -1);

}  // namespace lumov
