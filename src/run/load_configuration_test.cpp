/*
 * Feeds loadConfiguration a settings file, a command line and a colour file, and looks at the one
 * RunSettings that the three steps fill. The cases pin the order of those steps: settings come
 * first because the command line is checked against them, and colours are read even after an error
 * code. A run-time error, unlike a code, leaves loadConfiguration at once, and what was read
 * before it stays in the settings.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "foundation/run_time_error.h"
#include "run/configuration.h"
#include "support/gt_drive.h"
#include "support/injected_faults.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

struct LoadConfigurationTest : testing::Test {
  TempDir drive;
  TestHost& host = useTestHost();
  RunSettings run;

  LoadConfigurationTest() { useGtDrive(host, drive, run); }
};

TEST_F(LoadConfigurationTest, SettingsThenCommandLineThenColours) {
  drive.write("GT/lv.cnf", "ND=10\r\nPD=C:\\PD\r\n");
  drive.write("GT/gt.cnf", "FG=14\r\n");
  host.commandLine = "   /q1/3   /h  ";
  loadConfiguration(run);
  EXPECT_EQ(run.errorCode, "");
  EXPECT_EQ(run.quickMode, "YES");
  EXPECT_EQ(run.helpSwitch, "/H");
  EXPECT_EQ(tableEntry(run.quickDirectories, 2), "3");
  // ND=10 gives way to the length of the /Q list: /q1/3 names two directories, so lastDirectory
  // ends as 2 and entry 2 of the list is 3.
  EXPECT_EQ(run.lastDirectory, 2);
  EXPECT_EQ(run.proDoorPath, "C:\\PD");
  EXPECT_EQ(run.colourFG, 14);
}

// Closing a settings file can fail like closing any file, and is reported so.
TEST_F(LoadConfigurationTest, AFailedCloseOfASettingsFileIsReported) {
  drive.write("GT/lv.cnf", "ND=0\r\nPD=C:\\PD\r\n");
  drive.write("GT/gt.cnf", "FG=14\r\n");
  const struct {
    std::int64_t failingClose;
    const char* where;
  } cases[] = {{1, "closeFile C:\\GT\\lv.cnf"}, {2, "closeFile C:\\GT\\gt.cnf"}};
  // The first close is that of lv.cnf and the second that of gt.cnf, since readSettingsFile closes
  // its file before readColourFile opens the next.
  for (const auto& c : cases) {
    InjectedFaults faults(HostOperation::close, c.failingClose, EIO);
    try {
      loadConfiguration(run);
      ADD_FAILURE() << c.where;
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, 57);
      EXPECT_EQ(error.where, c.where);
    }
  }
}

TEST_F(LoadConfigurationTest, ColoursAreReadAfterEveryCode) {
  const struct {
    const char* settings;
    const char* commandLine;
    const char* errorCode;
  } cases[] = {
      {"ND=0\r\n", "/H", " 254"},    {"ND=10\r\n", "/X", " 250"}, {"ND=10\r\n", "/", " 253"},
      {"ND=10\r\n", "/Q11", " 240"}, {"", "/Q1", " 240"},         {"ND=10\r\n", "/P", " 250"},
  };
  // An empty lv.cnf leaves the directory count at 0, so even /Q1 is out of range and gives 240, as
  // /Q11 does against ND=10.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    drive.write("GT/lv.cnf", c.settings);
    drive.write("GT/gt.cnf", "FG=14\r\nDU=10\r\n");
    host.commandLine = c.commandLine;
    run = RunSettings();
    run.gtPath = "C:\\GT";
    loadConfiguration(run);
    EXPECT_EQ(run.errorCode, c.errorCode);
    EXPECT_EQ(run.colourFG, 14);
    EXPECT_EQ(run.colourDU, 10);
  }
  // After 254 the command line is not read at all.
  drive.write("GT/lv.cnf", "ND=0\r\n");
  host.commandLine = "/H";
  run = RunSettings();
  run.gtPath = "C:\\GT";
  loadConfiguration(run);
  EXPECT_EQ(run.helpSwitch, "");
}

TEST_F(LoadConfigurationTest, MissingFiles) {
  const struct {
    const char* gtPath;
    const char* settings;  // nullptr: no lv.cnf
    const char* colours;   // nullptr: no gt.cnf
    int number;
    float lastDirectory;
    float colourFG;
  } cases[] = {
      {"C:\\GT1", nullptr, "FG=14", 53, 0, 0},
      {"C:\\GT2", "ND=3", nullptr, 53, 3, 0},
      {"C:\\MISSING", nullptr, nullptr, 76, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gtPath);
    std::string directory = std::string(c.gtPath).substr(3);
    // Writing a file makes its directory; MISSING gets neither.
    if (c.settings) drive.write(directory + "/lv.cnf", c.settings);
    if (c.colours) drive.write(directory + "/gt.cnf", c.colours);
    run = RunSettings();
    run.gtPath = c.gtPath;
    try {
      loadConfiguration(run);
      ADD_FAILURE() << "no run-time error";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, c.number);
    }
    // lv.cnf is read first: in GT2 its ND=3 is kept although gt.cnf then fails, while in GT1 the
    // missing lv.cnf leaves the colour at 0 although gt.cnf holds FG=14.
    EXPECT_EQ(run.lastDirectory, c.lastDirectory);
    EXPECT_EQ(run.colourFG, c.colourFG);
  }
}

}  // namespace

}  // namespace lumov
