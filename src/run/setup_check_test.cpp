#include "run/setup_check.h"

#include <gtest/gtest.h>

#include <string>

#include "run/configuration.h"
#include "support/gt_drive.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

TEST(GtPowerColumns, SizeAndDateWhereGtPowerWritesThem) {
  const struct {
    const char* line;
    bool holds;
  } cases[] = {
      {"DEMO.ZIP      10 01-14-90 A demo program", true},
      {"DEMO.ZIP     999  1-14-90*New", true},
      {"NODESC.ARC   2.5 02-03-91*", true},
      {"DEMO.ZIP       1 01-14-90", true},
      {"DEMO.ZIP      .5 01-14-90 Half", true},
      {"DEMO.ZIP       . 01-14-90 Point", false},
      {"DEMO.ZIP      10 01-14-9", false},  // the date cut short
      {"DEMO.ZIP      10 01/14/90 Slashes", false},
      {"DEMO.ZIP      10 01-14-90XText", false},  // no blank or mark after the date
      {"DEMO.ZIP      1K 01-14-90 A", false},
      {"DEMO.ZIP     1 2 01-14-90 A", false},
      {"DEMO.ZIP         01-14-90 No size", false},
      {"2ALL.ZIP CONVERT ARCHIVES TO OTHER", false},
      {"1LINE14B.ZIP     55475  03-27-92  {THP}", false},
      {"\t\t  sure to post this one too]", false},
      {"NAME.ZIP        ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(holdsGtPowerColumns(c.line), c.holds) << c.line;
}

struct SettingsCheckTest : testing::Test {
  TempDir drive;
  SetUpCheck check;

  SettingsCheckTest() { useGtDrive(useTestHost(), drive, check.run); }

  std::string findingsOf(const std::string& lines) {
    drive.write("GT/lv.cnf", lines);
    readSettingsFile(check.run);  // as the check does, first
    scanSettingsLines(check, "C:\\GT\\lv.cnf");
    std::string texts;
    for (const Finding& f : check.findings) {
      texts += std::to_string(f.line) + (f.error ? " error: " : " warning: ") + f.text + "\n";
    }
    return texts;
  }
};

TEST_F(SettingsCheckTest, PlainSettingsFindNothing) {
  EXPECT_EQ(findingsOf("ND=12\r\nPD=C:\\PD\r\nEP=C:\\GT\r\nHM=NO\r\nKF=YES\r\nMF=YES\r\nDZ=YES\r\n"
                       "CF=no\r\nKG=Yes\r\nCP=None\r\n\r\nnd 12\r\n"),
            "12 warning: ND is given again (first at line 1): a run uses the last\n");
}

TEST_F(SettingsCheckTest, ValuesWhoseMeaningIsNotTheirLook) {
  EXPECT_EQ(findingsOf("HM=ON\r\nKF=OFF\r\nMF=TRUE\r\nKG=1\r\nPD=\r\n"),
            "1 warning: HM is \"ON\": help mode is off; only YES turns it on\n"
            "2 warning: KF is \"OFF\": the old error log is kept; only NO removes it\n"
            "3 warning: MF is \"TRUE\", which turns the error log off, as MF=NO does (MF=YES "
            "keeps it on)\n"
            "4 warning: KG is \"1\": KG is off; only YES turns it on\n"
            "5 warning: PD is empty: the listings go to the root directory, as \\dir1\n");
}

// DZ, CF and KG read YES with blanks and letter case aside; HM only YES.
TEST_F(SettingsCheckTest, BlanksAroundYes) {
  EXPECT_EQ(findingsOf("DZ=yes \r\nCF= YES\r\nKG=Yes  \r\nHM=YES \r\n"),
            "4 warning: HM is \"YES \", YES with blanks around it: help mode is off; only YES "
            "turns it on\n");
  EXPECT_TRUE(check.keepGoing);
}

TEST_F(SettingsCheckTest, ACountBelowOneEndsTheReading) {
  EXPECT_EQ(findingsOf(" ND=3\r\nND=0.5\r\nXX=never read\r\n"),
            "1 warning: the line begins with a blank, which a run ignores\n"
            "2 error: ND is \"0.5\", no number of 1 or more: a run stops here with error code "
            "254, The # of Directories is less than ONE ( ?!? )\n");
  EXPECT_EQ(check.directoryCountLine, 2);
}

}  // namespace

}  // namespace lumov
