/*
 * Checks the small helpers behind the run settings: trimming a path, reading a yes/no value, and a
 * text table counted from one that grows on writing.
 */
#include "settings/run_settings.h"

#include <gtest/gtest.h>

namespace lumov {

namespace {

// At most one backslash goes, and only as the very last character: two leave one, and a blank
// after it keeps it.
TEST(RunSettings, DropFinalBackslash) {
  const struct {
    const char* value;
    const char* expected;
  } cases[] = {
      {"C:\\GT\\", "C:\\GT"},     {"C:\\GT", "C:\\GT"},       {"\\", ""}, {"C:\\", "C:"}, {"", ""},
      {"C:\\GT\\\\", "C:\\GT\\"}, {"C:\\GT\\ ", "C:\\GT\\ "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(dropFinalBackslash(c.value), c.expected);
  }
}

// Letter case and outer blanks do not count, but a tab is no blank, so "YES\t" is off.
TEST(RunSettings, SettingIsOnForYesOnly) {
  const struct {
    const char* value;
    bool on;
  } cases[] = {
      {"YES", true},   {"yes", true},   {"Yes ", true},   {"  yEs  ", true}, {"YES   ", true},
      {"NO", false},   {"ON", false},   {"Y", false},     {"TRUE", false},   {"", false},
      {"YESS", false}, {"Y ES", false}, {"YES\t", false}, {"=YES", false},   {"YES.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(settingIsOn(c.value), c.on);
  }
}

TEST(RunSettings, TablesStartAtOneAndGrow) {
  TextTable table;
  EXPECT_EQ(tableEntry(table, 1), "");
  setTableEntry(table, 3, "three");
  EXPECT_EQ(tableEntry(table, 0), "");
  EXPECT_EQ(tableEntry(table, -1), "");
  // Entry 2 was skipped by the write to 3 and reads as empty.
  EXPECT_EQ(tableEntry(table, 2), "");
  EXPECT_EQ(tableEntry(table, 3), "three");
  EXPECT_EQ(tableEntry(table, 4), "");
  setTableEntry(table, 1, "one");
  setTableEntry(table, 3, "again");
  EXPECT_EQ(tableEntry(table, 1), "one");
  EXPECT_EQ(tableEntry(table, 3), "again");
  // A write to 0 is dropped: the size stays 3, the highest entry set.
  setTableEntry(table, 0, "never");
  EXPECT_EQ(table.entries.size(), 3u);
}

}  // namespace

}  // namespace lumov
