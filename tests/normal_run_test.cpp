// Whole runs that end in good order: the completion screen, the help pages.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "screens/notices.h"
#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/repeated_text.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

const std::string rule = "  " + repeated("─", 74);
const std::string thanks = "                Thanks  For Using LUMOV  v4.4";

// The thanks block from a row on, as the screen log shows it.
std::map<int, std::string> thanksBlock(int firstRow) {
  return {{firstRow, rule},
          {firstRow + 1, thanks},
          {firstRow + 3, trimmed(std::string(thanksSupportLine))},
          {firstRow + 4, rule}};
}

std::string plainText(const std::map<int, std::string>& rows) {
  std::string text;
  int row = 1;
  for (const auto& [r, line] : rows) {
    for (; row < r; ++row) text += "\n";
    text += line + "\n";
    ++row;
  }
  return text;
}

TEST(NormalRun, ConvertsAndEndsWithTheTotal) {
  TempDir area;
  writeStandardArea(area);
  LumovRun run = runLumov(area, {});

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(area.read(areaFile("PD/dir1")), standardDir1);
  EXPECT_EQ(area.read(areaFile("PD/dir2")), standardDir2);
  EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), std::string(standardLogLine) + "\r\n");
  EXPECT_EQ(run.count("key"), 0);
  EXPECT_EQ(run.count("beep"), 0);

  std::map<int, std::string> final = thanksBlock(7);
  final[15] = std::string(21, ' ') + "Total K-Bytes Processed was :" + standardTotal;
  const ScreenFrame& exit = run.exitFrame();
  EXPECT_EQ(exit.nonBlankRows(), final);
  for (int row = 1; row <= 24; ++row) {
    SCOPED_TRACE(row);
    std::string colours(80, digitWF);
    if (row == 15) colours.replace(21, 34, 34, digitDU);
    EXPECT_EQ(exit.colours[row - 1], colours);
  }
  EXPECT_EQ(run.output, plainText(final));

  // Just before the completion screen cleared: its banner over the pass.
  const ScreenFrame& completed = run.beforeExit();
  EXPECT_EQ(completed.event, "clear");
  EXPECT_EQ(completed.text(7, 25, 33), "*****  Lumov   Completed !  *****");
  EXPECT_EQ(completed.colourRun(7, 25, 33), std::string(33, digitFG));
  EXPECT_EQ(completed.text(13, 30, 21), "Lumov [ NORMAL ] Mode");
  EXPECT_EQ(completed.text(17, 11, 34), "Total K-bytes on System = [  12  ]");
  EXPECT_EQ(completed.text(10, 8, 15), "Gt Path = C:\\GT");
  EXPECT_EQ(completed.text(11, 8, 15), "PD Path = C:\\PD");
  EXPECT_EQ(completed.text(3, 6, 8), "Version:");
}

// An area kept with the host's own tools: every file with line feeds alone,
// a directory named in UTF-8 that gtdir.bbs names in code page 437. It
// converts as the same area written on DOS does; the listing and the log keep
// their CR LF and code page 437.
TEST(NormalRun, AreaWrittenWithTheHostsTools) {
  TempDir area;
  writeStandardArea(area);
  area.write(areaFile("GT/lv.cnf"), "ND=2\nPD=C:\\PD\n");
  area.write(areaFile("GT/gt.cnf"), "FG=14\nHF=15\nWR=9\nWF=11\nDU=10\n");
  area.write(areaFile("GT/gtdir.bbs"), "1 C:\\FILES\\ONE Utilities\n2 C:\\FILES\\M\x9aSIK Music\n");
  area.write(areaFile("files/M\xc3\x9cSIK/files.bbs"), "NODESC.ARC   2.5 02-03-91*\n");
  area.write(areaFile("files/one/files.bbs"),
             " --- Utilities ---\nDEMO.ZIP      10 01-14-90 A demo program\n");
  LumovRun run = runLumov(area, {});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(area.read(areaFile("PD/dir1")), standardDir1);
  EXPECT_EQ(area.read(areaFile("PD/dir2")), standardDir2);
  EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")),
            "NO Description Found For:  C:\\FILES\\M\x9aSIK\\nodesc.arc\r\n");

  // Missing, the directory is named on standard error as the screen shows it.
  std::filesystem::remove_all(area.at(areaFile("files/M\xc3\x9cSIK")));
  run = runLumov(area, {});
  EXPECT_EQ(run.exitStatus, 76);
  EXPECT_EQ(run.errors,
            "lumov: Path NOT Found !...........[Dos Error= 76] (C:\\FILES\\MÜSIK\\files.bbs = " +
                area.at(areaFile("files")) + "/MÜSIK/files.bbs)\n");
}

// ND picks the directories of gtdir.bbs; /Q names them; more than the table
// holds stops with 252 before anything is written.
TEST(NormalRun, DirectoryCounts) {
  const struct {
    const char* name;
    std::string settings;
    std::string arguments;
    bool thirdDirectory;  // gtdir.bbs lists a third directory
    int exitStatus;
    std::string failure;
    std::string listings;  // the dirN files written, in order of name
  } cases[] = {
      {"ND below the table", "ND=2\r\nPD=C:\\PD\r\n", "", true, 0, "", "dir1 dir2"},
      {"ND above the table", "ND=3\r\nPD=C:\\PD\r\n", "", false, 252,
       "Dir's Passed = 3 and GTdir.bbs has  2...[Error = 252]", ""},
      {"quick mode", "ND=3\r\nPD=C:\\PD\r\n", "/Q2", true, 0, "", "dir2"},
      {"quick mode, typed as 02", "ND=3\r\nPD=C:\\PD\r\n", "/q02", true, 0, "", "dir02"},
      {"more /Q entries than directories", "ND=2\r\nPD=C:\\PD\r\n", "/Q1/2/1", false, 252,
       "Dir's Passed = 3 and GTdir.bbs has  2...[Error = 252]", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir area;
    writeStandardArea(area);
    area.write(areaFile("GT/lv.cnf"), test.settings);
    if (test.thirdDirectory) {
      area.write(areaFile("GT/gtdir.bbs"),
                 "1 C:\\FILES\\ONE\r\n2 C:\\FILES\\TWO\r\n3 C:\\FILES\\ONE Again\r\n");
    }
    LumovInvocation invocation;
    if (!test.arguments.empty()) invocation.arguments = {test.arguments};
    LumovRun run = runLumov(area, invocation);
    EXPECT_EQ(run.exitStatus, test.exitStatus);
    EXPECT_EQ(run.errors, test.failure.empty() ? "" : "lumov: " + test.failure + "\n");
    std::string listings;
    for (const auto& [name, content] : treeContents(area.at(areaFile("PD"))))
      listings += (listings.empty() ? "" : " ") + name;
    EXPECT_EQ(listings, test.listings);
    if (!test.failure.empty()) {
      EXPECT_EQ(run.beforeExit().text(12, 6, test.failure.size()), test.failure);
    }
  }
}

// /H: the title screen, page 1 over it, page 2, and the closing screen after
// exactly two keys; nothing converted, the error log left alone (even KF=NO).
TEST(NormalRun, HelpSwitch) {
  const struct {
    std::string argument;
    std::string input;
  } cases[] = {{"/H", "ab"}, {"/help", "xyz"}, {"/H", ""}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.argument + " " + test.input);
    TempDir area;
    writeStandardArea(area);
    area.write(areaFile("GT/lv.cnf"), "ND=2\r\nPD=C:\\PD\r\nKF=NO\r\n");
    area.write(areaFile("GT/Lumov.Err"), "earlier run\r\n");
    LumovInvocation invocation;
    invocation.arguments = {test.argument};
    invocation.input = test.input;
    LumovRun run = runLumov(area, invocation);

    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.count("key"), 2);
    EXPECT_EQ(run.count("beep"), 0);
    EXPECT_EQ(treeContents(area.at(areaFile("PD"))).size(), 0u);
    EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), "earlier run\r\n");

    const std::string prompt = "<<<<<  Press any key to continue  >>>>>";
    const ScreenFrame& page1 = run.frame("key", 0);
    EXPECT_EQ(page1.text(3, 6, 8), "Version:");
    EXPECT_EQ(page1.text(8, 1, 34), "┌" + repeated("─", 32) + "[");
    EXPECT_EQ(page1.text(9, 1, 21), "│Syntax: Lumov /Q  /H");
    EXPECT_EQ(page1.text(23, 21, 39), prompt);
    EXPECT_EQ(page1.colourRun(23, 21, 39), std::string(39, digitHF));
    EXPECT_EQ(page1.text(15, 74, 1), "│");  // the title screen around the page

    const ScreenFrame& page2 = run.frame("key", 1);
    EXPECT_EQ(page2.trimmedRow(2),
              "       The following is an example of the format of the lv.cnf file");
    EXPECT_EQ(page2.text(23, 21, 39), prompt);

    EXPECT_EQ(run.exitFrame().nonBlankRows(), thanksBlock(4));
    // Without a terminal each page that waits is written too, then a form-feed line.
    EXPECT_EQ(run.output, plainText(page1.nonBlankRows()) + "\f\n" +
                              plainText(page2.nonBlankRows()) + "\f\n" + plainText(thanksBlock(4)));
  }
}

// KF=NO removes the log of earlier runs once the configuration is accepted,
// and only while the log is written.
TEST(NormalRun, KeepErrorLog) {
  const struct {
    const char* name;
    std::string settings;
    int exitStatus;
    std::string log;
  } cases[] = {
      {"KF=NO", "ND=2\r\nPD=C:\\PD\r\nKF=NO\r\n", 0, std::string(standardLogLine) + "\r\n"},
      {"KF=no", "KF=no\r\nND=2\r\nPD=C:\\PD\r\n", 0, std::string(standardLogLine) + "\r\n"},
      {"KF=NO, MF=YES", "ND=2\r\nPD=C:\\PD\r\nKF=NO\r\nMF=YES\r\n", 0,
       std::string(standardLogLine) + "\r\n"},
      {"KF=NO, MF=NO", "ND=2\r\nPD=C:\\PD\r\nKF=NO\r\nMF=NO\r\n", 0, "earlier run\r\n"},
      {"KF=YES", "ND=2\r\nPD=C:\\PD\r\nKF=YES\r\n", 0,
       "earlier run\r\n" + std::string(standardLogLine) + "\r\n"},
      {"KF=NO, configuration failure", "KF=NO\r\nND=0\r\nPD=C:\\PD\r\n", 254,
       "earlier run\r\nThe # of Directories is less than ONE ( ?!? )...[Error = 254]\r\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir area;
    writeStandardArea(area);
    area.write(areaFile("GT/lv.cnf"), test.settings);
    area.write(areaFile("GT/Lumov.Err"), "earlier run\r\n");
    LumovRun run = runLumov(area, {});
    EXPECT_EQ(run.exitStatus, test.exitStatus);
    EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), test.log);
  }
}

// With KF=NO the log begun anew has the old one's permission bits, whatever
// the run's file mode mask and the old log's spelling.
TEST(NormalRun, NewLogTakesTheOldBits) {
  namespace fs = std::filesystem;
  const struct {
    const char* oldLog;
    fs::perms bits;
  } cases[] = {
      {"GT/Lumov.Err", fs::perms::owner_read | fs::perms::owner_write},
      {"GT/Lumov.Err", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write | fs::perms::others_read |
                           fs::perms::others_write},
      {"GT/LUMOV.ERR", fs::perms::owner_read | fs::perms::owner_write},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.oldLog) + " " + std::to_string(static_cast<int>(test.bits)));
    TempDir area;
    writeStandardArea(area);
    area.write(areaFile("GT/lv.cnf"), "ND=2\r\nPD=C:\\PD\r\nKF=NO\r\n");
    area.write(areaFile(test.oldLog), "earlier run\r\n");
    fs::permissions(area.at(areaFile(test.oldLog)), test.bits);
    LumovRun run = runLumov(area, {});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_FALSE(fs::exists(area.at(areaFile("GT/LUMOV.ERR"))));
    EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), std::string(standardLogLine) + "\r\n");
    EXPECT_EQ(fs::status(area.at(areaFile("GT/Lumov.Err"))).permissions(), test.bits);
  }
}

// A run as root on the BBS user's area leaves the log begun anew that user's,
// with its bits, so that the user's next run can write it.
TEST(NormalRun, RunAsRootLeavesTheUsersLog) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  TempDir area;
  writeStandardArea(area);
  area.write(areaFile("GT/lv.cnf"), "ND=2\r\nPD=C:\\PD\r\nKF=NO\r\n");
  area.write(areaFile("GT/Lumov.Err"), "earlier run\r\n");
  area.write(areaFile("PD/dir1"), "old\r\n");
  area.write(areaFile("PD/dir2"), "old\r\n");
  openToEveryone(area);
  const std::string log = area.at(areaFile("GT/Lumov.Err"));
  ASSERT_EQ(chmod(log.c_str(), 0640), 0);
  ASSERT_EQ(lchown(area.path().c_str(), nobody, nobody), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(area.path())) {
    ASSERT_EQ(lchown(entry.path().c_str(), nobody, nobody), 0) << entry.path();
  }

  LumovRun asRoot = runLumov(area, {});
  EXPECT_EQ(asRoot.exitStatus, 0);
  struct stat info {};
  ASSERT_EQ(stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, nobody);
  EXPECT_EQ(info.st_gid, nobody);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  LumovInvocation asUser;
  asUser.user = nobody;
  LumovRun next = runLumov(area, asUser);
  EXPECT_EQ(next.exitStatus, 0) << next.errors;
  EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), std::string(standardLogLine) + "\r\n");
}

}  // namespace

}  // namespace lumov
