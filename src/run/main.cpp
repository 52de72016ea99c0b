#include "foundation/console.h"
#include "foundation/disk.h"
#include "platform/posix_disk.h"
#include "platform/posix_host.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  using namespace lumov;
  PosixHost posixHost(argc, argv);
  PosixDisk posixDisk;
  setHost(posixHost);
  setDisk(posixDisk);
  posixHost.start();
  RunOutcome outcome = runProgram();
  posixHost.finish(screen(), outcome.failureLine);
  return outcome.exitStatus;
}
