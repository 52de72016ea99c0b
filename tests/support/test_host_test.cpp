#include "support/test_host.h"

#include <gtest/gtest.h>

#include "foundation/files.h"
#include "foundation/run_time_error.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

TEST(TestHostTest, KeysEventsAndEnvironment) {
  TestHost& host = useTestHost();
  host.keys = "ab";
  host.environment["GTPATH"] = "C:\\GT";
  EXPECT_EQ(host.readKeystroke(false), "a");
  EXPECT_EQ(host.readKeystroke(true), "b");
  EXPECT_EQ(host.readKeystroke(true), "");  // exhausted: no wait
  host.soundBell();
  EXPECT_EQ(host.events, std::vector<std::string>{"beep"});
  EXPECT_EQ(host.environmentValue("GTPATH"), "C:\\GT");
  EXPECT_EQ(host.environmentValue("gtpath"), "");
  EXPECT_EQ(useTestHost().keys, "");  // every test starts afresh
}

TEST(TestHostTest, AWriteBeyondTheBudgetFailsAndWritesNothing) {
  TempDir dir;
  TestHost& host = useTestHost();
  host.environment["LUMOV_DRIVE_C"] = dir.path();
  host.writeBudget = 5;
  host.writeFailure = 57;
  HostOpened opened = host.openFile("C:\\out.txt", HostAccess::write);
  host.writeFile(opened.descriptor, "abc", 3);
  try {
    host.writeFile(opened.descriptor, "def", 3);
    FAIL();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 57);
  }
  host.writeFile(opened.descriptor, "de", 2);
  host.closeFile(opened.descriptor);
  EXPECT_EQ(dir.read("out.txt"), "abcde");
  EXPECT_EQ(host.writeBudget, 0);
}

}  // namespace

}  // namespace lumov
