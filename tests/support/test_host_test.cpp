/*
 * Checks that the test host hands out keys one by one, records a beep, matches environment names
 * by exact case and is emptied by the next useTestHost.
 */
#include "support/test_host.h"

#include <gtest/gtest.h>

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
  // This also empties host, which refers to the same object.
  EXPECT_EQ(useTestHost().keys, "");  // every test starts afresh
}

}  // namespace

}  // namespace lumov
