// For in-process tests of the error reports: C:\GT on a temporary drive C with
// the error log there, a recording host, and a distinct colour for each role
// (WR 1, DU 2, FG 3, HF 4, WF 5).
#pragma once

#include <gtest/gtest.h>

#include "settings/run_settings.h"
#include "support/gt_drive.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

struct ReportFixture : testing::Test {
  TempDir drive;
  TestHost& host = useTestHost();
  RunSettings run;

  ReportFixture() {
    useGtDrive(host, drive, run);
    run.colourWR = 1;
    run.colourDU = 2;
    run.colourFG = 3;
    run.colourHF = 4;
    run.colourWF = 5;
  }
};

}  // namespace lumov
