#include "foundation/console.h"
#include "foundation/disk.h"
#include "platform/posix_disk.h"
#include "platform/posix_host.h"
#include "run/conventions.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  using namespace lumov;
  // Before the host exists: --help and --version touch no screen, file or terminal.
  if (std::optional<std::string> answer = conventionalAnswer(argc, argv))
    return printConventionalAnswer(*answer);
  PosixHost posixHost(argc, argv);
  PosixDisk posixDisk;
  setHost(posixHost);
  setDisk(posixDisk);
  posixHost.start();
  RunOutcome outcome = runProgram();
  posixHost.finish(screen(), outcome.failureLines);
  return outcome.exitStatus;
}
