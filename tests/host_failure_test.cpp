// Whole runs on real trees whose host fails them: a directory that cannot be
// listed, a disk that fills in the middle of a log line. A failure is reported
// as what the host said, the old listing survives, nothing is made beside it,
// and the log holds whole lines only.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/temp_dir.h"

namespace lumov {

namespace fs = std::filesystem;

namespace {

// A run as a user whose permissions count: root reads any directory.
LumovInvocation asOrdinaryUser() {
  LumovInvocation invocation;
  if (geteuid() == 0) invocation.user = nobody;
  return invocation;
}

// A ProDoor directory that cannot be listed hides whether dir1 exists in
// another letter case: the run fails with 75 rather than write a dir1 beside
// a DIR1 it could not see.
TEST(HostFailure, ProDoorDirectoryThatCannotBeListed) {
  TempDir area;
  writeStandardArea(area);
  area.write(areaFile("PD/DIR1"), "old listing\r\n");
  openToEveryone(area);
  const std::string proDoor = area.at(areaFile("PD"));
  ASSERT_EQ(chmod(proDoor.c_str(), 0333), 0);  // search and write, no read

  LumovRun run = runLumov(area, asOrdinaryUser());
  chmod(proDoor.c_str(), 0777);

  const std::string message = "Path/File access Error !...........[Dos Error= 75]";
  EXPECT_EQ(run.exitStatus, 75);
  EXPECT_EQ(run.errors, "lumov: " + message + " (C:\\PD\\dir1 = " + proDoor + "/dir1)\n");
  EXPECT_EQ(treeContents(proDoor),
            (std::map<std::string, std::string>{{"DIR1", "old listing\r\n"}}));
  EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), message + "\r\n");
}

// The same for the error log with KF=NO: an old LUMOV.ERR that cannot be seen
// is never left behind while a new Lumov.Err is made beside it.
TEST(HostFailure, LogDirectoryThatCannotBeListed) {
  TempDir area;
  writeStandardArea(area);
  area.write(areaFile("GT/lv.cnf"), std::string(standardSettings) + "EP=C:\\LOG\r\nKF=NO\r\n");
  area.write(areaFile("LOG/LUMOV.ERR"), "an earlier run\r\n");
  openToEveryone(area);
  const std::string log = area.at(areaFile("LOG"));
  ASSERT_EQ(chmod(log.c_str(), 0333), 0);

  LumovRun run = runLumov(area, asOrdinaryUser());
  chmod(log.c_str(), 0777);

  EXPECT_EQ(run.exitStatus, 75);
  // The cause first: the log cannot be looked into, nor then written.
  EXPECT_EQ(
      run.errors,
      "lumov: Path/File access Error !...........[Dos Error= 75] (C:\\LOG\\Lumov.Err = " + log +
          "/Lumov.Err)\n"
          "lumov: Lumov stopped: run-time error 75 in openForAppend "
          "C:\\LOG\\Lumov.Err\n");
  EXPECT_EQ(treeContents(log),
            (std::map<std::string, std::string>{{"LUMOV.ERR", "an earlier run\r\n"}}));
  EXPECT_FALSE(fs::exists(area.at(areaFile("PD/dir1"))));
}

// The disk fills in the middle of the missing-description line of directory 2:
// the line is cut back, the report of the full disk fails the same way, and the
// log is left exactly as it was, whole lines only.
TEST(HostFailure, DiskFullInTheMiddleOfALogLine) {
  TempDir area;
  writeStandardArea(area);
  std::string earlier;
  while (earlier.size() < 2000) earlier += "NO Description Found For:  C:\\OLD\\file.zip\r\n";
  area.write(areaFile("GT/Lumov.Err"), earlier);
  LumovInvocation invocation;
  invocation.fileSizeLimit = earlier.size() + 20;

  LumovRun run = runLumov(area, invocation);

  EXPECT_EQ(run.exitStatus, 61);
  EXPECT_EQ(run.errors,
            "lumov: Disk is FULL !...........[Dos Error= 61] (C:\\GT\\Lumov.Err = " +
                area.at(areaFile("GT/Lumov.Err")) +
                ")\n"
                "lumov: Lumov stopped: run-time error 61 in closeFile C:\\GT\\Lumov.Err\n");
  EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), earlier);
  // Directory 1 was complete before the failure; directory 2's was never put
  // in place.
  EXPECT_EQ(treeContents(area.at(areaFile("PD"))),
            (std::map<std::string, std::string>{{"dir1", standardDir1}}));
}

}  // namespace

}  // namespace lumov
