#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/errors.h"
#include "foundation/console.h"
#include "foundation/run_time_error.h"
#include "foundation/text.h"
#include "support/report_fixture.h"
#include "support/screen_reader.h"

namespace lumov {

namespace {

using HandlerTest = ReportFixture;

std::string padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

RunTimeError fileFailure(int number, const std::string& operation, const std::string& name,
                         const std::string& hostPath) {
  RunTimeError failure(number, operation + " " + name);
  failure.name = name;
  failure.hostPath = hostPath;
  return failure;
}

// The screen and the log show the message; standard error adds the file.
TEST_F(HandlerTest, OwnRowIsReportedWithoutBell) {
  const std::string message = "File NOT Found !...........[Dos Error= 53]";
  RunOutcome outcome = handleRunTimeError(
      run, fileFailure(53, "openForInput", "C:\\GT\\lv.cnf", "/srv/bbs/c/gt/lv.cnf"));
  EXPECT_EQ(outcome.exitStatus, 53);
  EXPECT_EQ(outcome.failureLines,
            std::vector<std::string>{message + " (C:\\GT\\lv.cnf = /srv/bbs/c/gt/lv.cnf)"});
  EXPECT_EQ(host.events, (std::vector<std::string>{"clear", "clear"}));
  EXPECT_EQ(cellsText(host.screens.back(), 12, 1, 80), padded("     " + message));
  EXPECT_EQ(drive.read("GT/Lumov.Err"), message + "\r\n");
}

// The name as the program formed it, mapped as on the screen; the host path
// only where it differs, as UTF-8 where it is UTF-8, never a control byte raw.
TEST_F(HandlerTest, StandardErrorNamesTheFileAndItsHostPath) {
  const std::string message = "Path/File access Error !...........[Dos Error= 75]";
  const struct {
    std::string name, hostPath, named;
  } cases[] = {
      {"C:\\PD\\dir1", "/srv/bbs/c/PD/dir1", " (C:\\PD\\dir1 = /srv/bbs/c/PD/dir1)"},
      {"/srv/files/files.bbs", "/srv/files/files.bbs", " (/srv/files/files.bbs)"},
      {"D:\\GT\\lv.cnf", "", " (D:\\GT\\lv.cnf)"},  // a drive without a directory
      {"C:\\FILES\\M\x9aSIK\\files.bbs", "/c/FILES/M\xc3\x9cSIK/files.bbs",
       " (C:\\FILES\\MÜSIK\\files.bbs = /c/FILES/MÜSIK/files.bbs)"},
      {"C:\\FILES\\M\x9aSIK", "/c/FILES/M\x9aSIK", " (C:\\FILES\\MÜSIK = /c/FILES/MÜSIK)"},
      {"C:\\A\x1b[2J", "/c/A\x1b[2J", " (C:\\A←[2J = /c/A←[2J)"},
      {"C:\\B", "/c/\xc2\x9b\x32J\x7f", " (C:\\B = /c/┬¢2J⌂)"},  // C1 and DEL controls
      {"C:\\C", "/c/\xed\xa0\x80", " (C:\\C = /c/φá\xc3\x87)"},  // a surrogate is no UTF-8
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.named);
    run.reportLines.clear();
    RunOutcome outcome =
        handleRunTimeError(run, fileFailure(75, "openForInput", test.name, test.hostPath));
    EXPECT_EQ(outcome.failureLines, std::vector<std::string>{message + test.named});
  }
}

// No row of its own: banner and message, then the fatal report; nothing
// logged, no log line, no closing line, no clearing, no help.
TEST_F(HandlerTest, GeneralMessageEndsWithFatalReport) {
  run.helpMode = "YES";
  host.keys = "abc";
  RunOutcome outcome = handleRunTimeError(run, RunTimeError(5, "setColour"));
  EXPECT_EQ(outcome.exitStatus, 5);
  // One report: the fatal report ends it, and gives no line of its own.
  EXPECT_EQ(outcome.failureLines,
            std::vector<std::string>{"Unknown Error !...........[Dos Error= 5]"});
  EXPECT_EQ(host.events, (std::vector<std::string>{"clear"}));
  EXPECT_EQ(host.keys, "abc");
  EXPECT_FALSE(drive.exists("GT/Lumov.Err"));
  const Screen& s = screen();
  EXPECT_EQ(cellsText(s, 4, 23, 7), "ERROR !");
  EXPECT_EQ(rowText(s, 12), padded("     Unknown Error !...........[Dos Error= 5]"));
  EXPECT_EQ(rowText(s, 13), padded("Lumov stopped: run-time error 5 in setColour"));
  for (int row = 14; row <= 24; ++row) EXPECT_EQ(rowText(s, row), std::string(80, ' '));
  EXPECT_EQ(rowText(s, 7), std::string(80, ' '));
}

// A failure inside the handler's own report ends the run at once.
TEST_F(HandlerTest, NestedFailureEndsAtOnce) {
  const struct {
    const char* name;
    std::string errorLogDir;
    float colourWR, colourWF;
    std::string helpMode;
    int number;
    std::string keysLeft;  // of "abc"
    bool logged;
    int shownRow;  // what the failure left on the screen above the report
    std::string shown;
    std::string stopped;        // the fatal report, also the last standard-error line
    std::string hostPath = "";  // added to that line, below the drive
  } cases[] = {
      {"log directory missing", "C:\\NOPE", 1, 5, "", 76, "abc", false, 12,
       "     File NOT Found !...........[Dos Error= 53]",
       "Lumov stopped: run-time error 76 in openForAppend C:\\NOPE\\Lumov.Err", "/NOPE/Lumov.Err"},
      {"banner colour", "C:\\GT", 40, 5, "", 5, "abc", false, 10, "before the failure",
       "Lumov stopped: run-time error 5 in setColour"},
      {"help page colour", "C:\\GT", 1, 40, "YES", 5, "c", true, 8,
       charText(218) + repeatChar(32, 196) + "[ Syntax Guide ]",
       "Lumov stopped: run-time error 5 in setColour"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TestHost& fresh = useTestHost();
    fresh.environment["LUMOV_DRIVE_C"] = drive.path();
    fresh.keys = "abc";
    std::remove(drive.at("GT/Lumov.Err").c_str());
    locate(10, 1);
    printText("before the failure");
    run.errorLogDir = test.errorLogDir;
    run.colourWR = test.colourWR;
    run.colourWF = test.colourWF;
    run.helpMode = test.helpMode;
    run.reportLines.clear();

    RunOutcome outcome = handleRunTimeError(run, RunTimeError(53, "openForInput"));
    EXPECT_EQ(outcome.exitStatus, test.number);
    // First the report that was begun, then the failure that ended it.
    const std::string named =
        test.hostPath.empty() ? "" : " = " + hostWritten(drive.path() + test.hostPath);
    EXPECT_EQ(outcome.failureLines,
              (std::vector<std::string>{"File NOT Found !...........[Dos Error= 53]",
                                        test.stopped + named}));
    const Screen& s = screen();
    EXPECT_EQ(cellsText(s, 13, 1, test.stopped.size()), test.stopped);
    EXPECT_EQ(cellsText(s, test.shownRow, 1, test.shown.size()), test.shown);
    EXPECT_EQ(fresh.keys, test.keysLeft);
    EXPECT_EQ(drive.exists("GT/Lumov.Err"), test.logged);
  }
}

// However long the failure's description, rows above 13 never scroll away.
TEST_F(HandlerTest, FatalReportKeepsTheScreenAbove) {
  RunOutcome outcome = handleRunTimeError(run, RunTimeError(70, std::string(3000, 'x')));
  EXPECT_EQ(outcome.exitStatus, 70);
  const Screen& s = screen();
  EXPECT_EQ(cellsText(s, 1, 20, 1), charText(213));
  EXPECT_EQ(cellsText(s, 12, 6, 41), "Unknown Error !...........[Dos Error= 70]");
  EXPECT_EQ(cellsText(s, 13, 1, 34), "Lumov stopped: run-time error 70 i");
  EXPECT_EQ(rowText(s, 23), std::string(80, 'x'));
  EXPECT_EQ(rowText(s, 24), std::string(80, ' '));
}

}  // namespace

}  // namespace lumov
