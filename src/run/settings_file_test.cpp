/*
 * Writes lines into lv.cnf on a temporary drive, has readSettingsFile read them and compares the
 * fields of RunSettings afterwards. The tables show how the count in ND is read, how text values
 * are cut and changed, and which values switch a key on. Other tests cover lines without effect,
 * the stop at a bad ND, and a file or directory that is missing. readSettingsFile changes only the
 * fields its lines name, so the loops put in new settings before each case.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "foundation/numbers.h"
#include "foundation/run_time_error.h"
#include "run/configuration.h"
#include "support/gt_drive.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

// The GT Power directory C:\GT on a temporary drive C.
struct SettingsFileTest : testing::Test {
  TempDir drive;
  RunSettings run;

  SettingsFileTest() { useGtDrive(useTestHost(), drive, run); }

  // Fields keep what an earlier read put in them, the error code included, so a caller that reads
  // twice must reset run first.
  void read(const std::string& lines) {
    drive.write("GT/lv.cnf", lines);
    readSettingsFile(run);
  }
};

TEST_F(SettingsFileTest, DirectoryCount) {
  // The key is columns 1 and 2 and the value starts at column 4, so column 3 may hold anything. In
  // " ND=12" the first two columns trim to "N", which is no key, and the count stays 0. Blanks
  // inside a number are skipped, and a number too large is held at FLT_MAX.
  const struct {
    std::string file;
    float lastDirectory;
    bool fails;  // code 254
  } cases[] = {
      {"ND=12", 12, false},
      {"nd=12", 12, false},
      {"ND 12", 12, false},
      {"NDx12", 12, false},
      {"ND=   12", 12, false},
      {"ND=1 2", 12, false},
      {"ND=12K", 12, false},
      {" ND=12", 0, false},
      {"\tND=12", 0, false},
      {"ND=2.5", 2.5f, false},
      {"ND=1", 1, false},
      {"ND=1E10", 1e10f, false},
      {"ND=1E99", FLT_MAX, false},
      {"ND=12\r\nND=7", 7, false},
      {"\r\n\r\nND=3\r\n\r\n", 3, false},
      {"", 0, false},
      {"ND=0.5", 0.5f, true},
      {"ND=0", 0, true},
      {"ND=-3", -3, true},
      {"ND=", 0, true},
      {"ND", 0, true},
      {"ND=abc", 0, true},
      {"ND=-1E99", -FLT_MAX, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    run = RunSettings();
    run.gtPath = "C:\\GT";
    read(c.file);
    // The count is stored before it is tested, so a refused ND=-3 is still there beside code 254.
    EXPECT_EQ(run.lastDirectory, c.lastDirectory);
    EXPECT_EQ(run.errorCode, c.fails ? " 254" : "");
  }
}

TEST_F(SettingsFileTest, TextSettings) {
  // Longer than the 45 characters a CP text may keep. Leading blanks go before the cut and
  // trailing ones count: two blanks, 42 letters and six blanks leave the letters and three blanks.
  const std::string sixty(60, 'x');
  const struct {
    std::string file;
    std::string RunSettings::*field;
    std::string expected;
  } cases[] = {
      {"PD=C:\\PD", &RunSettings::proDoorPath, "C:\\PD"},
      {"PD = C:\\PD", &RunSettings::proDoorPath, "= C:\\PD"},
      {"PD=C:\\PD\\", &RunSettings::proDoorPath, "C:\\PD"},
      {"PD=  C:\\PD\\  ", &RunSettings::proDoorPath, "C:\\PD"},
      {"pd=c:\\pd", &RunSettings::proDoorPath, "c:\\pd"},
      {"PD=C:\\A\r\nPD=C:\\B", &RunSettings::proDoorPath, "C:\\B"},
      {"PD=", &RunSettings::proDoorMode, "YES"},
      {"PD", &RunSettings::proDoorMode, "YES"},
      {"PD=", &RunSettings::proDoorPath, ""},
      {" PD=C:\\PD", &RunSettings::proDoorMode, "NO"},
      {"EP=D:\\LOGS\\", &RunSettings::errorLogDir, "D:\\LOGS"},
      {"EP=  D:\\LOGS", &RunSettings::errorLogDir, "D:\\LOGS"},
      {"EP=\\", &RunSettings::errorLogDir, "C:\\GT"},
      {"EP=", &RunSettings::errorLogDir, "C:\\GT"},
      {"EP=D:\\LOGS\r\nEP=", &RunSettings::errorLogDir, "C:\\GT"},
      {"CP=" + sixty, &RunSettings::customNoDescription, std::string(45, 'x')},
      {"CP=  " + std::string(42, 'y') + "      ", &RunSettings::customNoDescription,
       std::string(42, 'y') + "   "},
      {"CP=" + std::string(100000, 'z'), &RunSettings::customNoDescription, std::string(45, 'z')},
      {"CP=no text ", &RunSettings::customNoDescription, "no text "},
      {"HM=yes", &RunSettings::helpMode, "YES"},
      {"hm=YES ", &RunSettings::helpMode, "YES "},
      {"KF=no", &RunSettings::keepErrorLog, "NO"},
      {"kf=keep", &RunSettings::keepErrorLog, "KEEP"},
      {"MF=no", &RunSettings::errorLogOff, "TRUE"},
      {"MF=NO", &RunSettings::errorLogOff, "TRUE"},
      {"MF=Yes", &RunSettings::errorLogOff, "FALSE"},
      {"MF=maybe", &RunSettings::errorLogOff, "MAYBE"},
      {"MF=false", &RunSettings::errorLogOff, "FALSE"},
      {"MF=NO ", &RunSettings::errorLogOff, "NO "},
      {"MF=", &RunSettings::errorLogOff, ""},
      {"MF=NO\r\nmf=yes", &RunSettings::errorLogOff, "FALSE"},
      {"DZ=YES", &RunSettings::uploadDescriptions, "YES"},
      {"dz=yes", &RunSettings::uploadDescriptions, "YES"},
      {"DZ=YES ", &RunSettings::uploadDescriptions, "YES"},
      {"DZ=NO", &RunSettings::uploadDescriptions, "NO"},
      {"DZ=YES\r\nDZ=", &RunSettings::uploadDescriptions, ""},
      {" DZ=YES", &RunSettings::uploadDescriptions, ""},
      {"CF=YES", &RunSettings::checkFiles, "YES"},
      {"Cf=Yes", &RunSettings::checkFiles, "YES"},
      {"CF   yes", &RunSettings::checkFiles, "YES"},
      {"CF=Y", &RunSettings::checkFiles, "Y"},
      {"KG=YES", &RunSettings::keepGoing, "YES"},
      {"kg=Yes  ", &RunSettings::keepGoing, "YES"},
      {"KG= yes ", &RunSettings::keepGoing, "YES"},
      {"KG=ON", &RunSettings::keepGoing, "ON"},
      {"KG=NO\r\nKG=on", &RunSettings::keepGoing, "ON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 60));
    // The row " PD=C:\PD" expects proDoorMode to be NO still, which would fail if the YES of an
    // earlier PD row were left in place.
    run = RunSettings();
    run.gtPath = "C:\\GT";
    // readGtPath gives the log directory this value in a run, before the settings are read; an EP
    // that comes out empty, as a lone backslash does, goes back to gtPath.
    run.errorLogDir = run.gtPath;
    read(c.file);
    EXPECT_EQ(run.*c.field, c.expected);
    EXPECT_EQ(run.errorCode, "");
  }
}

// DZ, CF and KG are on for YES whatever the blanks around it and its letter case.
TEST_F(SettingsFileTest, OwnKeysOnForYes) {
  const struct {
    const char* key;
    std::string RunSettings::*field;
  } keys[] = {
      {"DZ", &RunSettings::uploadDescriptions},
      {"cf", &RunSettings::checkFiles},
      {"Kg", &RunSettings::keepGoing},
  };
  const struct {
    // Text put after the key, so it starts at column 3: " Yes" has its blank in the column that is
    // not read and is on, while " = YES" has "=" in column 4 and is off.
    const char* rest;
    bool on;
  } cases[] = {
      {"=YES", true}, {"=YES ", true},   {"=  yes  ", true}, {" Yes", true}, {"=Yes\r\n", true},
      {"=ON", false}, {" = YES", false}, {"=Y", false},      {"=NO", false}, {"", false},
  };
  for (const auto& k : keys) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(k.key) + c.rest);
      run = RunSettings();
      run.gtPath = "C:\\GT";
      read(std::string(k.key) + c.rest);
      EXPECT_EQ(settingIsOn(run.*k.field), c.on);
      // A value stored under the wrong one of the three keys would show here.
      for (const auto& other : keys) {
        if (other.field != k.field) {
          EXPECT_EQ(run.*other.field, "");
        }
      }
    }
  }
}

TEST_F(SettingsFileTest, OtherLinesChangeNothing) {
  // The keys cut from these lines match nothing: "=ND=5" gives "=N", the line of two blanks an
  // empty key, and "N" a single letter.
  read("ZZ=99\r\n;comment\r\nN\r\n==\r\n=ND=5\r\n  \r\nBD=2400\r\n\x84\x84=1");
  EXPECT_EQ(run.lastDirectory, 0);
  EXPECT_EQ(run.errorCode, "");
  EXPECT_EQ(run.proDoorMode, "NO");
  EXPECT_EQ(run.errorLogOff, "FALSE");
  EXPECT_EQ(run.errorLogDir, "C:\\GT");
  EXPECT_EQ(run.helpMode, "");
  EXPECT_EQ(run.keepErrorLog, "");
  EXPECT_EQ(run.customNoDescription, "");
  EXPECT_EQ(run.uploadDescriptions, "");
  EXPECT_EQ(run.checkFiles, "");
  EXPECT_EQ(run.keepGoing, "");
}

TEST_F(SettingsFileTest, BadDirectoryCountStopsReading) {
  // What stands before ND=0 is kept, the switched-off log and its directory; MF=YES, PD and ND=5
  // after it are not reached.
  read("MF=NO\r\nEP=D:\\LOGS\r\nND=0\r\nMF=YES\r\nPD=C:\\PD\r\nND=5");
  EXPECT_EQ(run.errorCode, " 254");
  EXPECT_EQ(run.errorLogOff, "TRUE");
  EXPECT_EQ(run.errorLogDir, "D:\\LOGS");
  EXPECT_EQ(run.proDoorMode, "NO");
  EXPECT_EQ(run.proDoorPath, "");

  run = RunSettings();
  run.gtPath = "C:\\GT";
  read("ND=0\r\nMF=NO");
  EXPECT_EQ(run.errorLogOff, "FALSE");  // so the 254 report is still logged
}

TEST_F(SettingsFileTest, TheSampleFile) {
  read(
      "ND=4\r\nPD=C:\\PD\r\nEP=C:\\GT\r\nHM=NO\r\nKF=NO\r\nMF=YES\r\n"
      "CP=-- No description on file yet --\r\n");
  EXPECT_EQ(run.lastDirectory, 4);
  EXPECT_EQ(run.proDoorPath, "C:\\PD");
  EXPECT_EQ(run.proDoorMode, "YES");
  EXPECT_EQ(run.errorLogDir, "C:\\GT");
  EXPECT_EQ(run.helpMode, "NO");
  EXPECT_EQ(run.keepErrorLog, "NO");
  EXPECT_EQ(run.errorLogOff, "FALSE");
  EXPECT_EQ(run.customNoDescription, "-- No description on file yet --");
  EXPECT_EQ(run.errorCode, "");
}

TEST_F(SettingsFileTest, MissingFile) {
  try {
    readSettingsFile(run);
    FAIL() << "no run-time error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 53);
  }
  // The first name has a directory but no file, which is 53; here the directory itself is missing,
  // which is 76.
  run.gtPath = "C:\\NOGT";
  try {
    readSettingsFile(run);
    FAIL() << "no run-time error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 76);
  }
}

}  // namespace

}  // namespace lumov
