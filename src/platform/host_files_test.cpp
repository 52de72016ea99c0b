#include "platform/host_files.h"

#include <gtest/gtest.h>

#include "foundation/run_time_error.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

struct HostFilesTest : testing::Test {
  TempDir dir;
  TestHost& testHost = useTestHost();

  void SetUp() override {
    testHost.environment["LUMOV_DRIVE_C"] = dir.path();
    testHost.environment["LUMOV_DRIVE_E"] = "";
    dir.write("gt/lv.cnf", "");
    dir.write("gt/files/files.bbs", "");
    dir.write("top.txt", "");
    dir.write("case/ab", "");
    dir.write("case/Ab", "");
    dir.write("case/aB", "");
  }

  // The resolved path below the drive directory, or the run-time error number.
  std::string resolved(const std::string& name) {
    try {
      std::string path = resolveHostPath(testHost, name);
      if (path.compare(0, dir.path().size(), dir.path()) != 0) return path;
      return "C:" + path.substr(dir.path().size());
    } catch (const RunTimeError& error) {
      return std::to_string(error.number);
    }
  }
};

TEST_F(HostFilesTest, NamesMapThroughTheDriveAndMatchWithoutLetterCase) {
  struct Case {
    std::string name, path;
  };
  const Case cases[] = {
      {"C:\\GT\\LV.CNF", "C:/gt/lv.cnf"},
      {"c:/Gt/Files/FILES.BBS", "C:/gt/files/files.bbs"},
      {"C:\\GT\\FILES\\dir1", "C:/gt/files/dir1"},  // a new file keeps its spelling
      {"C:\\GT\\Lumov.Err", "C:/gt/Lumov.Err"},
      {"C:", "C:"},
      {"C:\\", "C:"},
      {"C:TOP.TXT", "C:/top.txt"},
      {"C:\\NOPE\\..\\GT", "C:/gt"},
      {"C:\\..\\..\\GT\\.\\LV.CNF", "C:/gt/lv.cnf"},
      {"C:\\GT\\\\LV.CNF", "C:/gt/lv.cnf"},
      {"C:\\case\\ab", "C:/case/ab"},  // the exact spelling first
      {"C:\\case\\aB", "C:/case/aB"},
      {"C:\\case\\AB", "C:/case/Ab"},  // else the first match in byte order
      {"C:\\NOPE\\x", "76"},
      {"C:\\GT\\LV.CNF\\x", "76"},  // a file as a directory
      {"D:\\GT", "76"},             // no such drive
      {"E:\\GT", "76"},             // set to the empty text
      {"", "52"},
      {std::string("C:\\G\0T\\x", 8), "64"},
      {"C:\\" + std::string(256, 'n'), "64"},
      {"C:\\NOPE\\" + std::string(256, 'n'), "76"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolved(c.name), c.path) << c.name;
}

// Lookups in another letter case remember a directory's names only while it is
// unchanged: a file that appears later, even at once, is found.
TEST_F(HostFilesTest, NewEntriesAreFoundInEveryLetterCase) {
  EXPECT_EQ(resolved("C:\\GT\\Lumov.Err"), "C:/gt/Lumov.Err");
  dir.write("gt/LUMOV.ERR", "");
  EXPECT_EQ(resolved("C:\\GT\\Lumov.Err"), "C:/gt/LUMOV.ERR");
  dir.write("gt/FILES/NEW/x", "");  // a new FILES comes before files in byte order
  EXPECT_EQ(resolved("C:\\GT\\Files\\files.bbs"), "C:/gt/FILES/files.bbs");
}

TEST_F(HostFilesTest, HostPathsMatchBelowTheRoot) {
  EXPECT_EQ(resolved(dir.path() + "/GT/LV.CNF"), "C:/gt/lv.cnf");
  EXPECT_EQ(resolved(dir.path() + "\\GT\\..\\TOP.TXT"), "C:/top.txt");
  EXPECT_EQ(resolved("/"), "/");
}

TEST(ErrnoMappingTest, HostErrorsMapOntoRunTimeErrors) {
  struct Case {
    int error;
    int reading, writing;
  };
  const Case cases[] = {
      {ENOENT, 53, 76},       {ENOTDIR, 76, 76}, {EACCES, 75, 75},  {EPERM, 75, 75},
      {EISDIR, 75, 75},       {ENOSPC, 61, 61},  {EDQUOT, 61, 61},  {EIO, 57, 57},
      {ENAMETOOLONG, 64, 64}, {EROFS, 70, 70},   {ETXTBSY, 70, 70}, {EBUSY, 70, 70},
      {EAGAIN, 70, 70},       {EMFILE, 53, 67},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runTimeErrorForErrno(c.error, HostAccess::read), c.reading) << c.error;
    EXPECT_EQ(runTimeErrorForErrno(c.error, HostAccess::write), c.writing) << c.error;
    EXPECT_EQ(runTimeErrorForErrno(c.error, HostAccess::readWrite), c.writing) << c.error;
  }
}

}  // namespace

}  // namespace lumov
