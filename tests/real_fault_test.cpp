// Whole runs on real trees that fail without any injected fault: names that are
// the wrong kind of file, a missing log directory, an unmapped drive, a log on
// /dev/full, a file-size limit, a ProDoor directory that cannot be entered, and
// where the machine allows, a small full file system and a read-only one. Each
// ends with its failure reported by number and on standard error, the old
// listing as it was, nothing made beside it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>;

const std::string oldListing = "old listing\r\n";
const std::string message75 = "Path/File access Error !...........[Dos Error= 75]";
const std::string message76 = "Path NOT Found !...........[Dos Error= 76]";
const std::string message61 = "Disk is FULL !...........[Dos Error= 61]";

// Text with "@" standing for the host directory of drive C.
std::string onDrive(const TempDir& area, std::string text) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
    text.replace(at, 1, area.at(driveFolder));
  }
  return text;
}

void writeArea(const TempDir& area) {
  writeStandardArea(area);
  area.write(areaFile("PD/DIR1"), oldListing);
}

std::string manyEntries(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "BIGFILE.ZIP    12 01-14-90 One entry of a file area large enough to fill a disk\r\n";
  }
  return text;
}

// The drive's files but the error log.
Tree driveWithoutLog(const TempDir& area) {
  Tree tree = treeContents(area.at(driveFolder));
  tree.erase("GT/Lumov.Err");
  return tree;
}

struct RealFault {
  const char* name;
  void (*arrange)(const TempDir& area);
  int exitStatus;
  std::string failure;  // the report's message, on standard error after "lumov: "
  std::string after;    // after it there: the file ("@" for drive C's folder), later reports
  bool logged;          // the failure's message ends the error log
  Tree changed;         // files of the drive that differ afterwards (the log aside)
};

TEST(RealFault, EachIsReportedAndLosesNoListing) {
  const RealFault faults[] = {
      {"a files.bbs that is a directory",
       [](const TempDir& area) {
         fs::remove(area.at(areaFile("files/one/files.bbs")));
         area.makeDirectory(areaFile("files/one/files.bbs"));
       },
       75,
       message75,
       " (C:\\FILES\\ONE\\files.bbs = @/files/one/files.bbs)",
       true,
       {}},
      {"a ProDoor directory that is a file",
       [](const TempDir& area) {
         fs::remove_all(area.at(areaFile("PD")));
         area.write(areaFile("PD"), "not a directory\r\n");
       },
       76,
       message76,
       " (C:\\PD\\dir1 = @/PD/dir1)",
       true,
       {}},
      {"a listing that is a directory",
       [](const TempDir& area) {
         fs::remove(area.at(areaFile("PD/DIR1")));
         area.makeDirectory(areaFile("PD/dir1"));
       },
       75,
       message75,
       " (C:\\PD\\dir1 = @/PD/dir1)",
       true,
       {}},
      // Directory 2's missing description cannot be logged, and neither can
      // the report of that: the run stops with the nested report.
      {"a missing error-log directory",
       [](const TempDir& area) {
         area.write(areaFile("GT/lv.cnf"), std::string(standardSettings) + "EP=C:\\NOLOG\r\n");
       },
       76,
       message76,
       " (C:\\NOLOG\\Lumov.Err = @/NOLOG/Lumov.Err)\n"
       "lumov: Lumov stopped: run-time error 76 in openForAppend C:\\NOLOG\\Lumov.Err",
       false,
       {{"GT/lv.cnf", std::string(standardSettings) + "EP=C:\\NOLOG\r\n"},
        {"PD/DIR1", standardDir1}}},
      {"an unmapped drive",
       [](const TempDir& area) { area.write(areaFile("GT/lv.cnf"), "ND=2\r\nPD=D:\\PD\r\n"); },
       76,
       message76,
       " (D:\\PD\\dir1)",
       true,
       {{"GT/lv.cnf", "ND=2\r\nPD=D:\\PD\r\n"}}},
      {"a listing too large for the file-size limit",
       [](const TempDir& area) { area.write(areaFile("files/one/files.bbs"), manyEntries(300)); },
       61,
       message61,
       " (C:\\PD\\dir1 = @/PD/DIR1)",
       true,
       {{"files/one/files.bbs", manyEntries(300)}}},
  };
  for (const RealFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    TempDir area;
    writeArea(area);
    fault.arrange(area);
    const Tree before = driveWithoutLog(area);
    LumovInvocation invocation;
    if (fault.exitStatus == 61) invocation.fileSizeLimit = 8192;

    LumovRun run = runLumov(area, invocation);

    EXPECT_EQ(run.exitStatus, fault.exitStatus);
    EXPECT_EQ(run.errors, "lumov: " + fault.failure + onDrive(area, fault.after) + "\n");
    Tree expected = before;
    for (const auto& [path, content] : fault.changed) expected[path] = content;
    EXPECT_EQ(driveWithoutLog(area), expected);
    const std::string log = area.read(areaFile("GT/Lumov.Err"));
    if (fault.logged) {
      EXPECT_TRUE(log.size() >= fault.failure.size() + 2 &&
                  log.compare(log.size() - fault.failure.size() - 2, std::string::npos,
                              fault.failure + "\r\n") == 0)
          << log;
    } else {
      EXPECT_FALSE(area.exists(areaFile("GT/Lumov.Err")));
    }
  }
}

// The log is a link to /dev/full: the missing-description line cannot be
// written, nor can the report of that; the link stays, directory 1 is done.
TEST(RealFault, ErrorLogOnDevFull) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "this host has no /dev/full";
  TempDir area;
  writeArea(area);
  fs::create_symlink("/dev/full", area.at(areaFile("GT/Lumov.Err")));

  LumovRun run = runLumov(area, LumovInvocation{});

  EXPECT_EQ(run.exitStatus, 61);
  EXPECT_EQ(
      run.errors,
      onDrive(area,
              "lumov: " + message61 +
                  " (C:\\GT\\Lumov.Err = @/GT/Lumov.Err)\n"
                  "lumov: Lumov stopped: run-time error 61 in closeFile C:\\GT\\Lumov.Err\n"));
  const std::string link = area.at(areaFile("GT/Lumov.Err"));
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "/dev/full");
  fs::remove(link);  // so that reading the tree does not read /dev/full
  EXPECT_EQ(treeContents(area.at(areaFile("PD"))), (Tree{{"DIR1", standardDir1}}));
}

// Without search permission on the ProDoor directory nothing in it can be
// looked up, so whether dir1 exists in some spelling is unknown: 75, and no
// listing is made.
TEST(RealFault, ProDoorDirectoryThatCannotBeEntered) {
  TempDir area;
  writeArea(area);
  openToEveryone(area);
  const std::string proDoor = area.at(areaFile("PD"));
  ASSERT_EQ(chmod(proDoor.c_str(), 0666), 0);
  LumovInvocation invocation;
  if (geteuid() == 0) invocation.user = nobody;

  LumovRun run = runLumov(area, invocation);
  chmod(proDoor.c_str(), 0777);

  EXPECT_EQ(run.exitStatus, 75);
  EXPECT_EQ(run.errors, "lumov: " + message75 + onDrive(area, " (C:\\PD\\dir1 = @/PD/dir1)\n"));
  EXPECT_EQ(treeContents(proDoor), (Tree{{"DIR1", oldListing}}));
  EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), message75 + "\r\n");
}

// Runs lumov with the ProDoor directory on a small tmpfs of its own, in a mount
// namespace of its own; what the tmpfs holds afterwards is copied to
// "pd-after". exitStatus 99: the machine does not allow the mount.
LumovRun runOnSmallFileSystem(const TempDir& area, bool readOnly) {
  const char* const script =
      "mount -t tmpfs -o size=64k lumov-test \"$PD\" 2>/dev/null || exit 99\n"
      "printf 'old listing\\r\\n' > \"$PD/DIR1\"\n"
      "if [ \"$READ_ONLY\" = 1 ]; then mount -o remount,ro \"$PD\" 2>/dev/null || exit 99; fi\n"
      "\"$LUMOV\"\n"
      "status=$?\n"
      "mkdir -p \"$AFTER\" && cp -a \"$PD/.\" \"$AFTER/\"\n"
      "exit $status\n";
  LumovInvocation invocation;
  invocation.environment["READ_ONLY"] = readOnly ? "1" : "0";
  return runInMountNamespace(area, invocation, script);
}

void skipWithoutUnshare() {
  if (!fs::exists("/usr/bin/unshare") && !fs::exists("/bin/unshare")) {
    GTEST_SKIP() << "no unshare on this machine";
  }
}

TEST(RealFault, SmallFileSystemThatFills) {
  skipWithoutUnshare();
  TempDir area;
  writeArea(area);
  area.write(areaFile("files/one/files.bbs"), manyEntries(1500));  // a listing of about 120 KB

  LumovRun run = runOnSmallFileSystem(area, false);
  if (run.exitStatus == 99) GTEST_SKIP() << "this machine does not allow mounting a tmpfs";

  EXPECT_EQ(run.exitStatus, 61);
  EXPECT_EQ(run.errors, "lumov: " + message61 + onDrive(area, " (C:\\PD\\dir1 = @/PD/DIR1)\n"));
  EXPECT_EQ(treeContents(area.at("pd-after")), (Tree{{"DIR1", oldListing}}));
  EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), message61 + "\r\n");
}

// A read-only file system is 70, which has no message of its own: the general
// message, the final report, nothing logged.
TEST(RealFault, ReadOnlyFileSystem) {
  skipWithoutUnshare();
  TempDir area;
  writeArea(area);

  LumovRun run = runOnSmallFileSystem(area, true);
  if (run.exitStatus == 99) GTEST_SKIP() << "this machine does not allow mounting a tmpfs";

  EXPECT_EQ(run.exitStatus, 70);
  EXPECT_EQ(run.errors, "lumov: Unknown Error !...........[Dos Error= 70]" +
                            onDrive(area, " (C:\\PD\\dir1 = @/PD/DIR1)\n"));
  EXPECT_EQ(treeContents(area.at("pd-after")), (Tree{{"DIR1", oldListing}}));
  EXPECT_FALSE(area.exists(areaFile("GT/Lumov.Err")));
}

}  // namespace

}  // namespace lumov
