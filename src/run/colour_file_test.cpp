/*
 * Runs readColourFile on small gt.cnf texts written below a temporary directory that serves as
 * drive C, and compares five colours with the expected ones. A missing file has to end in a
 * run-time error instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/run_time_error.h"
#include "run/configuration.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

struct Colours {
  float fg, hf, wr, wf, du;
};

// The key is columns 1 and 2 and the number starts in column 4, so column 3 may hold anything: "FG
// 14" gives 14, while " FG=1" has the key " F" and sets nothing. A repeated key keeps its last
// value.
TEST(ColourFile, Read) {
  const struct {
    std::string file;
    Colours expected;
  } cases[] = {
      {"FG=14\r\nHF=15\r\nWR=9\r\nWF=11\r\nDU=10\r\nMC=Y\r\n", {14, 15, 9, 11, 10}},
      {"fg=14", {14, 0, 0, 0, 0}},
      {"Fg=14", {14, 0, 0, 0, 0}},
      {" FG=1", {0, 0, 0, 0, 0}},
      {"\tFG=1", {0, 0, 0, 0, 0}},
      {"FG=abc", {0, 0, 0, 0, 0}},
      {"WF=11", {0, 0, 0, 11, 0}},
      {"FG 14", {14, 0, 0, 0, 0}},
      {"FG=  1 4", {14, 0, 0, 0, 0}},
      {"FG=7.5", {7.5f, 0, 0, 0, 0}},
      {"FG=1\r\nFG=2", {2, 0, 0, 0, 0}},
      {"\r\n\r\nDU=3\r\n\r\n", {0, 0, 0, 0, 3}},
      {"DU=99\r\nWR=-1\r\nHF=1E10", {0, 1e10f, -1, 0, 99}},
      {"FG", {0, 0, 0, 0, 0}},
      {"", {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir drive;
    useTestHost().environment["LUMOV_DRIVE_C"] = drive.path();
    drive.write("GT/gt.cnf", c.file);
    RunSettings run;
    run.gtPath = "C:\\GT";
    readColourFile(run);
    EXPECT_EQ(run.colourFG, c.expected.fg);
    EXPECT_EQ(run.colourHF, c.expected.hf);
    EXPECT_EQ(run.colourWR, c.expected.wr);
    EXPECT_EQ(run.colourWF, c.expected.wf);
    EXPECT_EQ(run.colourDU, c.expected.du);
    EXPECT_EQ(run.errorCode, "");
  }
}

TEST(ColourFile, MissingFile) {
  TempDir drive;
  useTestHost().environment["LUMOV_DRIVE_C"] = drive.path();
  // The directory is there, so only the file itself is missing.
  drive.makeDirectory("GT");
  RunSettings run;
  run.gtPath = "C:\\GT";
  try {
    readColourFile(run);
    FAIL() << "no run-time error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 53);
  }
}

}  // namespace

}  // namespace lumov
