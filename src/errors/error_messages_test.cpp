#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "foundation/console.h"
#include "foundation/disk.h"
#include "foundation/run_time_error.h"
#include "support/memory_disk.h"
#include "support/report_fixture.h"
#include "support/screen_reader.h"

namespace lumov {

namespace {

// A fixed clock for the log line.
struct ReportTest : ReportFixture {
  ReportTest() { host.clock = ClockReading{1990, 12, 21, 16, 45, 7, 0}; }

  std::string log() const { return drive.read("GT/Lumov.Err"); }
  bool logExists() const { return drive.exists("GT/Lumov.Err"); }
  // The screen just before the report cleared it.
  const Screen& lastCleared() const { return host.screens.back(); }
};

// Both tables: every code of the program and every run-time error number,
// with the message shown at row 12, logged and put on standard error.
TEST_F(ReportTest, EveryMessage) {
  // runTime picks the road: false stores code in run.errorCode for reportErrorCode, true turns it
  // into the number of a RunTimeError for handleRunTimeError.
  const struct {
    bool runTime;
    std::string code;  // the stored errorCode, or the run-time error number
    std::string message;
    int exitStatus;
    // False for the numbers that have no text of their own: the handler shows the general message
    // and never reaches presentError, which does the logging and the final clear.
    bool logged;
  } cases[] = {
      {false, " 240", "QUICK parameter is Greater than Total directories ...[Error = 240]", 240,
       true},
      {false, " 247", "GTPath Missing From Enviroment.....Please Correct !..... [Error = 247]", 247,
       true},
      {false, " 249", "Prodoor Path is missing -----> (  )..........[Error = 249]", 249, true},
      {false, " 250", "Unknown Parameter Passed ------>  (( /XYZ ))..........[Error = 250]", 250,
       true},
      {false, " 252", "Dir's Passed = 12.5 and GTdir.bbs has  10...[Error = 252]", 252, true},
      {false, " 253", "Parameter << Q >> is insufficient..........[Error = 253]", 253, true},
      {false, " 254", "The # of Directories is less than ONE ( ?!? )...[Error = 254]", 254, true},
      {false, " 251", "Unknown Error....Please Report It....Sorry!....[Error = 251]", 251, true},
      // Chosen by number, shown as stored.
      {false, "247", "GTPath Missing From Enviroment.....Please Correct !..... [Error =247]", 247,
       true},
      {true, "2", "Systax Error !...........[Dos Error= 2]", 2, true},
      {true, "7", "Out Of Memory !...........[Dos Error= 7]", 7, true},
      {true, "11", "Division by Zero !...........[Dos Error= 11]", 11, true},
      {true, "51", "Internal Error !...........[Dos Error= 51]", 51, true},
      {true, "52", "Bad File Name !...........[Dos Error= 52]", 52, true},
      {true, "53", "File NOT Found !...........[Dos Error= 53]", 53, true},
      {true, "54", "Bad File Mode !...........[Dos Error= 54]", 54, true},
      {true, "55", "File Already Open !...........[Dos Error= 55]", 55, true},
      {true, "57", "Device I/O Error !...........[Dos Error= 57]", 57, true},
      {true, "58", "File Already Exists !...........[Dos Error= 58]", 58, true},
      {true, "61", "Disk is FULL !...........[Dos Error= 61]", 61, true},
      {true, "64", "Bad File Name!...........[Dos Error= 64]", 64, true},
      {true, "71", "Disk Drive Not Ready!...........[Dos Error= 71]", 71, true},
      {true, "72", "Disk Media Error !...........[Dos Error= 72]", 72, true},
      {true, "74", "Rename across Disks !...........[Dos Error= 74]", 74, true},
      {true, "75", "Path/File access Error !...........[Dos Error= 75]", 75, true},
      {true, "76", "Path NOT Found !...........[Dos Error= 76]", 76, true},
      {true, "5", "Unknown Error !...........[Dos Error= 5]", 5, false},
      {true, "14", "Unknown Error !...........[Dos Error= 14]", 14, false},
      {true, "62", "Unknown Error !...........[Dos Error= 62]", 62, false},
      {true, "67", "Unknown Error !...........[Dos Error= 67]", 67, false},
      {true, "70", "Unknown Error !...........[Dos Error= 70]", 70, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.message);
    host.screens.clear();
    // Emptied rather than removed, so that a case that logs nothing reads back "" and one that
    // logs reads back its own line alone.
    drive.write("GT/Lumov.Err", "");
    // Only the messages for 250 and 253 quote this parameter; the other cases ignore it.
    run.offendingParameter = test.code == " 250" ? "/XYZ" : "Q";
    // numberToText puts a blank in the place of a plus sign, so 12.5 follows "Passed =" as "
    // 12.5", and 10 after "has " gives two blanks.
    run.lastDirectory = 12.5f;
    run.gtDirCount = 10;
    // Both roads add to this list and return a copy of it, so lines of earlier cases would
    // otherwise turn up in the outcome.
    run.reportLines.clear();
    RunOutcome outcome;
    if (test.runTime) {
      // No file name is set on this failure, so reportLine adds nothing in brackets and the line
      // is the bare message.
      outcome = handleRunTimeError(run, RunTimeError(std::stoi(test.code), "test"));
    } else {
      run.errorCode = test.code;
      outcome = reportErrorCode(run);
    }
    // The status comes from the number read out of the code, so " 247" and "247" both end with 247
    // although their messages differ by the blank.
    EXPECT_EQ(outcome.exitStatus, test.exitStatus);
    // Standard error has the message; after 250, a pointer to the usage too.
    const std::string usage = test.exitStatus == 250 ? " (lumov --help shows the usage)" : "";
    EXPECT_EQ(outcome.failureLines, std::vector<std::string>{test.message + usage});
    // A logged report ends by clearing; the general one leaves its screen.
    const Screen& shown = test.logged ? lastCleared() : screen();
    // The message starts at column 6: five blanks, the text, then blanks up to column 80. The 61
    // characters of the 254 message leave 14. A message must not exceed 75 characters, or the
    // unsigned subtraction would wrap round.
    EXPECT_EQ(cellsText(shown, 12, 1, 80),
              "     " + test.message + std::string(75 - test.message.size(), ' '));
    // The usage pointer of 250 belongs to standard error alone, so the log, like the screen, is
    // compared with the plain message.
    EXPECT_EQ(log(), test.logged ? test.message + "\r\n" : "");
  }
}

TEST_F(ReportTest, ClosingLineWithoutHelp) {
  run.errorCode = " 254";
  reportErrorCode(run);
  EXPECT_EQ(host.events, (std::vector<std::string>{"clear", "beep", "clear"}));
  const Screen& shown = lastCleared();
  EXPECT_EQ(rowColours(shown, 12).substr(5, 61), std::string(61, digitDU));
  EXPECT_EQ(cellsText(shown, 13, 1, 60),
            "     --> 12-21-1990  16:45:07  / Error Log = C:\\GT\\LUMOV.ERR");
  EXPECT_EQ(rowColours(shown, 13).substr(5, 55), std::string(55, digitHF));
  EXPECT_EQ(cellsText(shown, 7, 25, 33), "*****  Lumov   Completed !  *****");
  EXPECT_EQ(rowColours(shown, 7).substr(24, 33), std::string(33, digitFG));
  // The cleared screen is what remains, in colourFG.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(rowText(screen(), row), std::string(80, ' '));
    EXPECT_EQ(rowColours(screen(), row), std::string(80, digitFG));
  }
  EXPECT_EQ(screen().row, 1);
  EXPECT_EQ(screen().column, 1);
}

// On a disk in memory, where a drive-less name such as "\\Lumov.Err" is a file
// like any other: the root's error log is looked at without the host's root
// directory being touched.
TEST_F(ReportTest, LogSwitchAndLogName) {
  MemoryDisk memory;
  Disk& hostDisk = disk();
  setDisk(memory);
  const struct {
    std::string errorLogOff;
    std::string errorLogDir;
    bool withoutGtPath;
    std::string log;  // the log written, "" for none
    std::string logLineEnd;
  } cases[] = {
      {"FALSE", "c:\\gt", false, "c:\\gt\\Lumov.Err", "/ Error Log = C:\\GT\\LUMOV.ERR"},
      {"TRUE", "C:\\GT", false, "", "/ Error Log = C:\\GT\\LUMOV.ERR"},
      {"false", "C:\\GT", false, "", "/ Error Log = C:\\GT\\LUMOV.ERR"},
      {"MAYBE", "", false, "", "/ Error Log = \\LUMOV.ERR"},
      // GTPATH=\: the root is the GT Power directory, its Lumov.Err the log.
      {"FALSE", "", false, "\\Lumov.Err", "/ Error Log = \\LUMOV.ERR"},
      // No GT Power directory: no log, though it is named.
      {"FALSE", "", true, "", "/ Error Log = \\LUMOV.ERR"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.errorLogOff + " " + test.errorLogDir);
    memory.files = {{"c:\\gt\\lv.cnf", ""}, {"\\lv.cnf", ""}};
    run.errorLogOff = test.errorLogOff;
    run.errorLogDir = test.errorLogDir;
    run.withoutGtPath = test.withoutGtPath;
    presentError(run, "the message", false);
    std::map<std::string, std::string> written = memory.files;
    written.erase("c:\\gt\\lv.cnf");
    written.erase("\\lv.cnf");
    EXPECT_EQ(written, (test.log.empty()
                            ? std::map<std::string, std::string>{}
                            : std::map<std::string, std::string>{{test.log, "the message\r\n"}}));
    EXPECT_EQ(cellsText(lastCleared(), 13, 32, test.logLineEnd.size()), test.logLineEnd);
  }
  setDisk(hostDisk);
}

TEST_F(ReportTest, BellOnlyWhenAsked) {
  presentError(run, "m", false);
  EXPECT_EQ(host.events, (std::vector<std::string>{"clear", "clear"}));
}

// Help mode: the prompt, one key, then both help pages with a key each.
TEST_F(ReportTest, HelpModeWaitsAndShowsHelp) {
  const struct {
    std::string helpMode;
    std::string keysLeft;  // of "abcd"
  } cases[] = {{"YES", "d"}, {"yes", "abcd"}, {"YES ", "abcd"}, {"", "abcd"}};
  for (const auto& test : cases) {
    SCOPED_TRACE("'" + test.helpMode + "'");
    host.events.clear();
    host.screens.clear();
    host.keys = "abcd";
    run.helpMode = test.helpMode;
    presentError(run, "the message", true);
    EXPECT_EQ(host.keys, test.keysLeft);
    if (test.keysLeft != "d") continue;
    ASSERT_GE(host.events.size(), 4u);
    EXPECT_EQ(host.events[2], "key");
    const Screen& prompt = host.screens[1];
    EXPECT_EQ(cellsText(prompt, 23, 21, 39), "<<<<<  Press any key to continue  >>>>>");
    EXPECT_EQ(rowColours(prompt, 23).substr(20, 39), std::string(39, digitHF));
    EXPECT_EQ(cellsText(prompt, 12, 6, 11), "the message");
    EXPECT_EQ(rowText(prompt, 7), std::string(80, ' '));  // no closing line
    EXPECT_EQ(host.events[3], "clear");
    int keyWaits = 0;
    for (const std::string& event : host.events) keyWaits += event == "key";
    EXPECT_EQ(keyWaits, 3);
  }
}

// A failure of the log append leaves the report unfinished for the handler.
TEST_F(ReportTest, LogFailureEndsTheReport) {
  // The append to this directory fails after the message and the bell but before the log line, so
  // the report stops halfway.
  run.errorLogDir = "C:\\NOPE";
  // Stays 0 if nothing is thrown, which then fails the comparison with 76.
  int number = 0;
  try {
    presentError(run, "the message", true);
  } catch (const RunTimeError& failure) {
    number = failure.number;
  }
  EXPECT_EQ(number, 76);
  // Read from the current screen, since the closing clear was never reached and the message is
  // still there.
  EXPECT_EQ(cellsText(screen(), 12, 6, 11), "the message");
  EXPECT_EQ(rowText(screen(), 13), std::string(80, ' '));
  EXPECT_EQ(host.events, (std::vector<std::string>{"clear", "beep"}));
}

}  // namespace

}  // namespace lumov
