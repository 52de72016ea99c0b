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

// The error log's directory C:\GT alone on a temporary drive C, its folder
// made in small letters, so that the log is found by the letter-case rule.
inline void useLogDrive(TestHost& host, const TempDir& drive, RunSettings& run) {
  host.environment["LUMOV_DRIVE_C"] = drive.path();
  drive.makeDirectory("gt");
  run.errorLogDir = "C:\\GT";
}

}  // namespace lumov
