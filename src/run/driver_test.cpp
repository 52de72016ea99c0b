#include "run/driver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/disk.h"
#include "support/memory_disk.h"
#include "support/test_host.h"

namespace lumov {

namespace {

const std::string code254 = "The # of Directories is less than ONE ( ?!? )...[Error = 254]";

// Whole runs on a disk in memory, where a drive-less name such as "\Lumov.Err"
// is a file like any other: the root's error log can be looked at without the
// host's root directory being touched.
struct DriverTest : testing::Test {
  TestHost& host = useTestHost();
  MemoryDisk memory;

  DriverTest() { setDisk(memory); }

  // The run; its files afterwards, those given aside.
  std::map<std::string, std::string> run(const std::map<std::string, std::string>& files,
                                         const std::string& gtPath, RunOutcome& outcome) {
    memory.files = files;
    host.environment["GTPATH"] = gtPath;
    outcome = runProgram();
    std::map<std::string, std::string> written;
    for (const auto& [name, content] : memory.files) {
      if (!files.count(name) || files.at(name) != content) written[name] = content;
    }
    return written;
  }
};

// GTPATH=\ names the root as the GT Power directory, so the root's Lumov.Err
// is the log; only a missing or empty GTPATH means that there is none.
TEST_F(DriverTest, TheRootIsAGtPowerDirectoryLikeAnyOther) {
  const struct {
    const char* name;
    std::map<std::string, std::string> files;
    std::string gtPath;
    std::map<std::string, std::string> written;
    int exitStatus;
  } cases[] = {
      {"GTPATH=\\",
       {{"\\lv.cnf", "ND=0\r\nPD=C:\\PD\r\n"}, {"\\gt.cnf", ""}},
       "\\",
       {{"\\Lumov.Err", code254 + "\r\n"}},
       254},
      {"GTPATH=C:\\",
       {{"C:\\lv.cnf", "ND=0\r\n"}, {"C:\\gt.cnf", ""}},
       "C:\\",
       {{"C:\\Lumov.Err", code254 + "\r\n"}},
       254},
      {"GTPATH empty", {{"\\lv.cnf", "ND=0\r\n"}}, "", {}, 247},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    RunOutcome outcome;
    EXPECT_EQ(run(test.files, test.gtPath, outcome), test.written);
    EXPECT_EQ(outcome.exitStatus, test.exitStatus);
  }
}

}  // namespace

}  // namespace lumov
