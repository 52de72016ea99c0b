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
  for (const char* name :
       {"files.bbs", "FILES.BAK", "Descript.Ion", "DEMO.ZIP", "demo.zip", "Other.Arc", "b.txt",
        "\xe9t\xe9.zip", "sub\\inner.zip", ".hidden", ".lumov-x1Y2z3", "Z.ZIP", "a.zip"}) {
    memory.files[std::string("C:\\DL\\") + name] = "x";
  }
  DirectoryFiles files = readDirectoryFiles("C:\\DL");
  EXPECT_EQ(files.names,
            (std::vector<std::string>{".hidden", ".lumov-x1Y2z3", "DEMO.ZIP", "Descript.Ion",
                                      "FILES.BAK", "Other.Arc", "Z.ZIP", "a.zip", "b.txt",
                                      "demo.zip", "files.bbs", "\xe9t\xe9.zip"}));

  EXPECT_TRUE(markNamed(files, "Demo.Zip"));  // both spellings
  EXPECT_TRUE(markNamed(files, "OTHER.ARC"));
  EXPECT_TRUE(markNamed(files, "other.arc"));  // twice is no harm
  EXPECT_FALSE(markNamed(files, "GONE.ZIP"));
  EXPECT_FALSE(markNamed(files, "\xc9T\xc9.ZIP"));  // only A-Z fold
  EXPECT_FALSE(markNamed(files, "SUB"));            // a directory is no file
  EXPECT_FALSE(markNamed(files, "sub\\inner.zip"));
  EXPECT_FALSE(markNamed(files, "DEMO.ZIP "));
  // As spelled on disk, in byte order of those spellings; no host hidden file.
  EXPECT_EQ(unnamedFiles(files),
            (std::vector<std::string>{"Z.ZIP", "a.zip", "b.txt", "\xe9t\xe9.zip"}));
  EXPECT_TRUE(markNamed(files, ".HIDDEN"));  // but an entry that names one finds it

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

// A disk that lists a directory in no particular order.
struct UnsortedDisk : MemoryDisk {
  std::vector<std::string> fileNames(const std::string&) override {
    return {"b.zip", "A.ZIP", "C.ZIP", ".x"};
  }
};

TEST(DirectoryFiles, LeftOverInByteOrder) {
  UnsortedDisk memory;
  setDisk(memory);
  DirectoryFiles files = readDirectoryFiles("C:\\DL");
  EXPECT_EQ(unnamedFiles(files), (std::vector<std::string>{"A.ZIP", "C.ZIP", "b.zip"}));
}

TEST(DirectoryFiles, LogLines) {
  EXPECT_EQ(fileNotFoundLine("C:\\FILES\\UTIL", "GONE.ZIP     "),
            "NO File Found For:  C:\\FILES\\UTIL\\gone.zip");
  EXPECT_EQ(notListedLine("C:\\FILES\\UTIL", "Extra.Zip"),
            "NOT Listed In files.bbs:  C:\\FILES\\UTIL\\Extra.Zip");
}

}  // namespace

}  // namespace lumov
