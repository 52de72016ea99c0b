/*
 * Drives the gathering log writer against a log in a temporary directory and compares the bytes on
 * disk with the running count of lines written. Each test starts with a closed writer and a count
 * of zero; the first line logged opens the file, and later calls write out, drop or close what has
 * gathered. The reference for the right bytes is appendToErrorLog, which takes the same lines one
 * at a time.
 */
#include "errors/log_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "foundation/run_time_error.h"
#include "support/gt_drive.h"
#include "support/injected_faults.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

class LogWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    useLogDrive(useTestHost(), dir, run);
    // The name is a copy formed from run, so it is taken after useLogDrive has had run, and a
    // later change of errorLogDir does not reach it.
    log.name = errorLogName(run);
  }

  TempDir dir;
  RunSettings run;
  LogWriter log;
  long logged = 0;
};

// Gathered lines give the bytes that appending them one by one gives, a byte
// 26 (after which the next opening cuts the log) included.
TEST_F(LogWriterTest, GivesTheBytesOfAppendingLineByLine) {
  const std::vector<std::vector<std::string>> cases = {
      {"First", "Second"},
      {"Before \x1A mark", "After"},
      {"Ends in mark\x1A", "\x1A", "Last"},
  };
  for (const std::vector<std::string>& lines : cases) {
    dir.write("gt/Lumov.Err", "Earlier\r\n");
    for (const std::string& line : lines) appendToErrorLog(run, line);
    const std::string lineByLine = dir.read("gt/Lumov.Err");

    dir.write("gt/Lumov.Err", "Earlier\r\n");
    // The writer only ever adds to the count, so it restarts for each case; the writer itself can
    // be reused, since writeAndCloseLog left it closed and empty.
    logged = 0;
    for (const std::string& line : lines) logLine(log, "", line, logged);
    writeAndCloseLog(log, logged);
    EXPECT_EQ(dir.read("gt/Lumov.Err"), lineByLine);
    EXPECT_EQ(logged, static_cast<long>(lines.size()));
  }
}

TEST_F(LogWriterTest, LinesWaitUntilWrittenOut) {
  logLine(log, "NO Description Found For:  ", "C:\\FILES\\demo.zip", logged);
  EXPECT_EQ(dir.read("gt/Lumov.Err"), "");
  EXPECT_EQ(logged, 0);
  writeLog(log, logged);
  EXPECT_EQ(dir.read("gt/Lumov.Err"), "NO Description Found For:  C:\\FILES\\demo.zip\r\n");
  EXPECT_EQ(logged, 1);
  EXPECT_TRUE(log.file.isOpen());
  closeLog(log);
  EXPECT_FALSE(log.file.isOpen());
}

TEST_F(LogWriterTest, FullBufferIsWrittenOutAtOnce) {
  const std::string text(1000, 'x');
  long lines = 0;
  // Each line takes 1002 bytes with its CR LF, so 32 lines hold 32064, below the limit of 32768,
  // and the 33rd makes 33066 and sends all 33 out.
  while (logged == 0) {
    logLine(log, "", text, logged);
    ++lines;
  }
  EXPECT_EQ(logged, lines);
  EXPECT_EQ(dir.read("gt/Lumov.Err").size(), static_cast<std::size_t>(lines) * 1002);
}

TEST_F(LogWriterTest, DroppedLinesNeverReachTheLog) {
  logLine(log, "", "Kept", logged);
  writeLog(log, logged);
  logLine(log, "", "Dropped", logged);
  dropUnwrittenLines(log);
  logLine(log, "", "Later", logged);
  writeAndCloseLog(log, logged);
  EXPECT_EQ(dir.read("gt/Lumov.Err"), "Kept\r\nLater\r\n");
  EXPECT_EQ(logged, 2);
}

// A failed write leaves none of the lines in the log and the log closed, so
// that the report of the failure may append to it; the failure names the log.
TEST_F(LogWriterTest, FailedWriteLeavesNoLineAndClosesTheLog) {
  logLine(log, "", "Lost", logged);
  try {
    // Set up after "Lost" has opened the log, so the failure strikes the writing out and not the
    // opening.
    InjectedFaults faults(HostOperation::write, 1, ENOSPC, true);
    writeLog(log, logged);
    FAIL() << "written on a full disk";
  } catch (const RunTimeError& failure) {
    EXPECT_EQ(failure.number, 61);
    EXPECT_EQ(failure.where, "closeFile C:\\GT\\Lumov.Err");
  }
  EXPECT_FALSE(log.file.isOpen());
  EXPECT_EQ(logged, 0);
  EXPECT_EQ(dir.read("gt/Lumov.Err"), "");
  logLine(log, "", "Report", logged);
  writeAndCloseLog(log, logged);
  EXPECT_EQ(dir.read("gt/Lumov.Err"), "Report\r\n");
}

TEST_F(LogWriterTest, MissingDirectoryFailsAtTheFirstLine) {
  run.errorLogDir = "C:\\NOPE";
  // Formed again because the name from SetUp still points to the existing directory.
  log.name = errorLogName(run);
  try {
    logLine(log, "", "Lost", logged);
    FAIL() << "logged in a missing directory";
  } catch (const RunTimeError& failure) {
    EXPECT_EQ(failure.number, 76);
  }
}

}  // namespace

}  // namespace lumov
