// lumov with the host-fault seam driven from the environment, for whole-run
// tests only; never installed.
//   LUMOV_FAULT="write 3 ENOSPC"   the third write fails with ENOSPC
//   LUMOV_FAULT="write 3 ENOSPC thenon part"   from the third on, each half written
//   LUMOV_FAULT="read 2 short"     the second read transfers less than asked
//   LUMOV_FAULT_COUNTS=FILE        "operation count" lines written at the end
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "foundation/console.h"
#include "foundation/disk.h"
#include "foundation/program_thread.h"
#include "platform/pending_temporaries.h"
#include "platform/posix_disk.h"
#include "platform/posix_host.h"
#include "platform/sanitizer_suppressions.h"
#include "platform/system_calls.h"
#include "run/driver.h"

namespace {

using lumov::HostFaults;
using lumov::HostOperation;

struct NamedError {
  const char* name;
  int error;
};
constexpr NamedError namedErrors[] = {
    {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EIO", EIO},     {"EACCES", EACCES},
    {"EROFS", EROFS},   {"ENOENT", ENOENT}, {"EINTR", EINTR}, {"short", 0},
};

// False for a description it cannot read: the run must not go ahead unfaulted.
bool readFault(const char* description, HostFaults& faults) {
  std::istringstream words(description);
  std::string operation, error, flag;
  words >> operation >> faults.failingCall >> error;
  if (!words || faults.failingCall < 1) return false;
  bool known = false;
  for (int i = 0; i < lumov::hostOperationCount; ++i) {
    if (operation == lumov::hostOperationName(static_cast<HostOperation>(i))) {
      faults.operation = static_cast<HostOperation>(i);
      known = true;
    }
  }
  bool named = false;
  for (const NamedError& e : namedErrors) {
    if (error == e.name) {
      faults.error = e.error;
      named = true;
    }
  }
  while (words >> flag) {
    if (flag == "thenon") {
      faults.fromThenOn = true;
    } else if (flag == "part") {
      faults.partWritten = true;
    } else {
      return false;
    }
  }
  return known && named;
}

void writeCounts(const char* file, const HostFaults& faults) {
  std::FILE* out = std::fopen(file, "w");
  if (out == nullptr) return;
  for (int i = 0; i < lumov::hostOperationCount; ++i) {
    std::fprintf(out, "%s %ld\n", lumov::hostOperationName(static_cast<HostOperation>(i)),
                 faults.calls[i]);
  }
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumov;
  static HostFaults faults;
  const char* description = std::getenv("LUMOV_FAULT");
  if (description != nullptr && *description != '\0' && !readFault(description, faults)) {
    std::fprintf(stderr, "lumov_with_faults: cannot read LUMOV_FAULT \"%s\"\n", description);
    return 125;
  }
  nameProgramThread();
  PosixHost posixHost(argc, argv);
  PosixDisk posixDisk;
  setHost(posixHost);
  setDisk(posixDisk);
  posixHost.start();
  installHostFaults(&faults);
  RunOutcome outcome = runProgram();
  installHostFaults(nullptr);
  posixHost.finish(screen(), outcome.failureLines);
  if (const char* counts = std::getenv("LUMOV_FAULT_COUNTS")) writeCounts(counts, faults);
  if (outcome.workersStillBusy) {
    removeTemporaryFilesFromSignal();
    std::fflush(nullptr);
    std::_Exit(outcome.exitStatus);
  }
  return outcome.exitStatus;
}
