#include "platform/host_names.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/run_time_error.h"
#include "support/injected_faults.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

struct HostNamesTest : testing::Test {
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
      std::string path = resolveHostPath(name);
      if (path.compare(0, dir.path().size(), dir.path()) != 0) return path;
      return "C:" + path.substr(dir.path().size());
    } catch (const RunTimeError& error) {
      return std::to_string(error.number);
    }
  }
};

TEST_F(HostNamesTest, NamesMapThroughTheDriveAndMatchWithoutLetterCase) {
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

// A code page 437 name beyond ASCII finds the host's name of those bytes, or
// else of its UTF-8 form, each in either letter case; a name with no match
// keeps the bytes it was given.
TEST_F(HostNamesTest, NamesBeyondAsciiMatchTheirUtf8Form) {
  dir.write("utf8/M\xc3\x9cSIK/files.bbs", "");  // "MÜSIK" as the host's tools write it
  dir.write("utf8/m\xc3\x9csik2/files.bbs", "");
  dir.write("bytes/M\x9aSIK/files.bbs", "");  // written by a DOS program
  dir.write("both/M\x9aSIK/a", "");
  dir.write("both/M\xc3\x9cSIK/b", "");
  struct Case {
    std::string name, path;
  };
  const Case cases[] = {
      {"C:\\UTF8\\M\x9aSIK\\FILES.BBS", "C:/utf8/M\xc3\x9cSIK/files.bbs"},
      {"C:\\UTF8\\M\x9aSIK2\\FILES.BBS", "C:/utf8/m\xc3\x9csik2/files.bbs"},
      {"C:\\BYTES\\m\x9asik\\files.bbs", "C:/bytes/M\x9aSIK/files.bbs"},
      {"C:\\BOTH\\M\x9aSIK\\a", "C:/both/M\x9aSIK/a"},                  // the bytes first
      {"C:\\UTF8\\M\x9aSIK\\DIR\x81", "C:/utf8/M\xc3\x9cSIK/DIR\x81"},  // new: as given
      {"C:\\UTF8\\M\x81SIK\\x", "76"},  // ü is not Ü: letter case is only A to Z
      {"C:\\UTF8\\" + std::string(200, '\x9a'), "C:/utf8/" + std::string(200, '\x9a')},
  };
  for (const Case& c : cases) EXPECT_EQ(resolved(c.name), c.path) << c.name;
}

// The host path a failure names: as far as the name could be followed, and
// the rest of it as given.
TEST_F(HostNamesTest, HostPathOfANameThatCannotBeFollowed) {
  struct Case {
    std::string name, path;
  };
  const Case cases[] = {
      {"C:\\GT\\LV.CNF", dir.path() + "/gt/lv.cnf"},
      {"C:\\GT\\NOPE\\..\\FILES\\NEW\\x", dir.path() + "/gt/files/NEW/x"},
      {"C:\\TOP.TXT\\x", dir.path() + "/top.txt/x"},
      {"D:\\GT\\lv.cnf", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(hostPathOf(c.name), c.path) << c.name;
  // Below the working directory when the name is relative.
  EXPECT_EQ(hostPathOf("no\\such"), std::filesystem::current_path().string() + "/no/such");
  testHost.environment["LUMOV_DRIVE_F"] = dir.path() + "/missing";
  EXPECT_EQ(hostPathOf("F:\\GT\\lv.cnf"), dir.path() + "/missing/GT/lv.cnf");
}

// Lookups in another letter case remember a directory's names only while it is
// unchanged: a file that appears later, even at once, is found.
TEST_F(HostNamesTest, NewEntriesAreFoundInEveryLetterCase) {
  EXPECT_EQ(resolved("C:\\GT\\Lumov.Err"), "C:/gt/Lumov.Err");
  dir.write("gt/LUMOV.ERR", "");
  EXPECT_EQ(resolved("C:\\GT\\Lumov.Err"), "C:/gt/LUMOV.ERR");
  dir.write("gt/FILES/NEW/x", "");  // a new FILES comes before files in byte order
  EXPECT_EQ(resolved("C:\\GT\\Files\\files.bbs"), "C:/gt/FILES/files.bbs");
}

TEST_F(HostNamesTest, HostPathsMatchBelowTheRoot) {
  EXPECT_EQ(resolved(dir.path() + "/GT/LV.CNF"), "C:/gt/lv.cnf");
  EXPECT_EQ(resolved(dir.path() + "\\GT\\..\\TOP.TXT"), "C:/top.txt");
  EXPECT_EQ(resolved("/"), "/");
}

// A symbolic link, made in the test's tree and given to owner when that is
// not this user (which needs root).
void makeLink(const std::string& target, const std::string& link, uid_t owner) {
  std::filesystem::create_symlink(target, link);
  if (owner != geteuid()) {
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0) << link;
  }
}

// A link of this user (or of root) is followed wherever it is met, with the
// letter-case rule inside its target and ".." taken where the link leads;
// another user's link is 75 wherever it is met, also at the end of a chain.
TEST_F(HostNamesTest, LinksAreFollowedOnlyWhenThisUsersOrRoots) {
  const uid_t self = geteuid();
  const uid_t other = 65534;
  dir.write("real/Files.BBS", "");
  dir.write("real/sub/x", "");
  makeLink(dir.at("real"), dir.at("gt/mine"), self);
  makeLink("../real/sub/..", dir.at("gt/back"), self);
  makeLink("loop", dir.at("loop"), self);
  makeLink("../top.txt", dir.at("gt/top"), self);
  const bool asRoot = self == 0;
  if (asRoot) {
    makeLink(dir.at("real"), dir.at("gt/theirs"), other);
    makeLink("theirs", dir.at("gt/chain"), self);
    makeLink("../top.txt", dir.at("gt/theirfile"), other);
    makeLink(dir.at("real"), dir.at("real/theirloop"), other);
  }
  struct Case {
    std::string name, path, followed;
    bool needsRoot = false;
  };
  const Case cases[] = {
      {"C:\\GT\\MINE\\FILES.BBS", "C:/gt/mine/Files.BBS", dir.at("real/Files.BBS")},
      {"C:\\GT\\Back\\SUB\\X", "C:/gt/back/sub/x", dir.at("real/sub/x")},
      {"C:\\gt\\mine\\new", "C:/gt/mine/new", dir.at("real/new")},  // a new file, behind a link
      {"C:\\GT\\TOP", "C:/gt/top", dir.at("top.txt")},
      {"C:\\GT\\TOP\\x", "76", ""},  // a link to a file, as a directory
      {"C:\\LOOP", "64", ""},
      {"C:\\LOOP\\x", "64", ""},
      {"C:\\GT\\THEIRS", "75", "", true},
      {"C:\\GT\\THEIRS\\files.bbs", "75", "", true},
      {"C:\\GT\\CHAIN\\files.bbs", "75", "", true},  // this user's link to theirs
      {"C:\\GT\\THEIRFILE", "75", "", true},
      {"C:\\GT\\MINE\\THEIRLOOP\\x", "75", "", true},
      {dir.path() + "/GT/THEIRFILE", "75", "", true},  // a host path too
  };
  for (const Case& c : cases) {
    if (c.needsRoot && !asRoot) continue;
    EXPECT_EQ(resolved(c.name), c.path) << c.name;
    if (c.followed.empty()) continue;
    EXPECT_EQ(findHostName(c.name).followed, c.followed) << c.name;
  }
  if (!asRoot) GTEST_SKIP() << "links of another user need root";
  // The host path of the failure names the link, and the rest as given.
  EXPECT_EQ(hostPathOf("C:\\GT\\THEIRS\\FILES.BBS"), dir.path() + "/gt/theirs/FILES.BBS");
}

// Removing a name takes away a link at its end, not what it leads to; another
// user's link there is 75 all the same.
TEST_F(HostNamesTest, ALinkAtTheEndCanBeKept) {
  makeLink("top.txt", dir.at("mine"), geteuid());
  const FoundName found = findHostName("C:\\MINE", true);
  EXPECT_EQ(found.leaf, "mine");
  EXPECT_EQ(found.followed, dir.at("mine"));
  if (geteuid() != 0) GTEST_SKIP() << "links of another user need root";
  makeLink("top.txt", dir.at("theirs"), 65534);
  EXPECT_EQ(resolved("C:\\THEIRS"), "75");
  try {
    findHostName("C:\\THEIRS", true);
    ADD_FAILURE() << "another user's link was kept";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 75);
  }
}

// A directory that cannot be examined or listed is a failure of the lookup,
// never a name that is not there.
TEST_F(HostNamesTest, ALookupThatCannotLookFails) {
  struct Case {
    const char* label;
    HostOperation operation;
    int error;
    std::string name, result;
  };
  const Case cases[] = {
      {"listing refused", HostOperation::listDirectory, EACCES, "C:\\GT\\LV.CNF", "75"},
      {"listing fault", HostOperation::listDirectory, EIO, "C:\\GT\\dir1", "57"},
      {"status fault", HostOperation::status, EIO, "C:\\GT\\lv.cnf", "57"},
      {"status refused", HostOperation::status, EACCES, "C:\\GT\\lv.cnf", "75"},
      {"interrupted", HostOperation::listDirectory, EINTR, "C:\\GT\\LV.CNF", "C:/gt/lv.cnf"},
  };
  for (const Case& c : cases) {
    {
      InjectedFaults faults(c.operation, 1, c.error, c.error != EINTR);
      EXPECT_EQ(resolved(c.name), c.result) << c.label;
    }
    // A failed listing is never kept: the next lookup looks again.
    EXPECT_EQ(resolved("C:\\GT\\LV.CNF"), "C:/gt/lv.cnf") << c.label;
  }
}

}  // namespace

}  // namespace lumov
