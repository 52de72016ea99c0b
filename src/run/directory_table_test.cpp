/*
 * Checks how gtdir.bbs becomes the numbered directory table and how the quick list then picks
 * paths from it. The reading tests use a fixture that writes the file to a temporary drive and
 * compares the resulting paths and count. The selection tests fill the settings by hand, as that
 * step works on memory alone and needs the table, its count and the quick list set beforehand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/run_time_error.h"
#include "run/configuration.h"
#include "support/gt_drive.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

struct DirectoryTableTest : testing::Test {
  TempDir drive;
  RunSettings run;

  DirectoryTableTest() { useGtDrive(useTestHost(), drive, run); }

  // Fresh settings for each call, so that no path or count of an earlier case survives; gtPath is
  // lost with them and has to be set again before the read.
  void read(const std::string& file) {
    run = RunSettings();
    run.gtPath = "C:\\GT";
    drive.write("GT/gtdir.bbs", file);
    readDirectoryTable(run);
  }

  // Goes by gtDirCount, not by the table's own size, so a count that disagrees with the accepted
  // lines shows up as missing or empty paths.
  std::vector<std::string> paths() const {
    std::vector<std::string> result;
    for (std::int64_t n = 1; n <= run.gtDirCount; ++n)
      result.push_back(tableEntry(run.directoryTable, n));
    return result;
  }
};

// A path runs from the character before the first colon to the next blank. In "Area:5 D:\FILES"
// the colon is at 5 and the blank at 7, so three characters from 4 give "a:5", and the later drive
// is ignored. A tab does not end a path. Skipped lines take no number: in the last case "D:\B" is
// directory 2.
TEST_F(DirectoryTableTest, AcceptedLinesAndTheirPaths) {
  const struct {
    std::string file;
    std::vector<std::string> paths;
  } cases[] = {
      {"1 C:\\GT\\DL1 Utilities", {"C:\\GT\\DL1"}},
      {"1 C:\\GT\\DL1", {"C:\\GT\\DL1"}},
      {"1 C:\\GT\\DL1\\ Utilities", {"C:\\GT\\DL1\\"}},
      {"1 C:\\GT\\DL1\tUtilities and more", {"C:\\GT\\DL1\tUtilities"}},
      {"=C:\\EQ", {"C:\\EQ"}},
      {"Area:5 D:\\FILES", {"a:5"}},
      {"C:\\FIRST", {"C:\\FIRST"}},
      {"1:X Y", {"1:X"}},
      {"1  :X Y", {":X"}},  // the blank before the colon is trimmed away
      {"1 C: rest", {"C:"}},
      {"1 NOCOLON", {}},
      {"", {}},
      {"\r\n\r\n", {}},
      {" 1 C:\\BLANK", {}},
      {";1 C:\\SEMI", {}},
      {"*1 C:\\STAR", {}},
      {":C:\\COLON", {}},
      {"; comment\r\n1 C:\\A one\r\n* x:\r\n2 NOCOLON\r\n3 D:\\B two\r\n", {"C:\\A", "D:\\B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    read(c.file);
    EXPECT_EQ(paths(), c.paths);
    EXPECT_EQ(run.gtDirCount, static_cast<float>(c.paths.size()));
  }
}

TEST_F(DirectoryTableTest, FirstCharacter) {
  for (int code = 1; code <= 255; ++code) {
    if (code == 13 || code == 26) continue;  // a line end, the end of the text
    SCOPED_TRACE(code);
    // The rest of the line holds a usable path, so the first byte alone decides. Bytes above 127
    // are included, which must not pass as letters when char is signed.
    read(std::string(1, static_cast<char>(code)) + " C:\\D");
    bool expected = code == '=' || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
                    (code >= 'a' && code <= 'z');
    EXPECT_EQ(run.gtDirCount, expected ? 1 : 0);
  }
}

// Numbers 1, 50 and 500 are looked up, so a table that stops growing or shifts its numbering on
// the way is noticed.
TEST_F(DirectoryTableTest, FiveHundredDirectories) {
  std::string file;
  for (int n = 1; n <= 500; ++n) file += std::to_string(n) + " C:\\D" + std::to_string(n) + "\r\n";
  read(file);
  EXPECT_EQ(run.gtDirCount, 500);
  EXPECT_EQ(tableEntry(run.directoryTable, 1), "C:\\D1");
  EXPECT_EQ(tableEntry(run.directoryTable, 50), "C:\\D50");
  EXPECT_EQ(tableEntry(run.directoryTable, 500), "C:\\D500");
}

TEST_F(DirectoryTableTest, MissingFile) {
  // Nothing has written gtdir.bbs here, as read() is not called. The reader must let the failure
  // through to its caller with its number intact.
  try {
    readDirectoryTable(run);
    FAIL() << "no run-time error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 53);
  }
}

// Entries are rounded before the range test, halves to the even number: "2.5" gives 2, "3.5" gives
// 4, and "0.4" gives 0, which is below 1. Whatever does not come out as 1 to 5 leaves an empty
// path in its own slot, so later entries keep their places.
TEST(SelectQuickPaths, EntryNamesAFilledDirectory) {
  RunSettings run;
  for (std::int64_t n = 1; n <= 5; ++n)
    setTableEntry(run.directoryTable, n, "C:\\D" + std::to_string(n));
  run.gtDirCount = 5;
  const struct {
    const char* entry;
    const char* path;
  } cases[] = {
      {"3", "C:\\D3"},   {"03", "C:\\D3"},  {" 3", "C:\\D3"},  {"5", "C:\\D5"}, {"1", "C:\\D1"},
      {"2.6", "C:\\D3"}, {"2.5", "C:\\D2"}, {"3.5", "C:\\D4"}, {"0", ""},       {"", ""},
      {"-1", ""},        {"6", ""},         {"99999", ""},     {"1E10", ""},    {"ABC", ""},
      {"0.4", ""},       {"-1E10", ""},
  };
  run.quickMode = "YES";
  std::int64_t i = 0;
  for (const auto& c : cases) setTableEntry(run.quickDirectories, ++i, c.entry);
  // Set after the list is filled, since the selection runs from 1 to quickCount.
  run.quickCount = static_cast<float>(i);
  selectQuickPaths(run);
  i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(tableEntry(run.quickPaths, ++i), c.path);
  }
}

// Everything but quickMode is ready for a selection. Without "YES" the table must stay without
// entries, not merely hold empty paths.
TEST(SelectQuickPaths, OnlyInQuickMode) {
  RunSettings run;
  setTableEntry(run.directoryTable, 1, "C:\\D1");
  run.gtDirCount = 1;
  setTableEntry(run.quickDirectories, 1, "1");
  run.quickCount = 1;
  selectQuickPaths(run);
  EXPECT_TRUE(run.quickPaths.entries.empty());
}

TEST(SelectQuickPaths, FiveHundred) {
  RunSettings run;
  run.quickMode = "YES";
  for (std::int64_t n = 1; n <= 500; ++n) {
    setTableEntry(run.directoryTable, n, "C:\\D" + std::to_string(n));
    // The list runs backwards, entry n naming directory 501 - n, so copying the table in its own
    // order would fail: entry 451 has to give directory 50.
    setTableEntry(run.quickDirectories, n, std::to_string(501 - n));
  }
  run.gtDirCount = 500;
  run.quickCount = 500;
  selectQuickPaths(run);
  EXPECT_EQ(tableEntry(run.quickPaths, 1), "C:\\D500");
  EXPECT_EQ(tableEntry(run.quickPaths, 451), "C:\\D50");
  EXPECT_EQ(tableEntry(run.quickPaths, 500), "C:\\D1");
}

}  // namespace

}  // namespace lumov
