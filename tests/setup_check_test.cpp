// lumov --check against real runs: for each set-up, the failure the check
// names is the one a run of the same tree meets (its exit status), a set-up
// without errors runs with status 0 (its named pipe fed), and the check
// changes nothing in the tree, writes no screen log and never waits on a pipe.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/archive_builder.h"
#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every entry below root: its kind, permission bits and, for a regular file,
// its bytes (a named pipe is never opened).
std::map<std::string, std::string> treeState(const std::string& root) {
  // Keys are paths relative to root, so two states of one tree compare equal only if nothing was
  // added, removed, retyped, re-permissioned or rewritten.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // symlink_status looks at the entry itself, so a link is recorded as a link, not as the file
    // it points to, and a dangling one is no error.
    const fs::file_status status = fs::symlink_status(entry.path());
    std::string state = std::to_string(static_cast<int>(status.type())) + " " +
                        std::to_string(static_cast<int>(status.permissions())) + " ";
    // Opening a named pipe for reading would block until somebody opened it for writing, so the
    // bytes are read for regular files alone.
    if (status.type() == fs::file_type::regular) {
      std::ifstream in(entry.path(), std::ios::binary);
      state += std::string(std::istreambuf_iterator<char>(in), {});
    }
    tree[fs::relative(entry.path(), root).string()] = state;
  }
  return tree;
}

// One row of the table. The change is applied to a standard area and its invocation first; the
// pipe, if there is one, is made after that. The same status is then expected twice: as the number
// in the check's output and as the exit status of a real run.
struct CheckedSetUp {
  const char* name;
  std::function<void(TempDir&, LumovInvocation&)> change;
  int status;                  // what a run ends with, and the number the check names; 0: none
  const char* finding;         // a text the check's output holds
  // The bytes are those the file held once the change was applied; the pipe takes the file's place
  // under the same name.
  const char* pipe = nullptr;  // a file on drive C made a named pipe, fed its bytes in the run
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages;
// without it a failing parameter would be printed as raw bytes.
void PrintTo(const CheckedSetUp& c, std::ostream* out) {
  *out << c.name;
}

// This name hides the POSIX write inside the namespace, which is why runFed has to call ::write
// with its qualifier.
void write(TempDir& area, const std::string& onDrive, const std::string& bytes) {
  area.write(areaFile(onDrive), bytes);
}

// A change that writes one file on drive C.
std::function<void(TempDir&, LumovInvocation&)> writing(std::string onDrive, std::string bytes) {
  // Both strings are moved into the closure, since the returned function is called long after the
  // parameters are gone.
  return [onDrive = std::move(onDrive), bytes = std::move(bytes)](TempDir& area, LumovInvocation&) {
    write(area, onDrive, bytes);
  };
}

void chmodOnDrive(TempDir& area, const std::string& onDrive, fs::perms perms) {
  // Without a further option, permissions() replaces the whole mode, so perms has to be the
  // complete set of bits, not the ones to add or drop.
  fs::permissions(area.at(areaFile(onDrive)), perms);
}

constexpr fs::perms readOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
// The execute bits let names in the directory still be looked up; what the missing write bits
// refuse is making, renaming or removing entries.
constexpr fs::perms readOnlyDirectory =
    readOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// A described entry for directory 2: no log line in the whole run.
void nothingLogged(TempDir& area) {
  write(area, "files/two/files.bbs", "DESC.ARC       3 02-03-91 Described\r\n");
}

// Each row gives name, change, status, finding and, where needed, the pipe. Names become test
// names, so they must be unique and made of letters and digits. Where the status is not 0, the
// first error the check prints must name that number; where it is 0, the output may hold warnings
// but no error line.
const CheckedSetUp setUps[] = {
    {"Clean", [](TempDir&, LumovInvocation&) {}, 0, "0 errors, 0 warnings"},
    {"NoGtPath", [](TempDir&, LumovInvocation& i) { i.environment.erase("GTPATH"); }, 247,
     "GTPATH: error: not set"},
    {"GtPathMissing", [](TempDir&, LumovInvocation& i) { i.environment["GTPATH"] = "C:\\NOPE"; },
     76, "run-time error 76, Path NOT Found"},
    {"GtPathUnmappedDrive",
     [](TempDir&, LumovInvocation& i) { i.environment["GTPATH"] = "Q:\\GT"; }, 76,
     "LUMOV_DRIVE_Q is not set"},
    {"SettingsMissing",
     [](TempDir& a, LumovInvocation&) { fs::remove(a.at(areaFile("GT/lv.cnf"))); }, 53,
     "lv.cnf: error: not found: a run stops here with run-time error 53, File NOT Found"},
    {"ColoursMissing",
     [](TempDir& a, LumovInvocation&) { fs::remove(a.at(areaFile("GT/gt.cnf"))); }, 53,
     "gt.cnf: error: not found"},
    {"TableMissing",
     [](TempDir& a, LumovInvocation&) { fs::remove(a.at(areaFile("GT/gtdir.bbs"))); }, 53,
     "gtdir.bbs: error: not found"},
    {"CountWithBlanks", writing("GT/lv.cnf", "ND = 22\r\nPD=C:\\PD\r\n"), 254,
     "lv.cnf:1: error: ND is \"= 22\", which begins with \"=\""},
    {"ProDoorWithBlanks", writing("GT/lv.cnf", "ND=2\r\nPD = C:\\PD\r\n"), 76,
     "the ProDoor directory is \"= C:\\PD\""},
    {"NoProDoorLine", writing("GT/lv.cnf", "ND=2\r\n"), 249,
     "no PD line: a run stops here with error code 249"},
    {"CountAboveTable", writing("GT/lv.cnf", "ND=3\r\nPD=C:\\PD\r\n"), 252,
     "lv.cnf:1: error: ND is 3, but gtdir.bbs lists 2 directories"},
    {"CountBelowTable", writing("GT/lv.cnf", "ND=1\r\nPD=C:\\PD\r\n"), 0,
     "lv.cnf:1: warning: ND is 1, but gtdir.bbs lists 2 directories: a run never converts "
     "directory 2 (C:\\FILES\\TWO)"},
    {"UnknownKey", writing("GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nXY=1\r\n"), 0,
     "lv.cnf:3: warning: a key a run does not know"},
    {"KeyTwice", writing("GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nND=2\r\n"), 0,
     "lv.cnf:3: warning: ND is given again (first at line 1)"},
    {"LogSwitchFalse", writing("GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nMF=FALSE\r\n"), 0,
     "keeps the error log on"},
    {"SwitchOn", writing("GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nDZ=ON\r\n"), 0,
     "lv.cnf:3: warning: DZ is \"ON\": DZ is off; only YES turns it on"},
    // Off or on, as the run's reading of the key has it: never an error.
    {"SwitchYesAndBlank", writing("GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nDZ=YES \r\n"), 0, "0 errors"},
    {"LongNoDescriptionText",
     writing("GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nCP=" + std::string(50, 'x') + "\r\n"), 0,
     "lv.cnf:3: warning: CP is 50 characters long"},
    {"ColoursEmpty", writing("GT/gt.cnf", ""), 0, "gt.cnf: warning: no colour is set"},
    {"ColourMissing", writing("GT/gt.cnf", "FG=14\r\nHF=15\r\nWR=9\r\nWF=11\r\n"), 0,
     "gt.cnf: warning: no DU line: DU is 0, black on black"},
    {"DirectoryMissing",
     writing("GT/gtdir.bbs", "1 C:\\FILES\\WALNUTX CD\r\n2 C:\\FILES\\TWO Games\r\n"), 76,
     "WALNUTX/files.bbs: error: a directory on its path is not found"},
    {"DirectoryMissingKeepGoing",
     [](TempDir& a, LumovInvocation&) {
       // The run goes on to directory 2 here, yet the expected exit status is still 76: giving a
       // directory up is not forgotten at the end.
       write(a, "GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nKG=YES\r\n");
       write(a, "GT/gtdir.bbs", "1 C:\\FILES\\WALNUTX CD\r\n2 C:\\FILES\\TWO Games\r\n");
     },
     76,
     "a run gives this directory up (KG=YES) with run-time error 76, Path NOT Found, keeps its "
     "listing as it was and goes on"},
    {"ListMissing",
     [](TempDir& a, LumovInvocation&) { fs::remove(a.at(areaFile("files/one/files.bbs"))); }, 53,
     "one/files.bbs: error: not found"},
    {"ListIsPipe", [](TempDir&, LumovInvocation&) {}, 0, "files.bbs: warning: not a regular file",
     "files/one/files.bbs"},
    {"SettingsArePipe", [](TempDir&, LumovInvocation&) {}, 0, "lv.cnf: warning: not a regular file",
     "GT/lv.cnf"},
    {"ListingReadOnly",
     [](TempDir& a, LumovInvocation&) {
       // The file is written before its mode changes, because afterwards an ordinary user could no
       // longer open it for writing.
       write(a, "PD/dir1", "old\r\n");
       chmodOnDrive(a, "PD/dir1", readOnly);
     },
     75, "PD/dir1: error: refused"},
    {"ProDoorReadOnly",
     [](TempDir& a, LumovInvocation&) { chmodOnDrive(a, "PD", readOnlyDirectory); }, 75,
     "run-time error 75, Path/File access Error"},
    {"ProDoorMissing", [](TempDir& a, LumovInvocation&) { fs::remove(a.at(areaFile("PD"))); }, 76,
     "(and so for the 1 directory after it)"},
    {"LogDirectoryMissing", writing("GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nEP=C:\\NOLOG\r\n"), 76,
     "NOLOG/Lumov.Err: error: a directory on its path is not found: a run's first log line "
     "(C:\\FILES\\TWO\\files.bbs line 1)"},
    {"LogDirectoryMissingNothingLogged",
     [](TempDir& a, LumovInvocation&) {
       // The log's directory is as absent as in the row above, but no line is ever logged, so the
       // run does not meet it: status 0, and the check gives a warning in place of an error.
       write(a, "GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nEP=C:\\NOLOG\r\n");
       nothingLogged(a);
     },
     0, "NOLOG/Lumov.Err: warning: a directory on its path is not found"},
    {"LogReadOnly",
     [](TempDir& a, LumovInvocation&) {
       write(a, "GT/Lumov.Err", "");
       chmodOnDrive(a, "GT/Lumov.Err", readOnly);
     },
     75, "Lumov.Err: error: refused"},
    {"LogRemovedFromMissingDirectory",
     [](TempDir& a, LumovInvocation&) {
       // Nothing is logged here either, but removing the old log already needs its directory, so
       // the run fails with 76 where the same tree without KF=NO ends with 0.
       write(a, "GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nEP=C:\\NOLOG\r\nKF=NO\r\n");
       nothingLogged(a);
     },
     76, "KF=NO removes the old error log first"},
    {"ReportUnlogged",
     [](TempDir& a, LumovInvocation&) {
       // Two faults meet. The missing files.bbs alone would end the run with 53, as in
       // ListMissing, but its report has to go to a log that cannot be opened, so the status is
       // 76.
       write(a, "GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nEP=C:\\NOLOG\r\n");
       fs::remove(a.at(areaFile("files/one/files.bbs")));
     },
     76, "its report cannot be logged (run-time error 76), and the run ends with 76"},
    // With DZ, a description found in the upload is no log line; without it,
    // the entry's report is.
    {"UploadDescriptionNothingLogged",
     [](TempDir& a, LumovInvocation&) {
       write(a, "GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nEP=C:\\NOLOG\r\nDZ=YES\r\n");
       // The upload is a zip under an .ARC name and holds a FILE_ID.DIZ, so the entry gets its
       // description from there and no log line is due.
       write(a, "files/two/NODESC.ARC",
             makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", "A tool from its upload\r\n"}}));
     },
     0, "NOLOG/Lumov.Err: warning: a directory on its path is not found"},
    {"UploadDescriptionUnreadable",
     [](TempDir& a, LumovInvocation&) {
       write(a, "GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nEP=C:\\NOLOG\r\nDZ=YES\r\n");
       // No description can be taken from these bytes, so the entry is logged after all and the
       // missing log directory turns from a warning into error 76.
       write(a, "files/two/NODESC.ARC", "not an archive");
     },
     76, "a run's first log line (C:\\FILES\\TWO\\files.bbs line 1)"},
    // With CF, a file of the directory that no entry names is a log line.
    {"FileNotListedLogged",
     [](TempDir& a, LumovInvocation&) {
       write(a, "GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nEP=C:\\NOLOG\r\nCF=YES\r\n");
       // This removes the other cause of a log line, so that EXTRA.ZIP, the one file no entry
       // names, is what leads to the log.
       nothingLogged(a);
       write(a, "files/two/DESC.ARC", "listed");
       write(a, "files/one/DEMO.ZIP", "listed");
       write(a, "files/one/EXTRA.ZIP", "not listed");
     },
     76, "CF: a file of C:\\FILES\\ONE not listed"},
    {"ColumnsNotGtPower",
     [](TempDir& a, LumovInvocation&) {
       write(a, "files/one/files.bbs",
             "2ALL.ZIP CONVERT ARCHIVES TO OTHER ARCHIVES\r\n+a week events & more\r\n"
             "DEMO.ZIP      10 01-14-90 A demo program\r\n"
             "1LINE14B.ZIP     55475  03-27-92  {THP}\r\n");
     },
     0, "one/files.bbs:1: warning: 3 of 4 entry lines are not in GT Power's columns"},
    {"ColourOutOfRange", writing("GT/gt.cnf", "FG=40\r\nHF=15\r\nWR=9\r\nWF=11\r\nDU=10\r\n"), 5,
     "gt.cnf:1: error: FG is 40"},
};

// The number the first error names: where its report cannot be logged, the
// number the run then ends with.
int namedStatus(const std::string& output) {
  // A dot does not match a line end, so the match runs from the first ": error: " to the end of
  // that line. Warnings and the closing summary do not contain this text.
  const std::regex errorLine(R"(: error: .*)");
  std::smatch line;
  if (!std::regex_search(output, line, errorLine)) return 0;
  // The matches in number point into the searched string, so it needs a named copy that outlives
  // them; a temporary from str() would not do.
  const std::string text = line.str();
  std::smatch number;
  // This has to be tried before the general pattern, which takes the leftmost number on the line
  // and could pick that of the first failure instead of the one the run ends with.
  if (std::regex_search(text, number, std::regex(R"(the run ends with (\d+))"))) {
    return std::stoi(number[1]);
  }
  // Group 1 is the wording and group 2 the number: "a run stops here with error code 249" gives
  // 249.
  if (std::regex_search(text, number, std::regex(R"((run-time error|error code) (\d+))"))) {
    return std::stoi(number[2]);
  }
  // No row expects -1, so an error line without a number fails the comparison instead of passing
  // as "no error", which is 0.
  return -1;
}

// The run, with the pipe fed those bytes once the run opens it.
LumovRun runFed(const TempDir& area, const LumovInvocation& invocation, const char* pipe,
                const std::string& bytes) {
  if (pipe == nullptr) return runLumov(area, invocation);
  // The run must be started before the pipe is opened, since it is the reader that the open below
  // waits for.
  LumovProcess process = spawnLumov(area, invocation);
  const std::string fifo = area.at(areaFile(pipe));
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  int writer = -1;
  // Three things end the wait: the pipe is open, the run has ended without opening it, or ten
  // seconds have passed.
  while (writer < 0 && !hasEnded(process) && Clock::now() < deadline) {
    // With O_NONBLOCK, opening a pipe for writing fails at once while nobody has it open for
    // reading. Trying again every 5 ms thus finds the moment the run opens it, where a blocking
    // open could hang the test for good.
    writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(writer, 0) << "the run never opened the pipe";
  if (writer >= 0) {
    // The bytes go out in a single write, so they must fit in the pipe's buffer; a short write
    // fails the expectation.
    EXPECT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Closing the last writing end is what gives the reader its end of file; while it stayed open
    // the run would wait for more.
    close(writer);
  }
  return awaitLumov(process);
}

class SetUpCheckTest : public ::testing::TestWithParam<CheckedSetUp> {};

// The check goes first and the real run second on the same tree: the check must leave the tree as
// it was, while the run may rewrite listings and the log, after which the check would judge a
// different set-up.
TEST_P(SetUpCheckTest, NamesWhatARunMeetsAndWritesNothing) {
  const CheckedSetUp& c = GetParam();
  TempDir area;
  writeStandardArea(area);
  LumovInvocation invocation;
  c.change(area, invocation);
  std::string piped;
  if (c.pipe != nullptr) {
    // The bytes are read before the file is removed, and after the change, so the run is fed what
    // the row's change wrote.
    piped = area.read(areaFile(c.pipe));
    const std::string fifo = area.at(areaFile(c.pipe));
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  }

  // Copied after the change, so that a row's altered or erased GTPATH holds for the check as well
  // as for the run.
  LumovInvocation check = invocation;
  check.arguments = {"--check"};
  // Longer than the 3 seconds allowed below, so a check that is merely slow is still caught by the
  // measured time.
  check.timeoutSeconds = 10;
  const std::map<std::string, std::string> before = treeState(area.at(driveFolder));
  const auto start = Clock::now();
  const LumovRun checked = runLumov(area, check);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_EQ(treeState(area.at(driveFolder)), before) << "the check changed the tree";
  // The screen log would lie in the area itself, outside the drive folder, so the comparison of
  // trees does not cover it.
  EXPECT_FALSE(area.exists("screen.log")) << "the check wrote a screen log";
  EXPECT_LT(seconds, 3.0) << "the check waited";

  EXPECT_NE(checked.output.find(c.finding), std::string::npos) << checked.output;
  EXPECT_EQ(checked.errors, "");
  EXPECT_EQ(namedStatus(checked.output), c.status) << checked.output;
  // The check's own status tells only whether there was an error: 1 for any number named, 0 when
  // there are just warnings, as for CountBelowTable.
  EXPECT_EQ(checked.exitStatus, c.status == 0 ? 0 : 1) << checked.output;

  // This uses the invocation without --check. Its status must be the one the check named, and the
  // check's output is added to the message so that a disagreement shows both sides.
  const LumovRun run = runFed(area, invocation, c.pipe, piped);
  EXPECT_EQ(run.exitStatus, c.status) << run.errors << "\nthe check said:\n" << checked.output;
}

INSTANTIATE_TEST_SUITE_P(SetUps, SetUpCheckTest, ::testing::ValuesIn(setUps),
                         [](const ::testing::TestParamInfo<CheckedSetUp>& info) {
                           return std::string(info.param.name);
                         });

// Every line a finding as compilers write them, then the summary.
TEST(SetUpCheckOutput, FindingLinesThenTheSummary) {
  TempDir area;
  writeStandardArea(area);
  write(area, "GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\nND=2\r\n");
  write(area, "GT/gt.cnf", "");
  fs::remove(area.at(areaFile("files/two/files.bbs")));
  LumovInvocation check;
  check.arguments = {"--check"};
  const LumovRun checked = runLumov(area, check);
  const std::string drive = area.at(driveFolder);
  // The whole output is compared, so the order counts too: settings, colours, then the directory's
  // list, and last the summary with its singular "1 error".
  EXPECT_EQ(checked.output,
            drive +
                "/GT/lv.cnf:3: warning: ND is given again (first at line 1): a run uses the "
                "last\n" +
                drive +
                "/GT/gt.cnf: warning: no colour is set (FG, HF, WR, WF, DU): every screen is "
                "drawn black on black\n" +
                drive +
                "/files/two/files.bbs: error: not found: a run stops here with run-time error 53, "
                "File NOT Found\n"
                "lumov --check: 1 error, 2 warnings\n");
  EXPECT_EQ(checked.exitStatus, 1);
}

// A files.bbs that is a link of another user: the check and the run agree,
// whether the run follows such a link or refuses it (75).
TEST(SetUpCheckLinks, AnotherUsersLinkAsTheRunTakesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user";
  TempDir area;
  writeStandardArea(area);
  const std::string list = area.at(areaFile("files/one/files.bbs"));
  fs::rename(list, area.at("elsewhere.bbs"));
  fs::create_symlink(area.at("elsewhere.bbs"), list);
  // lchown changes the owner of the link itself; chown would follow it and change elsewhere.bbs,
  // leaving the link with its first owner.
  ASSERT_EQ(lchown(list.c_str(), nobody, nobody), 0);
  LumovInvocation check;
  check.arguments = {"--check"};
  const LumovRun checked = runLumov(area, check);
  const LumovRun run = runLumov(area, LumovInvocation{});
  EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 75) << run.errors;
  // Both outcomes are covered by one comparison: 0 means the check printed no error line, 75 means
  // its first error names 75.
  EXPECT_EQ(namedStatus(checked.output), run.exitStatus) << checked.output;
  EXPECT_EQ(checked.exitStatus, run.exitStatus == 0 ? 0 : 1);
}

// Only the whole command line asks for the check.
TEST(SetUpCheckOutput, OnlyAsTheWholeCommandLine) {
  TempDir area;
  writeStandardArea(area);
  LumovInvocation invocation;
  // With a second argument the line is taken as an ordinary run's, which ends with 250; the
  // absence of the summary's "lumov --check" shows that no check was made.
  invocation.arguments = {"--check", "/Q1"};
  const LumovRun run = runLumov(area, invocation);
  EXPECT_EQ(run.exitStatus, 250);
  EXPECT_EQ(run.output.find("lumov --check"), std::string::npos);
}

}  // namespace

}  // namespace lumov
