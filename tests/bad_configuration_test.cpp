// Whole runs over odd and wrong configuration input: each ends with exactly
// its code or run-time error and a clear message, or runs normally; a failed
// run leaves every listing as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/temp_dir.h"

namespace lumov {

namespace fs = std::filesystem;

namespace {

constexpr const char* missing = "<missing>";
constexpr const char* folder = "<folder>";

struct ConfigurationCase {
  const char* name;
  std::string settings = standardSettings;  // lv.cnf, or missing / folder
  std::string colours = standardColours;    // gt.cnf
  std::string argument;
  std::string gtPath = "C:\\GT";
  int exitStatus = 0;
  std::string failure;     // the report's message, on standard error after "lumov: "; "" for none
  bool converted = false;  // the two listings written (else: left as they were)
  // What follows the message on standard error ("@" for drive C's folder, "%"
  // for the area's, the run's working directory): the file, the lines of later
  // reports.
  std::string after = "";
};

ConfigurationCase followedBy(ConfigurationCase c, std::string after) {
  c.after = std::move(after);
  return c;
}

const std::string colourStopped = "\nlumov: Lumov stopped: run-time error 5 in setColour";

ConfigurationCase settings(const char* name, std::string lines, int exitStatus, std::string failure,
                           bool converted = false) {
  ConfigurationCase c;
  c.name = name;
  c.settings = std::move(lines);
  c.exitStatus = exitStatus;
  c.failure = std::move(failure);
  c.converted = converted;
  return c;
}

ConfigurationCase colours(const char* name, std::string lines, int exitStatus, std::string failure,
                          bool converted = false) {
  ConfigurationCase c = settings(name, standardSettings, exitStatus, std::move(failure), converted);
  c.colours = std::move(lines);
  return c;
}

ConfigurationCase argument(const char* name, std::string token, int exitStatus,
                           std::string failure) {
  ConfigurationCase c = settings(name, standardSettings, exitStatus, std::move(failure));
  c.argument = std::move(token);
  return c;
}

ConfigurationCase gtPath(const char* name, std::string path, int exitStatus, std::string failure,
                         bool converted = false) {
  ConfigurationCase c = settings(name, standardSettings, exitStatus, std::move(failure), converted);
  c.gtPath = std::move(path);
  return c;
}

const std::string code254 = "The # of Directories is less than ONE ( ?!? )...[Error = 254]";

TEST(BadConfiguration, EndsWithItsCodeOrRunsNormally) {
  const ConfigurationCase cases[] = {
      settings("lower-case keys", "nd=2\r\npd=C:\\PD\r\n", 0, "", true),
      settings("garbage lines",
               "\x01\x02garbage\r\n;comment\r\n\r\n==\r\nX\r\nND=2\r\nPD=C:\\PD\\\r\n", 0, "",
               true),
      settings("blank in column 3", "ND 2\r\nPD C:\\PD\r\n", 0, "", true),
      settings("blanks after the separator", "ND=   2\r\nPD=   C:\\PD   \r\n", 0, "", true),
      settings("no line end at the end", "ND=2\r\nPD=C:\\PD", 0, "", true),
      settings("later line wins", "ND=1\r\nPD=C:\\X\r\nND=2\r\nPD=C:\\PD\r\n", 0, "", true),
      // A key must start in column 1: no ND, nothing to convert.
      settings("blank before the key", " ND=2\r\nPD=C:\\PD\r\n", 0, ""),
      settings("empty file", "", 249, "Prodoor Path is missing -----> (  )..........[Error = 249]"),
      // PD is "= C:\PD", a name relative to the working directory.
      followedBy(settings("blanks around the separator", "ND=2\r\nPD = C:\\PD\r\n", 76,
                          "Path NOT Found !...........[Dos Error= 76]"),
                 " (= C:\\PD\\dir1 = %/= C:/PD/dir1)"),
      settings("ND empty", "ND=\r\nPD=C:\\PD\r\n", 254, code254),
      settings("ND not a number", "ND=two\r\nPD=C:\\PD\r\n", 254, code254),
      settings("ND negative", "ND=-3\r\nPD=C:\\PD\r\n", 254, code254),
      settings("ND fraction below 1", "ND=0.5\r\nPD=C:\\PD\r\n", 254, code254),
      settings("ND fraction", "ND=2.5\r\nPD=C:\\PD\r\n", 252,
               "Dir's Passed = 2.5 and GTdir.bbs has  2...[Error = 252]"),
      settings("ND huge", "ND=1E99\r\nPD=C:\\PD\r\n", 252,
               "Dir's Passed = 3.402823E+38 and GTdir.bbs has  2...[Error = 252]"),
      settings("ND=0 stops reading", "ND=0\r\nMF=NO\r\nPD=C:\\PD\r\n", 254, code254),
      settings("help mode with a trailing blank", "HM=YES \r\nND=0\r\nPD=C:\\PD\r\n", 254, code254),
      followedBy(
          settings("lv.cnf missing", missing, 53, "File NOT Found !...........[Dos Error= 53]"),
          " (C:\\GT\\lv.cnf = @/GT/lv.cnf)"),
      followedBy(settings("lv.cnf a folder", folder, 75,
                          "Path/File access Error !...........[Dos Error= 75]"),
                 " (C:\\GT\\lv.cnf = @/GT/lv.cnf)"),
      colours("lower-case colour keys", "fg=14\r\nhf=15\r\nwr=9\r\nwf=11\r\ndu=10\r\n", 0, "",
              true),
      colours("colour garbage", "FG=abc\r\n FG=40\r\nxx\r\n\r\nWF=11.4\r\n", 0, "", true),
      // The banner cannot show its colour: the report begun ends at once.
      followedBy(
          colours("colour huge", "FG=1E10\r\n", 5, "Unknown Error !...........[Dos Error= 5]"),
          colourStopped),
      colours("colour negative", "WF=-1\r\n", 5, "Unknown Error !...........[Dos Error= 5]"),
      colours("colour just in range", "FG=31.4\r\nWF=-0.5\r\n", 0, "", true),
      followedBy(
          colours("gt.cnf missing", missing, 53, "File NOT Found !...........[Dos Error= 53]"),
          " (C:\\GT\\gt.cnf = @/GT/gt.cnf)"),
      argument("quick number huge", "/Q99999", 240,
               "QUICK parameter is Greater than Total directories ...[Error = 240]"),
      argument("lone slash", "/", 253, "Parameter << / >> is insufficient..........[Error = 253]"),
      followedBy(argument("unknown switch", "-H", 250,
                          "Unknown Parameter Passed ------>  (( -H ))..........[Error = 250]"),
                 " (lumov --help shows the usage)"),
      gtPath("GTPATH with final backslash", "C:\\GT\\", 0, "", true),
      gtPath("GTPATH in small letters", "c:\\gt", 0, "", true),
      // The log goes into the missing folder too: the report fails again, and
      // its line names the log's host path, which the first did not.
      followedBy(gtPath("GTPATH folder missing", "C:\\NOPE", 76,
                        "Path NOT Found !...........[Dos Error= 76]"),
                 " (C:\\NOPE\\lv.cnf = @/NOPE/lv.cnf)\nlumov: Lumov stopped: run-time error 76 in "
                 "openForAppend C:\\NOPE\\Lumov.Err = @/NOPE/Lumov.Err"),
      // A drive without a folder has no host path.
      followedBy(gtPath("GTPATH on a drive without mapping", "D:\\GT", 76,
                        "Path NOT Found !...........[Dos Error= 76]"),
                 " (D:\\GT\\lv.cnf)\nlumov: Lumov stopped: run-time error 76 in openForAppend "
                 "D:\\GT\\Lumov.Err"),
  };
  for (const ConfigurationCase& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir area;
    writeStandardArea(area);
    area.write(areaFile("PD/DIR1"), "old listing\r\n");
    const std::string lvCnf = areaFile("GT/lv.cnf");
    fs::remove(area.at(lvCnf));
    if (test.settings == folder)
      area.makeDirectory(lvCnf);
    else if (test.settings != missing)
      area.write(lvCnf, test.settings);
    if (test.colours == missing)
      fs::remove(area.at(areaFile("GT/gt.cnf")));
    else
      area.write(areaFile("GT/gt.cnf"), test.colours);
    LumovInvocation invocation;
    invocation.environment = {{"GTPATH", test.gtPath}};
    if (!test.argument.empty()) invocation.arguments = {test.argument};

    LumovRun run = runLumov(area, invocation);
    EXPECT_EQ(run.exitStatus, test.exitStatus);
    std::string after = test.after;
    for (std::size_t at = after.find_first_of("@%"); at != std::string::npos;
         at = after.find_first_of("@%", at)) {
      after.replace(at, 1, after[at] == '@' ? area.at(driveFolder) : area.path());
    }
    EXPECT_EQ(run.errors, test.failure.empty() ? "" : "lumov: " + test.failure + after + "\n");
    if (test.converted) {
      EXPECT_EQ(area.read(areaFile("PD/DIR1")), standardDir1);
      EXPECT_EQ(area.read(areaFile("PD/dir2")), standardDir2);
    } else {
      EXPECT_EQ(area.read(areaFile("PD/DIR1")), "old listing\r\n");
      EXPECT_EQ(treeContents(area.at(areaFile("PD"))).size(), 1u);
    }
    // Every reported message reaches the error log, except that of number 5
    // (no row of its own) and those of a report that failed (the fatal report).
    bool logged = !test.failure.empty() && test.exitStatus != 5 &&
                  test.after.find("Lumov stopped: ") == std::string::npos;
    EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")).find(test.failure) != std::string::npos &&
                  !test.failure.empty(),
              logged);
  }
}

}  // namespace

}  // namespace lumov
