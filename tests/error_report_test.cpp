// Whole runs that end in an error report: the program's codes and run-time errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/temp_dir.h"

namespace lumov {

namespace fs = std::filesystem;

namespace {

const std::string prompt = "<<<<<  Press any key to continue  >>>>>";

// Text with "@" standing for the host directory of drive C.
std::string onDrive(const TempDir& area, std::string text) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
    text.replace(at, 1, area.at(driveFolder));
  }
  return text;
}

// The report as the last frame before its final clearing shows it, with help
// mode off: message, log line naming logName, closing line; then the end.
// Standard error has the message and what follows it there (the file, the
// usage).
void expectClosedReport(const LumovRun& run, const std::string& message, int exitStatus,
                        const std::string& logName, bool bell, const std::string& after = "") {
  EXPECT_EQ(run.exitStatus, exitStatus);
  EXPECT_EQ(run.errors, "lumov: " + message + after + "\n");
  EXPECT_EQ(run.count("beep"), bell ? 1 : 0);
  EXPECT_EQ(run.count("key"), 0);
  const ScreenFrame& report = run.beforeExit();
  EXPECT_EQ(report.event, "clear");
  EXPECT_EQ(report.text(4, 23, 7), "ERROR !");
  EXPECT_EQ(report.text(12, 1, 5 + message.size()), "     " + message);
  const std::string logLine = report.trimmedRow(13);
  EXPECT_TRUE(
      std::regex_match(logLine, std::regex("     --> \\d\\d-\\d\\d-\\d{4}  \\d\\d:\\d\\d:\\d\\d"
                                           "  / Error Log = (.*)")))
      << logLine;
  EXPECT_EQ(logLine.substr(logLine.find("= ") + 2), logName);
  EXPECT_EQ(report.text(7, 25, 33), "*****  Lumov   Completed !  *****");
  EXPECT_TRUE(run.exitFrame().blank());
  EXPECT_EQ(run.output, "");
}

struct ReportCase {
  const char* name;
  std::string settings;  // lv.cnf; "" for none at all
  std::string argument;
  std::string directories;  // gtdir.bbs when not the standard one
  std::string message;
  int exitStatus;
  bool bell;
  char colour;             // digit of the message's colour
  std::string after = "";  // after the message on standard error; "@" is drive C's folder
  bool readOnlyListing = false;
};

const std::string usage = " (lumov --help shows the usage)";

TEST(ErrorReport, EachCodeAndFailure) {
  const ReportCase cases[] = {
      {"no PD line", "ND=2\r\n", "", "",
       "Prodoor Path is missing -----> (  )..........[Error = 249]", 249, true, digitDU},
      {"unknown switch", standardSettings, "/X", "",
       "Unknown Parameter Passed ------>  (( /X ))..........[Error = 250]", 250, true, digitDU,
       usage},
      {"switch /P", standardSettings, "/p", "",
       "Unknown Parameter Passed ------>  (( /P ))..........[Error = 250]", 250, true, digitDU,
       usage},
      {"short token", standardSettings, "Q", "",
       "Parameter << Q >> is insufficient..........[Error = 253]", 253, true, digitDU},
      {"quick number above ND", standardSettings, "/Q3", "",
       "QUICK parameter is Greater than Total directories ...[Error = 240]", 240, true, digitDU},
      {"ND of 0", "ND=0\r\nPD=C:\\PD\r\n", "", "",
       "The # of Directories is less than ONE ( ?!? )...[Error = 254]", 254, true, digitDU},
      {"ND above the table", "ND=12\r\nPD=C:\\PD\r\n", "", "",
       "Dir's Passed = 12 and GTdir.bbs has  2...[Error = 252]", 252, true, digitDU},
      // Before the colour file is read: black on black.
      {"lv.cnf missing", "", "", "", "File NOT Found !...........[Dos Error= 53]", 53, false, '0',
       " (C:\\GT\\lv.cnf = @/GT/lv.cnf)"},
      {"download directory missing", "ND=1\r\nPD=C:\\PD\r\n", "", "1 C:\\FILES\\NOPE\r\n",
       "Path NOT Found !...........[Dos Error= 76]", 76, false, digitDU,
       " (C:\\FILES\\NOPE\\files.bbs = @/files/NOPE/files.bbs)"},
      {"files.bbs missing", "ND=1\r\nPD=C:\\PD\r\n", "", "1 C:\\GT\r\n",
       "File NOT Found !...........[Dos Error= 53]", 53, false, digitDU,
       " (C:\\GT\\files.bbs = @/GT/files.bbs)"},
      {"gtdir.bbs missing", standardSettings, "", "-", "File NOT Found !...........[Dos Error= 53]",
       53, false, digitDU, " (C:\\GT\\gtdir.bbs = @/GT/gtdir.bbs)"},
      {"ProDoor directory missing", "ND=1\r\nPD=C:\\NOPD\r\n", "", "",
       "Path NOT Found !...........[Dos Error= 76]", 76, false, digitDU,
       " (C:\\NOPD\\dir1 = @/NOPD/dir1)"},
      // The listing as the host spells it.
      {"listing read-only", standardSettings, "", "",
       "Path/File access Error !...........[Dos Error= 75]", 75, false, digitDU,
       " (C:\\PD\\dir1 = @/PD/DIR1)", true},
      // Refused before the host is asked: no host path.
      {"listing name leaves the folder", standardSettings, "/Q1\\X", "",
       "Bad File Name!...........[Dos Error= 64]", 64, false, digitDU, " (C:\\PD\\dir1\\X)"},
  };
  for (const ReportCase& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir area;
    writeStandardArea(area);
    area.write(areaFile("PD/DIR1"), "old listing\r\n");
    if (test.settings.empty())
      fs::remove(area.at(areaFile("GT/lv.cnf")));
    else
      area.write(areaFile("GT/lv.cnf"), test.settings);
    if (test.directories == "-")
      fs::remove(area.at(areaFile("GT/gtdir.bbs")));
    else if (!test.directories.empty())
      area.write(areaFile("GT/gtdir.bbs"), test.directories);
    area.write(areaFile("GT/Lumov.Err"), "earlier run\r\n");
    if (test.readOnlyListing) fs::permissions(area.at(areaFile("PD/DIR1")), fs::perms::owner_read);
    LumovInvocation invocation;
    if (!test.argument.empty()) invocation.arguments = {test.argument};

    LumovRun run = runLumov(area, invocation);
    expectClosedReport(run, test.message, test.exitStatus, "C:\\GT\\LUMOV.ERR", test.bell,
                       onDrive(area, test.after));
    EXPECT_EQ(run.beforeExit().colourRun(12, 6, test.message.size()),
              std::string(test.message.size(), test.colour));
    EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), "earlier run\r\n" + test.message + "\r\n");
    EXPECT_EQ(area.read(areaFile("PD/DIR1")), "old listing\r\n");
  }
}

// A message longer than its row runs on into row 13, where the log line
// overwrites it from column 6 on; standard error and the log hold it whole.
TEST(ErrorReport, LongMessageRunsIntoTheLogLine) {
  TempDir area;
  writeStandardArea(area);
  const std::string token = "/" + std::string(60, 'X');
  const std::string message =
      "Unknown Parameter Passed ------>  (( " + token + " ))..........[Error = 250]";
  LumovInvocation invocation;
  invocation.arguments = {token};
  LumovRun run = runLumov(area, invocation);
  EXPECT_EQ(run.exitStatus, 250);
  EXPECT_EQ(run.errors, "lumov: " + message + usage + "\n");
  const ScreenFrame& report = run.beforeExit();
  EXPECT_EQ(report.text(12, 6, 75), message.substr(0, 75));
  EXPECT_EQ(report.text(13, 1, 9), message.substr(75, 5) + "--> ");
  EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), message + "\r\n");
}

// The names in the host's root that match Lumov.Err regardless of case.
std::vector<std::string> rootLogNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/", error)) {
    std::string lower = entry.path().filename().string();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "lumov.err") names.push_back(entry.path().string());
  }
  return names;
}

// No GTPATH: reported before anything is read, black on black. There is no GT
// Power directory, so nothing is logged: not in the area, and not in the host's
// root, which a user may not write (the append would hide the message behind a
// second report).
TEST(ErrorReport, GtPathMissing) {
  LumovInvocation asUser;
  if (geteuid() == 0) {
    asUser.user = nobody;
  } else if (access("/", W_OK) == 0) {
    GTEST_SKIP() << "this user may write the root directory";
  }
  const std::vector<std::string> rootLogsBefore = rootLogNames();
  const std::string message =
      "GTPath Missing From Enviroment.....Please Correct !..... [Error = 247]";
  const std::map<std::string, std::string> environments[] = {{}, {{"GTPATH", ""}}};
  for (const auto& environment : environments) {
    SCOPED_TRACE(environment.empty() ? "unset" : "empty");
    TempDir area;
    writeStandardArea(area);
    openToEveryone(area);
    LumovInvocation invocation = asUser;
    invocation.environment = environment;
    LumovRun run = runLumov(area, invocation);
    expectClosedReport(run, message, 247, "\\LUMOV.ERR", true);
    const ScreenFrame& report = run.beforeExit();
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(report.colours[row - 1], std::string(80, '0'));
    EXPECT_EQ(rootLogNames(), rootLogsBefore);
    EXPECT_FALSE(fs::exists(area.at(areaFile("GT/Lumov.Err"))));
    EXPECT_FALSE(fs::exists(area.at(areaFile("PD/dir1"))));
  }
}

// A colour of 40: the first screen that selects it fails with 5, which has no
// message row of its own; nothing is logged.
TEST(ErrorReport, ColourOutOfRange) {
  const struct {
    std::string role;
    bool bannerShown;  // only when the role is not one the banner uses
    std::string settings;
  } cases[] = {{"WF", true, standardSettings},
               {"WF", true, "HM=YES\r\nND=2\r\nPD=C:\\PD\r\n"},  // no wait, no help
               {"WR", false, standardSettings},
               {"FG", false, standardSettings},
               {"DU", false, standardSettings},
               {"HF", false, standardSettings}};
  const std::string message = "Unknown Error !...........[Dos Error= 5]";
  for (const auto& test : cases) {
    SCOPED_TRACE(test.role);
    TempDir area;
    writeStandardArea(area);
    area.write(areaFile("GT/gt.cnf"), std::string(standardColours) + test.role + "=40\r\n");
    area.write(areaFile("GT/lv.cnf"), test.settings);
    LumovInvocation invocation;
    invocation.input = "abc";
    LumovRun run = runLumov(area, invocation);
    EXPECT_EQ(run.exitStatus, 5);
    // The report was begun, whether or not it got as far as its message; a
    // role of the banner ends it with the fatal report.
    EXPECT_EQ(
        run.errors,
        "lumov: " + message + "\n" +
            (test.bannerShown ? "" : "lumov: Lumov stopped: run-time error 5 in setColour\n"));
    const ScreenFrame& exit = run.exitFrame();
    EXPECT_EQ(exit.text(13, 1, 31), "Lumov stopped: run-time error 5");
    // A role of the banner stops it at that role: no message follows.
    EXPECT_EQ(exit.trimmedRow(12), test.bannerShown ? "     " + message : "");
    if (test.bannerShown) {
      EXPECT_EQ(exit.text(6, 61, 1), "╛");
    }
    EXPECT_EQ(run.count("key"), 0);
    EXPECT_EQ(run.count("beep"), 0);
    EXPECT_FALSE(fs::exists(area.at(areaFile("GT/Lumov.Err"))));
    EXPECT_EQ(treeContents(area.at(areaFile("PD"))).size(), 0u);
    // The final screen stays, so it is also the program's output.
    EXPECT_NE(run.output.find("Lumov stopped: run-time error 5"), std::string::npos);
  }
}

// Help mode: the report waits for a key, then both help pages, then the
// closing screen; the exit status is still the failure's.
TEST(ErrorReport, HelpModeAfterAnError) {
  const struct {
    const char* name;
    std::string settings;
    std::string directories;
    std::string message;
    int exitStatus;
    bool bell;
    std::string after;  // on standard error
  } cases[] = {
      {"code", "HM=YES\r\nND=0\r\nPD=C:\\PD\r\n", "",
       "The # of Directories is less than ONE ( ?!? )...[Error = 254]", 254, true, ""},
      {"run-time error", "HM=yes\r\nND=1\r\nPD=C:\\PD\r\n", "1 C:\\FILES\\NOPE\r\n",
       "Path NOT Found !...........[Dos Error= 76]", 76, false,
       " (C:\\FILES\\NOPE\\files.bbs = @/files/NOPE/files.bbs)"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir area;
    writeStandardArea(area);
    area.write(areaFile("GT/lv.cnf"), test.settings);
    if (!test.directories.empty()) area.write(areaFile("GT/gtdir.bbs"), test.directories);
    LumovInvocation invocation;
    invocation.input = "abc";
    LumovRun run = runLumov(area, invocation);

    EXPECT_EQ(run.exitStatus, test.exitStatus);
    EXPECT_EQ(run.errors, "lumov: " + test.message + onDrive(area, test.after) + "\n");
    EXPECT_EQ(run.count("beep"), test.bell ? 1 : 0);
    ASSERT_EQ(run.count("key"), 3);
    const ScreenFrame& report = run.frame("key", 0);
    EXPECT_EQ(report.trimmedRow(12), "     " + test.message);
    EXPECT_EQ(report.text(13, 6, 4), "--> ");
    EXPECT_EQ(report.text(23, 21, 39), prompt);
    EXPECT_EQ(report.trimmedRow(7), "");  // no closing line
    const ScreenFrame& page1 = run.frame("key", 1);
    for (int row = 1; row <= 7; ++row) EXPECT_EQ(page1.trimmedRow(row), "");
    EXPECT_EQ(page1.text(9, 1, 21), "│Syntax: Lumov /Q  /H");
    EXPECT_EQ(page1.text(23, 21, 39), prompt);
    const ScreenFrame& page2 = run.frame("key", 2);
    EXPECT_EQ(page2.text(4, 8, 5), "ND=xx");
    EXPECT_EQ(run.exitFrame().text(5, 17, 6), "Thanks");
    EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), test.message + "\r\n");
  }
}

// The error log's directory missing: the report's own append fails again,
// and the run ends with the fatal report. Standard error has a line for each
// report begun, so the first names the cause.
TEST(ErrorReport, ErrorLogDirectoryMissing) {
  const struct {
    const char* name;
    std::string settings;
    std::string firstMessage;
    std::string listings;
    std::string codeReport = "";  // the report the failure struck in
  } cases[] = {
      // The literal removal of KF=NO creates the file first, and fails there.
      {"KF=NO", "ND=2\r\nPD=C:\\PD\r\nEP=C:\\NOPE\\\r\nKF=NO\r\n",
       "Path NOT Found !...........[Dos Error= 76]", ""},
      // Otherwise the first missing description fails, in directory 2.
      {"missing description", "ND=2\r\nPD=C:\\PD\r\nEP=C:\\NOPE\r\n",
       "Path NOT Found !...........[Dos Error= 76]", "dir1"},
      {"code report", "EP=C:\\NOPE\r\nND=0\r\nPD=C:\\PD\r\n",
       "Path NOT Found !...........[Dos Error= 76]", "",
       "The # of Directories is less than ONE ( ?!? )...[Error = 254]"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir area;
    writeStandardArea(area);
    area.write(areaFile("GT/lv.cnf"), test.settings);
    LumovRun run = runLumov(area, {});
    EXPECT_EQ(run.exitStatus, 76);
    const std::string stopped =
        "Lumov stopped: run-time error 76 in openForAppend C:\\NOPE\\Lumov.Err";
    EXPECT_EQ(run.errors, (test.codeReport.empty() ? "" : "lumov: " + test.codeReport + "\n") +
                              "lumov: " + test.firstMessage +
                              onDrive(area, " (C:\\NOPE\\Lumov.Err = @/NOPE/Lumov.Err)\n") +
                              "lumov: " + stopped + "\n");
    const ScreenFrame& exit = run.exitFrame();
    EXPECT_EQ(exit.text(4, 23, 7), "ERROR !");
    EXPECT_EQ(exit.trimmedRow(12), "     " + test.firstMessage);
    EXPECT_EQ(exit.trimmedRow(13), stopped);
    EXPECT_FALSE(fs::exists(area.at(areaFile("NOPE"))));
    EXPECT_FALSE(fs::exists(area.at(areaFile("GT/Lumov.Err"))));
    std::string listings;
    for (const auto& [name, content] : treeContents(area.at(areaFile("PD"))))
      listings += (listings.empty() ? "" : " ") + name;
    EXPECT_EQ(listings, test.listings);
  }
}

// The example of the manual, byte for byte: a code whose report cannot be
// logged, whose failure's report cannot be logged either.
TEST(ErrorReport, EveryReportBegunHasItsLine) {
  TempDir area;
  writeStandardArea(area);
  area.write(areaFile("GT/lv.cnf"), "EP=C:\\NOLOG\r\nND=0\r\n");
  LumovRun run = runLumov(area, {});
  EXPECT_EQ(run.exitStatus, 76);
  EXPECT_EQ(run.errors,
            "lumov: The # of Directories is less than ONE ( ?!? )...[Error = 254]\n"
            "lumov: Path NOT Found !...........[Dos Error= 76] (C:\\NOLOG\\Lumov.Err = " +
                area.at(driveFolder) +
                "/NOLOG/Lumov.Err)\n"
                "lumov: Lumov stopped: run-time error 76 in openForAppend C:\\NOLOG\\Lumov.Err\n");
  // The screen keeps its texts: the message of the second report, the fatal report.
  EXPECT_EQ(run.exitFrame().trimmedRow(12), "     Path NOT Found !...........[Dos Error= 76]");
  EXPECT_EQ(run.exitFrame().trimmedRow(13),
            "Lumov stopped: run-time error 76 in openForAppend C:\\NOLOG\\Lumov.Err");
}

// GTPATH as a host path, naming a folder that is not there or that this user
// may not look into: the first line names the settings file and where it is
// on the host, not only the log that could not be written either.
TEST(ErrorReport, GtPathThatCannotBeRead) {
  const struct {
    const char* name;
    const char* folder;  // below the area
    bool unreadable;
    std::string message;
    int number;
  } cases[] = {
      {"missing", "nope", false, "Path NOT Found !...........[Dos Error= 76]", 76},
      {"unreadable", "locked", true, "Path/File access Error !...........[Dos Error= 75]", 75},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir area;
    writeStandardArea(area);
    LumovInvocation invocation;
    if (test.unreadable) {
      if (geteuid() == 0) invocation.user = nobody;
      area.write(std::string(test.folder) + "/lv.cnf", standardSettings);
      openToEveryone(area);
      fs::permissions(area.at(test.folder), fs::perms::owner_all);
    }
    const std::string folder = area.at(test.folder);
    invocation.environment = {{"GTPATH", folder}};
    LumovRun run = runLumov(area, invocation);
    if (test.unreadable) fs::permissions(area.at(test.folder), fs::perms::all);
    EXPECT_EQ(run.exitStatus, test.number);
    const std::string number = std::to_string(test.number);
    EXPECT_EQ(run.errors, "lumov: " + test.message + " (" + folder + "\\lv.cnf = " + folder +
                              "/lv.cnf)\n"
                              "lumov: Lumov stopped: run-time error " +
                              number + " in openForAppend " + folder + "\\Lumov.Err = " + folder +
                              "/Lumov.Err\n");
  }
}

// The slips a user makes on the command line point at the usage.
TEST(ErrorReport, CommandLineSlipsPointAtTheUsage) {
  for (const char* token : {"-h", "/?", "--nonsense"}) {
    SCOPED_TRACE(token);
    TempDir area;
    writeStandardArea(area);
    LumovInvocation invocation;
    invocation.arguments = {token};
    LumovRun run = runLumov(area, invocation);
    std::string upper = token;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string message =
        "Unknown Parameter Passed ------>  (( " + upper + " ))..........[Error = 250]";
    EXPECT_EQ(run.exitStatus, 250);
    EXPECT_EQ(run.count("beep"), 1);
    EXPECT_EQ(run.errors, "lumov: " + message + " (lumov --help shows the usage)\n");
    // The screen and the log keep the message alone.
    EXPECT_EQ(run.beforeExit().text(12, 6, message.size()), message);
    EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), message + "\r\n");
  }
}

}  // namespace

}  // namespace lumov
