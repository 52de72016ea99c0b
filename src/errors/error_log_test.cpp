/*
 * Checks the error log's name and the exact bytes that appending leaves in it. The fixture sets up
 * a drive over a scratch directory, so a log written through a DOS path can be read back from the
 * host's gt directory. Failures are expected as run-time errors.
 */
#include <gtest/gtest.h>

#include <string>

#include "errors/errors.h"
#include "support/gt_drive.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

struct NameCase {
  const char* errorLogDir;
  const char* name;
};

TEST(ErrorLogName, InTheErrorLogDirectory) {
  // The name is joined on as it stands, so the backslash is there even after an empty directory.
  const NameCase cases[] = {
      {"C:\\GT", "C:\\GT\\Lumov.Err"},
      {"", "\\Lumov.Err"},  // before the directory is known: the root
      {"C:", "C:\\Lumov.Err"},
  };
  for (const NameCase& c : cases) {
    RunSettings run;
    run.errorLogDir = c.errorLogDir;
    EXPECT_EQ(errorLogName(run), c.name);
  }
}

class ErrorLog : public testing::Test {
 protected:
  void SetUp() override { useLogDrive(useTestHost(), dir, run); }

  TempDir dir;
  RunSettings run;
};

TEST_F(ErrorLog, EachLineIsAddedAtTheEnd) {
  appendToErrorLog(run, "First");
  EXPECT_EQ(dir.read("gt/Lumov.Err"), "First\r\n");
  appendToErrorLog(run, "NO Description Found For:  C:\\GT\\FILES\\demo.zip");
  EXPECT_EQ(dir.read("gt/Lumov.Err"),
            "First\r\nNO Description Found For:  C:\\GT\\FILES\\demo.zip\r\n");
}

TEST_F(ErrorLog, ExistingLogFoundWhateverItsLetterCase) {
  // The byte 26 must go when the log is opened for appending; left in, it would end the text
  // before "Later".
  dir.write("gt/LUMOV.ERR", "Earlier\r\n\x1A");
  appendToErrorLog(run, "Later");
  EXPECT_EQ(dir.read("gt/LUMOV.ERR"), "Earlier\r\nLater\r\n");
#ifndef _WIN32  // where the file system matches names without regard to case
  EXPECT_FALSE(dir.exists("gt/Lumov.Err"));
#endif
}

TEST_F(ErrorLog, MissingDirectoryIsPathNotFound) {
  run.errorLogDir = "C:\\NOPE";
  try {
    appendToErrorLog(run, "Lost");
    // Returns from the test at once, so an append that raises no error cannot pass.
    FAIL() << "appended to a missing directory";
  } catch (const RunTimeError& failure) {
    EXPECT_EQ(failure.number, 76);
  }
}

}  // namespace

}  // namespace lumov
