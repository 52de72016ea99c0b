// C:\GT on a temporary drive C, for in-process tests: the drive mapped on the
// test host, the GT Power directory made, and the run's GT and error-log
// directories pointed at it.
#pragma once

#include "settings/run_settings.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

inline void useGtDrive(TestHost& host, const TempDir& drive, RunSettings& run) {
  host.environment["LUMOV_DRIVE_C"] = drive.path();
  drive.makeDirectory("GT");
  run.gtPath = "C:\\GT";
  run.errorLogDir = run.gtPath;
}

}  // namespace lumov
