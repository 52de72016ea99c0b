// For in-process tests of the error reports: C:\GT on a temporary drive C with
// the error log there, a recording host, and the palette of the tests.
#pragma once

#include <gtest/gtest.h>

#include "settings/run_settings.h"
#include "support/gt_drive.h"
#include "support/palette.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

struct ReportFixture : testing::Test {
  TempDir drive;
  TestHost& host = useTestHost();
  RunSettings run;

  ReportFixture() {
    useGtDrive(host, drive, run);
    usePalette(run);
  }
};

}  // namespace lumov
