// Whole runs over file areas with symbolic links in them: a link is followed
// only when it belongs to the user the run is made as, or to root. Another
// user's link, as a listing, as a files.bbs or as a directory on the way, is
// run-time error 75, and the file behind it is neither read nor written: a run
// as root over an area that another user can write never reads a file that user
// could not read, nor replaces one that user could not replace. Links of
// another user are made with lchown, which needs root.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>;

const std::string oldListing = "the listing of an earlier run\r\n";
const std::string victim = "a file of root's that the run must not replace\r\n";
const std::string secret = "SECRET.ZIP     1 01-14-90 A line only root may read\r\n";
const unsigned thirdUser = nobody - 1;

// Besides the standard area, files outside drive C that links lead to, and
// one link there of another user: elsewhere/hop, to the victim.
void writeArea(const TempDir& area) {
  writeStandardArea(area);
  area.write(areaFile("PD/dir1"), oldListing);
  area.write("elsewhere/victim", victim);
  area.write("elsewhere/secret", secret);
  fs::permissions(area.at("elsewhere/secret"), fs::perms::owner_read | fs::perms::owner_write);
  area.write("elsewhere/onedir/files.bbs", secret);
  area.write("elsewhere/pd/dir1", victim);
  fs::create_symlink(area.at("elsewhere/victim"), area.at("elsewhere/hop"));
  ASSERT_EQ(lchown(area.at("elsewhere/hop").c_str(), nobody, nobody), 0);
}

// Replaces a file or directory of drive C by a link, given to owner.
void makeLink(const TempDir& area, const std::string& onDrive, const std::string& target,
              unsigned owner) {
  const std::string link = area.at(areaFile(onDrive));
  fs::remove_all(link);
  fs::create_symlink(area.at(target), link);
  ASSERT_EQ(lchown(link.c_str(), owner, owner), 0) << link;
}

bool hasTemporaryFile(const std::string& directory) {
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.path().filename().string().rfind(".lumov-", 0) == 0) return true;
  }
  return false;
}

struct LinkCase {
  const char* what;
  const char* link;    // on drive C, made a link
  const char* target;  // in the area, outside drive C
  unsigned linkOwner;  // 0: root
  unsigned runAs;      // 0: root
  int status;
};

TEST(LinkRule, LinksAreFollowedOnlyWhenTheRunnersOrRoots) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user need root";
  const LinkCase cases[] = {
      {"another user's link as dir1", "PD/dir1", "elsewhere/victim", nobody, 0, 75},
      {"another user's link as files.bbs", "files/one/files.bbs", "elsewhere/secret", nobody, 0,
       75},
      {"another user's link as a directory on the way", "files/one", "elsewhere/onedir", nobody, 0,
       75},
      {"another user's link as the ProDoor directory", "PD", "elsewhere/pd", nobody, 0, 75},
      {"root's link to another user's link as dir1", "PD/dir1", "elsewhere/hop", 0, 0, 75},
      {"a third user's link, run as the area's user", "PD/dir1", "elsewhere/victim", thirdUser,
       nobody, 75},
      {"root's own link as dir1", "PD/dir1", "elsewhere/victim", 0, 0, 0},
      {"root's own link as files.bbs", "files/one/files.bbs", "elsewhere/secret", 0, 0, 0},
      {"the area user's own link as dir1, run as that user", "PD/dir1", "elsewhere/victim", nobody,
       nobody, 0},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir area;
    writeArea(area);
    makeLink(area, c.link, c.target, c.linkOwner);
    if (c.runAs != 0) openToEveryone(area);
    const Tree before = treeContents(area.at("elsewhere"));
    LumovInvocation invocation;
    invocation.user = c.runAs;

    LumovRun run = runLumov(area, invocation);

    EXPECT_EQ(run.exitStatus, c.status) << run.errors;
    EXPECT_TRUE(fs::is_symlink(area.at(areaFile(c.link))));
    EXPECT_EQ(fs::read_symlink(area.at(areaFile(c.link))), area.at(c.target));
    EXPECT_FALSE(hasTemporaryFile(area.path()));
    Tree expected = before;
    if (c.status == 0 && std::string(c.link) == "PD/dir1") {
      expected["victim"] = standardDir1;  // replaced where the link leads
    }
    EXPECT_EQ(treeContents(area.at("elsewhere")), expected);
    if (c.status == 0) continue;
    if (!fs::is_symlink(area.at(areaFile("PD"))) && !fs::is_symlink(area.at(areaFile("PD/dir1")))) {
      EXPECT_EQ(area.read(areaFile("PD/dir1")), oldListing);
    }
    // Nothing the run wrote holds what only root may read.
    for (const auto& [path, content] : treeContents(area.path())) {
      if (path.rfind("elsewhere/", 0) == 0 || fs::is_symlink(area.at(path))) continue;
      EXPECT_EQ(content.find("SECRET.ZIP"), std::string::npos) << path;
    }
  }
}

// The failure names the link, as the operator has to find it.
TEST(LinkRule, TheFailureNamesTheLink) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user need root";
  TempDir area;
  writeArea(area);
  makeLink(area, "PD/dir1", "elsewhere/victim", nobody);

  LumovRun run = runLumov(area, LumovInvocation{});

  EXPECT_EQ(run.exitStatus, 75);
  EXPECT_EQ(run.errors.rfind("lumov: Path/File access Error !...........[Dos Error= 75] "
                             "(C:\\PD\\dir1 = " +
                                 area.at(areaFile("PD/dir1")) + ")\n",
                             0),
            0u)
      << run.errors;
  EXPECT_EQ(area.read("elsewhere/victim"), victim);
}

}  // namespace

}  // namespace lumov
