/*
 * Checks the command line from raw arguments to finished settings. Most cases take the path of a
 * real run, through commandLineForParsing, trimming and parseCommandLine, and then compare the
 * resulting settings, including what a failed parse leaves behind. The later tests cover the
 * refused /P switch, the untrimmed text of list entries and a list of 500 entries at its limit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text.h"
#include "run/configuration.h"

namespace lumov {

namespace {

TEST(CommandLine, TextForParsing) {
  // Only leading blanks go; trailing ones stay until the caller trims them.
  EXPECT_EQ(commandLineForParsing("   /q1/3 /h  "), "/Q1/3 /H  ");
  // A tab does not count as a blank, so it stops the trimming.
  EXPECT_EQ(commandLineForParsing("\t/q"), "\t/Q");
  // Bytes above 127 keep their value; only ASCII letters are raised.
  EXPECT_EQ(commandLineForParsing("/q\x84z\xe1"), "/Q\x84Z\xe1");
  EXPECT_EQ(commandLineForParsing(""), "");
}

// One row of the table below: the input first, then the settings expected after parsing. The rows
// are filled by position, so the order of the fields matters.
struct ParseCase {
  std::string arguments;
  float nd;  // lastDirectory as the settings file left it
  const char* errorCode;
  const char* offendingParameter;
  const char* quickMode;
  const char* helpSwitch;
  std::vector<std::string> entries;  // quickDirectories from entry 1
  float quickCount;
  float lastDirectory;
};

TEST(CommandLine, Parse) {
  // Error texts begin with a blank, as numberToText writes 240. An entry is stored before it is
  // checked and counted after: "/Q1/3/11/2" with limit 10 stores "11", stops there with quickCount
  // 2, never reaches "2" and leaves lastDirectory at 10. A list that succeeds sets lastDirectory
  // to its own count.
  const ParseCase cases[] = {
      {"", 10, "", "", "NO", "", {}, 0, 10},
      {"/q1/3/5", 10, "", "", "YES", "", {"1", "3", "5"}, 3, 3},
      {"/Q10", 10, "", "", "YES", "", {"10"}, 1, 1},
      {"/Q11", 10, " 240", "", "YES", "", {"11"}, 0, 10},
      {"/Q1", 0, " 240", "", "YES", "", {"1"}, 0, 0},
      {"/Q1/3/11/2", 10, " 240", "", "YES", "", {"1", "3", "11"}, 2, 10},
      {"/Q1E10", 10, " 240", "", "YES", "", {"1E10"}, 0, 10},
      {"/Q", 0, "", "", "YES", "", {""}, 1, 1},
      {"/Q1//3", 10, "", "", "YES", "", {"1", "", "3"}, 3, 3},
      {"/Q1/", 10, "", "", "YES", "", {"1", ""}, 2, 2},
      {"/Q03", 10, "", "", "YES", "", {"03"}, 1, 1},
      {"/Q0/-5/ABC", 0, "", "", "YES", "", {"0", "-5", "ABC"}, 3, 3},
      {"/HELP", 10, "", "", "NO", "/H", {}, 0, 10},
      {"/H /X", 10, " 250", "/X", "NO", "/H", {}, 0, 10},
      {"/X /H", 10, " 250", "/X", "NO", "", {}, 0, 10},
      {"/Q2 /X", 10, " 250", "/X", "YES", "", {"2"}, 1, 1},
      {"/XYZ", 10, " 250", "/XYZ", "NO", "", {}, 0, 10},
      {"Q1", 10, " 250", "Q1", "NO", "", {}, 0, 10},
      {"/", 10, " 253", "/", "NO", "", {}, 0, 10},
      {"Q", 10, " 253", "Q", "NO", "", {}, 0, 10},
      {"/H Q /X", 10, " 253", "Q", "NO", "/H", {}, 0, 10},
      {"/Q 5", 10, " 253", "5", "YES", "", {""}, 1, 1},
      {"/H  /Q2", 10, "", "", "YES", "/H", {"2"}, 1, 1},
      {"  /q5    /h  ", 10, "", "", "YES", "/H", {"5"}, 1, 1},
      // Only the blank separates: a tab stays inside the token.
      {"/H\t/X", 10, "", "", "NO", "/H", {}, 0, 10},
      {"/Q1\t/2", 10, "", "", "YES", "", {"1\t", "2"}, 2, 2},
      // Each /Q list starts again at entry 1 and is bounded by the count of the last.
      {"/Q1/2/3 /Q1", 10, "", "", "YES", "", {"1"}, 1, 1},
      {"/Q2 /Q5", 10, " 240", "", "YES", "", {"5"}, 1, 1},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Fresh settings for each case, because parsing consumes commandLine and may change
    // lastDirectory.
    RunSettings run;
    run.lastDirectory = c.nd;
    run.commandLine = trimBoth(commandLineForParsing(c.arguments));
    parseCommandLine(run);
    EXPECT_EQ(run.errorCode, c.errorCode);
    EXPECT_EQ(run.offendingParameter, c.offendingParameter);
    EXPECT_EQ(run.quickMode, c.quickMode);
    EXPECT_EQ(run.helpSwitch, c.helpSwitch);
    for (size_t i = 0; i < c.entries.size(); ++i) {
      // Table entries count from 1, the vector from 0. Entries beyond the expected ones are not
      // compared, so what an earlier, longer list left there goes unnoticed.
      EXPECT_EQ(tableEntry(run.quickDirectories, static_cast<std::int64_t>(i + 1)), c.entries[i])
          << "entry " << i + 1;
    }
    EXPECT_EQ(run.quickCount, c.quickCount);
    EXPECT_EQ(run.lastDirectory, c.lastDirectory);
    // No row uses /P, the one switch that changes this.
    EXPECT_EQ(run.proDoorMode, "NO");
  }
}

// The switch is the token's first two characters, so "/PD=C:\PD" counts as /P, yet the whole token
// is reported. In the last case /H is accepted first and /Q1 is never read, which is why quickMode
// stays "NO".
TEST(CommandLine, ProDoorSwitchIsRefused) {
  const struct {
    const char* arguments;
    const char* offendingParameter;
  } cases[] = {{"/P", "/P"}, {"/PD=C:\\PD", "/PD=C:\\PD"}, {"/H /p /Q1", "/P"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    RunSettings run;
    run.lastDirectory = 10;
    run.commandLine = trimBoth(commandLineForParsing(c.arguments));
    parseCommandLine(run);
    EXPECT_EQ(run.errorCode, " 250");
    EXPECT_EQ(run.offendingParameter, c.offendingParameter);
    // Set on the way, but the run stops before it could count.
    EXPECT_EQ(run.proDoorMode, "YES");
    EXPECT_EQ(run.quickMode, "NO");
  }
}

TEST(CommandLine, QuickListEntriesAsTyped) {
  // The list goes straight to readQuickList, since parseCommandLine would split it at the blanks.
  RunSettings run;
  run.lastDirectory = 10;
  // Only the last entry is trimmed.
  readQuickList(run, " 1 / 2 / 3 ");
  EXPECT_EQ(run.errorCode, "");
  EXPECT_EQ(tableEntry(run.quickDirectories, 1), " 1 ");
  EXPECT_EQ(tableEntry(run.quickDirectories, 2), " 2 ");
  EXPECT_EQ(tableEntry(run.quickDirectories, 3), "3");
  EXPECT_EQ(run.quickCount, 3);
}

TEST(CommandLine, FiveHundredEntries) {
  std::string list = "/Q1";
  for (int n = 2; n <= 500; ++n) list += "/" + std::to_string(n);
  RunSettings run;
  run.lastDirectory = 500;
  // The list is already in capitals and without blanks, so it needs no preparation.
  run.commandLine = list;
  parseCommandLine(run);
  EXPECT_EQ(run.errorCode, "");
  // Entry 500 equals the limit and passes, because only a greater number is refused.
  EXPECT_EQ(run.quickCount, 500);
  EXPECT_EQ(run.lastDirectory, 500);
  EXPECT_EQ(tableEntry(run.quickDirectories, 49), "49");
  EXPECT_EQ(tableEntry(run.quickDirectories, 50), "50");
  EXPECT_EQ(tableEntry(run.quickDirectories, 500), "500");

  RunSettings tooMany;
  // One below the last entry: 499 entries are counted, then 500 > 499 ends the parse before the
  // count moves on.
  tooMany.lastDirectory = 499;
  tooMany.commandLine = list;
  parseCommandLine(tooMany);
  EXPECT_EQ(tooMany.errorCode, " 240");
  EXPECT_EQ(tooMany.quickCount, 499);
}

}  // namespace

}  // namespace lumov
