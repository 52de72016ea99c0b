#include "listing/directory_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/disk.h"
#include "foundation/run_time_error.h"
#include "support/memory_disk.h"

namespace lumov {

namespace {

TEST(DirectoryFiles, PlainNames) {
  const struct {
    std::string name;
    bool plain;
  } cases[] = {
      {"DEMO.ZIP", true},
      {"demo", true},
      {"...X", true},
      {"A.B.C", true},
      {"", false},
      {".", false},
      {"..", false},
      {"...", false},
      {"..\\GT\\LV.CNF", false},
      {"\\ETC\\PASSWD", false},
      {"SUB/FILE.ZIP", false},
      {"C:FILE.ZIP", false},
      {"C:", false},
      {"A\\B", false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(namesFileInDirectory(test.name), test.plain);
  }
}

TEST(DirectoryFiles, NamedAndLeftOver) {
  MemoryDisk memory;
  setDisk(memory);
  for (const char* name : {"files.bbs", "FILES.BAK", "Descript.Ion", "DEMO.ZIP", "demo.zip",
                           "Other.Arc", "b.txt", "\xe9t\xe9.zip", "sub\\inner.zip"}) {
    memory.files[std::string("C:\\DL\\") + name] = "x";
  }
  DirectoryFiles files = readDirectoryFiles("C:\\DL");
  EXPECT_EQ(files.names,
            (std::vector<std::string>{"DEMO.ZIP", "Descript.Ion", "FILES.BAK", "Other.Arc", "b.txt",
                                      "demo.zip", "files.bbs", "\xe9t\xe9.zip"}));

  EXPECT_TRUE(markNamed(files, "Demo.Zip"));  // both spellings
  EXPECT_TRUE(markNamed(files, "OTHER.ARC"));
  EXPECT_TRUE(markNamed(files, "other.arc"));  // twice is no harm
  EXPECT_FALSE(markNamed(files, "GONE.ZIP"));
  EXPECT_FALSE(markNamed(files, "\xc9T\xc9.ZIP"));  // only A-Z fold
  EXPECT_FALSE(markNamed(files, "SUB"));            // a directory is no file
  EXPECT_FALSE(markNamed(files, "sub\\inner.zip"));
  EXPECT_FALSE(markNamed(files, "DEMO.ZIP "));
  EXPECT_EQ(unnamedFiles(files), (std::vector<std::string>{"b.txt", "\xe9t\xe9.zip"}));

  // A list file an entry names is named like any other.
  EXPECT_TRUE(markNamed(files, "FILES.BBS"));

  memory.files.clear();
  try {
    readDirectoryFiles("C:\\DL");
    FAIL() << "no run-time error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 76);
  }
}

}  // namespace

}  // namespace lumov
