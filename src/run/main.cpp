#include <cstdio>
#include <cstdlib>

#include "foundation/console.h"
#include "foundation/disk.h"
#include "foundation/program_thread.h"
#include "platform/native_host.h"
#include "platform/pending_temporaries.h"
#include "platform/sanitizer_suppressions.h"
#include "run/conventions.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  using namespace lumov;
  // Before the host exists: --help and --version touch no screen, file or terminal.
  if (std::optional<std::string> answer = conventionalAnswer(argc, argv))
    return printConventionalAnswer(*answer);
  nameProgramThread();
  NativeHost nativeHost(argc, argv);
  NativeDisk nativeDisk;
  setHost(nativeHost);
  setDisk(nativeDisk);
  // The check reads the set-up only: the host is never started, so no
  // terminal, screen log or signal handling is set up.
  if (asksForCheck(argc, argv)) return runSetUpCheck();
  nativeHost.start();
  RunOutcome outcome = runProgram();
  nativeHost.finish(screen(), outcome.failureLines);
  // A worker still busy with work given up at a failure must never meet the
  // program's state as the process takes it down.
  if (outcome.workersStillBusy) {
    removeTemporaryFilesFromSignal();
    std::fflush(nullptr);
    std::_Exit(outcome.exitStatus);
  }
  return outcome.exitStatus;
}
