#include "listing/conversion_pass.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "errors/errors.h"
#include "foundation/console.h"
#include "foundation/disk.h"
#include "foundation/run_time_error.h"
#include "foundation/text.h"
#include "foundation/work_bounds.h"
#include "listing/work_ahead.h"
#include "platform/pending_temporaries.h"
#include "support/archive_builder.h"
#include "support/injected_faults.h"
#include "support/memory_disk.h"
#include "support/palette.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

// Stands in a listing where an entry has no description. At 42 characters it stays on the entry's
// own line, within the limit of forty-five.
const std::string noDescription = "--} Lumov v4.4 Reports: - DESC Not Found -";

// The text of a row from a column on, as many characters as expected holds.
std::string shownAt(int row, int column, std::size_t length) {
  return cellsText(screen(), row, column, static_cast<int>(length));
}

// Row and column count from 1 as in the other helpers, while the cells count from 0: colourAt(13,
// 30) reads cells[12][29].
int colourAt(int row, int column) {
  return screen().cells[row - 1][column - 1].colour;
}

// Every file below a directory, as relative paths.
std::set<std::string> filesUnder(const std::string& root) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    names.insert(std::filesystem::relative(item.path(), root).generic_string());
  }
  return names;
}

// Row 17 each time the total line has just been written (the cursor then
// stands at the start of row 18, where nothing else leaves it).
struct TotalWatchingHost : TestHost {
  // One text for each time the total was shown, in order, so a skipped or doubled update shows up
  // as well as a wrong number.
  std::vector<std::string> totals;
  void screenChanged(const Screen& s) override {
    // Columns 11 to 44 of the row. The total line is exactly 34 characters long when the number
    // has two digits, as in "[  10  ]"; a shorter or longer number would need another length here.
    if (s.row == 18 && s.column == 1) totals.push_back(rowText(s, 17).substr(10, 34));
  }
};

// Every case twice: each directory converted in turn, and the lines converted
// on three worker threads while the program shows and logs them.
class ConversionPass : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { useHost(useTestHost()); }

  void useHost(TestHost& newHost) {
    host = &newHost;
    host->spareThreads = GetParam();
    host->environment["LUMOV_DRIVE_C"] = dir.path();
    dir.makeDirectory("PD");
    dir.makeDirectory("GT");
    run.proDoorPath = "C:\\PD";
    run.errorLogDir = "C:\\GT";
    usePalette(run);
  }

  // Directory n of the table at C:\FILES\<name> holding that files.bbs.
  void addDirectory(std::int64_t n, const std::string& name, const std::string& filesBbs) {
    setTableEntry(run.directoryTable, n, "C:\\FILES\\" + name);
    dir.write("FILES/" + name + "/files.bbs", filesBbs);
  }

  // Takes a float because the setting is one; FractionalLastDirectory passes 2.5.
  void normalRun(float lastDirectory) { run.lastDirectory = lastDirectory; }

  void quickRun(const std::vector<std::pair<std::string, std::string>>& numbersAndPaths) {
    run.quickMode = "YES";
    std::int64_t k = 0;
    for (const auto& [number, path] : numbersAndPaths) {
      ++k;
      setTableEntry(run.quickDirectories, k, number);
      setTableEntry(run.quickPaths, k, path);
    }
    run.lastDirectory = static_cast<float>(k);
  }

  // The run-time error number the pass ends with, 0 when it returns.
  // The pass's failure, number 0 when there is none.
  // Work given up at a failure is let go by its worker at its next line, as
  // the process would end: the tree is looked at once it has.
  RunTimeError passFailure() {
    RunTimeError failure(0, "");
    try {
      runConversionPass(run);
    } catch (const RunTimeError& error) {
      // Other kinds of exception are not turned into a result: they leave the test body and fail
      // the test.
      failure = error;
    }
    while (!workersIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return failure;
  }
  int failureOfPass() { return passFailure().number; }

  TempDir dir;
  // Not owned: it points at the shared test host or at a host local to the test body.
  TestHost* host = nullptr;
  RunSettings run;
};

TEST_P(ConversionPass, NormalRunOfThreeDirectories) {
  // The table holds the first path in small letters: it is opened upper-cased.
  setTableEntry(run.directoryTable, 1, "c:\\files\\comm");
  // One entry for each rule of a line: a size in K that becomes bytes (300 * 1024 = 307200), a "*"
  // kept before the description, a comma turned into a blank, a date with a one-digit month, an
  // empty line, and a description too long for one row.
  dir.write("FILES/comm/files.bbs",
            "Communication programs\r\n"
            " -----\r\n"
            "TELIX.ZIP    300 01-14-90*Telix, the terminal program\r\n"
            "QMODEM.ZIP    12  1-02-90 \r\n"
            "\r\n"
            "BIGDESC.ZIP    2 12-31-89 A long description that goes on past the forty-five "
            "column limit\r\n");
  addDirectory(2, "GAMES", "CHESS.ZIP     40 02-01-90 Chess\r\n");
  // An empty files.bbs must still give a listing, and that listing must be empty.
  addDirectory(3, "NEW", "");
  normalRun(3);

  EXPECT_EQ(failureOfPass(), 0);

  // What stands before a description is 13 + 8 + 2 + 8 + 2 = 33 characters wide. The second row of
  // the long description begins with 33 blanks, so its text lines up under the first.
  EXPECT_EQ(dir.read("PD/dir1"),
            "Communication programs\r\n"
            " -----\r\n"
            "TELIX.ZIP    "
            "  307200"
            "  "
            "01-14-90"
            " *"
            "Telix  the terminal program\r\n"
            "QMODEM.ZIP   "
            "   12288"
            "  "
            "01-02-90"
            "  "
            "--} Lumov v4.4 Reports: - DESC Not "
            "Found -\r\n"
            "\r\n"
            "BIGDESC.ZIP  "
            "    2048"
            "  "
            "12-31-89"
            "  "
            "A long description that goes on past\r\n"
            "                                "
            " the forty-five column limit\r\n");
  EXPECT_EQ(dir.read("PD/dir2"),
            "CHESS.ZIP    "
            "   40960"
            "  "
            "02-01-90"
            "  "
            "Chess\r\n");
  EXPECT_TRUE(dir.exists("PD/dir3"));
  EXPECT_EQ(dir.read("PD/dir3"), "");
  // The exact set shows that no temporary file stays in the directory once the listings are in
  // place.
  EXPECT_EQ(filesUnder(dir.at("PD")), (std::set<std::string>{"dir1", "dir2", "dir3"}));

  // The directory is reported in capitals and the file name in small letters, whatever case the
  // table and files.bbs use.
  EXPECT_EQ(dir.read("GT/Lumov.Err"), "NO Description Found For:  C:\\FILES\\COMM\\qmodem.zip\r\n");
  // 300 + 12 + 2 from the first directory and 40 from the second; free and empty lines add
  // nothing.
  EXPECT_EQ(run.totalKBytes, 354);
  // Set to k + 1 as each directory is finished, so after the third it is 4, one past the last.
  EXPECT_EQ(run.firstDirectory, 4);
  EXPECT_EQ(run.currentDirectoryPath, "C:\\FILES\\NEW");
  EXPECT_EQ(run.currentInputFile, "C:\\FILES\\NEW\\files.bbs");
}

TEST_P(ConversionPass, BannerAndProgressRows) {
  addDirectory(1, "COMM", "A.ZIP          1 01-14-90 Text\r\n");
  normalRun(1);
  ASSERT_EQ(failureOfPass(), 0);

  EXPECT_EQ(shownAt(13, 30, 21), "Lumov [ NORMAL ] Mode");
  EXPECT_EQ(colourAt(13, 30), paletteDU);
  EXPECT_EQ(colourAt(13, 38), paletteHF);
  EXPECT_EQ(colourAt(13, 44), paletteDU);
  EXPECT_EQ(shownAt(14, 29, 23), " " + std::string(21, '-') + " ");
  EXPECT_EQ(colourAt(14, 50), paletteFG);
  EXPECT_EQ(shownAt(15, 25, 30), " * Up_Dating - ALL - File(s) *");
  EXPECT_EQ(colourAt(15, 26), paletteWF);

  EXPECT_EQ(shownAt(17, 11, 34), "Total K-bytes on System = [  1  ] ");
  EXPECT_EQ(colourAt(17, 11), paletteWF);
  EXPECT_EQ(colourAt(17, 37), paletteHF);
  EXPECT_EQ(colourAt(17, 40), paletteDU);
  EXPECT_EQ(colourAt(17, 43), paletteHF);
  EXPECT_EQ(shownAt(18, 11, 23), "Lumov Now Creating.... ");
  EXPECT_EQ(colourAt(18, 11), paletteHF);
  EXPECT_EQ(shownAt(20, 15, 38), "Input File   = C:\\FILES\\COMM\\files.bbs");
  EXPECT_EQ(colourAt(20, 15), paletteWF);
  EXPECT_EQ(colourAt(20, 30), paletteDU);
  EXPECT_EQ(colourAt(20, 62), paletteDU);  // the last of the ten blanks
  EXPECT_EQ(shownAt(21, 15, 25), "Output File  = C:\\PD\\dir1");
  EXPECT_EQ(colourAt(21, 30), paletteDU);
  EXPECT_EQ(colourAt(21, 48), paletteDU);  // the last of the nine blanks
  EXPECT_EQ(screen().row, 18);             // after the total line of the one entry
  EXPECT_EQ(screen().column, 1);
}

TEST_P(ConversionPass, ProgressBlanksWipeOnlyTenAndNineCharacters) {
  addDirectory(1, "A_RATHER_LONG_NAME", "");
  addDirectory(2, "B", "");
  normalRun(2);
  ASSERT_EQ(failureOfPass(), 0);

  const std::string first = "C:\\FILES\\A_RATHER_LONG_NAME\\files.bbs" + std::string(10, ' ');
  const std::string second = "C:\\FILES\\B\\files.bbs" + std::string(10, ' ');
  // The long path has 37 characters and the short one 20. The short one with its ten blanks covers
  // 30 columns, so "les.bbs", the last seven characters of the long path, stays visible after it.
  std::string expected = second + first.substr(second.size());
  EXPECT_EQ(shownAt(20, 30, expected.size()), expected);
}

TEST_P(ConversionPass, QuickModeInTheOrderGiven) {
  dir.write("FILES/E/files.bbs", "E.ZIP          5 01-14-90 \r\n");
  dir.write("FILES/B/files.bbs", "B.ZIP          2 01-14-90 \r\n");
  // Listing numbers out of order on purpose: the pass must follow the list, which the log and the
  // last output name on the screen then show.
  quickRun({{"5", "C:\\FILES\\E"}, {"2", "C:\\FILES\\B"}});
  ASSERT_EQ(failureOfPass(), 0);

  EXPECT_EQ(filesUnder(dir.at("PD")), (std::set<std::string>{"dir2", "dir5"}));
  EXPECT_EQ(dir.read("PD/dir5").substr(0, 13), "E.ZIP        ");
  EXPECT_EQ(dir.read("PD/dir2").substr(0, 13), "B.ZIP        ");
  EXPECT_EQ(dir.read("GT/Lumov.Err"),
            "NO Description Found For:  C:\\FILES\\E\\e.zip\r\n"
            "NO Description Found For:  C:\\FILES\\B\\b.zip\r\n");
  // Counts places in the list, not listing numbers: two entries done give 3.
  EXPECT_EQ(run.firstDirectory, 3);

  EXPECT_EQ(shownAt(13, 30, 20), "Lumov [ QUICK ] Mode");
  EXPECT_EQ(shownAt(14, 29, 22), " " + std::string(20, '-') + " ");
  EXPECT_EQ(shownAt(15, 22, 37), " * Up_Dating ONLY Requested File(s) *");
  EXPECT_EQ(shownAt(21, 15, 25), "Output File  = C:\\PD\\dir2");
}

TEST_P(ConversionPass, QuickEntryAsTypedNamesTheListing) {
  addDirectory(3, "THREE", "C.ZIP          1 01-14-90 Text\r\n");
  // The entry goes into the file name as text. Turning it into a number and back would give dir3
  // and lose the leading zero.
  quickRun({{"03", "C:\\FILES\\THREE"}});
  ASSERT_EQ(failureOfPass(), 0);
  EXPECT_EQ(filesUnder(dir.at("PD")), (std::set<std::string>{"dir03"}));
}

TEST_P(ConversionPass, TotalShownAfterEveryEntry) {
  TotalWatchingHost watching;
  setHost(watching);
  resetConsole();
  // Needed after setHost, because the variables and threads that SetUp arranged went to the host
  // used before.
  useHost(watching);
  // The free line shows no total. The size 0 adds 1, and 2.5 is added in full but shown without
  // its fraction: 10, then 11, then 13.5 shown as 13.
  addDirectory(1, "UTIL",
               "A.ZIP         10 01-14-90 Ten\r\n"
               "Free line\r\n"
               "B.ZIP          0 01-14-90 Counts as one\r\n"
               "C.ZIP        2.5 01-14-90 Two and a half\r\n");
  normalRun(1);
  ASSERT_EQ(failureOfPass(), 0);

  EXPECT_EQ(watching.totals, (std::vector<std::string>{
                                 "Total K-bytes on System = [  10  ]",
                                 "Total K-bytes on System = [  11  ]",
                                 "Total K-bytes on System = [  13  ]",
                             }));
  EXPECT_EQ(run.totalKBytes, 13.5f);
}

TEST_P(ConversionPass, TotalRunsOverAllDirectories) {
  run.totalKBytes = 100;  // the pass adds to what is there and never resets it
  addDirectory(1, "A", "A.ZIP          3 01-14-90 Text\r\n");
  addDirectory(2, "B", "B.ZIP          4 01-14-90 Text\r\n");
  normalRun(2);
  ASSERT_EQ(failureOfPass(), 0);
  // 100 from before the pass, then 3 and 4.
  EXPECT_EQ(run.totalKBytes, 107);
  EXPECT_EQ(shownAt(17, 37, 9), "[  107  ]");
}

struct LogSwitchCase {
  const char* errorLogOff;
  bool logged;
};

TEST_P(ConversionPass, MissingDescriptionReportOnlyWhileLogIsOn) {
  // The log is on for "FALSE" in capitals; the same word in small letters, or an empty value,
  // leaves it off like "TRUE".
  const LogSwitchCase cases[] = {{"FALSE", true}, {"TRUE", false}, {"false", false}, {"", false}};
  for (const LogSwitchCase& c : cases) {
    // Lines are appended, so the log of the case before would otherwise be found again here.
    std::filesystem::remove(dir.at("GT/Lumov.Err"));
    // A whole new set of settings, so that the total and the directory numbers of the case before
    // do not carry over.
    RunSettings fresh;
    fresh.proDoorPath = run.proDoorPath;
    fresh.errorLogDir = run.errorLogDir;
    run = fresh;
    run.errorLogOff = c.errorLogOff;
    setTableEntry(run.directoryTable, 1, "c:\\files\\util");
    // Only the first entry is to be reported: one whose description starts with a dot gets no line
    // in the log.
    dir.write("FILES/UTIL/files.bbs",
              "WIDGET.ZIP     7 01-14-90  \r\n"
              "NOTE.TXT       1 01-14-90 .hidden on purpose\r\n"
              "KEPT.ZIP       1 01-14-90 Described\r\n");
    normalRun(1);
    ASSERT_EQ(failureOfPass(), 0) << c.errorLogOff;
    if (c.logged) {
      EXPECT_EQ(dir.read("GT/Lumov.Err"),
                "NO Description Found For:  C:\\FILES\\UTIL\\widget.zip\r\n");
    } else {
      EXPECT_FALSE(dir.exists("GT/Lumov.Err")) << '"' << c.errorLogOff << '"';
    }
  }
}

TEST_P(ConversionPass, ReportIsAppendedToAnExistingLog) {
  dir.write("GT/Lumov.Err", "Earlier message\r\n");
  // The text "(none)" is reported as a missing description, just as an empty one is.
  addDirectory(1, "UTIL", "WIDGET.ZIP     7 01-14-90 (none)\r\n");
  normalRun(1);
  ASSERT_EQ(failureOfPass(), 0);
  EXPECT_EQ(dir.read("GT/Lumov.Err"),
            "Earlier message\r\nNO Description Found For:  C:\\FILES\\UTIL\\widget.zip\r\n");
}

TEST_P(ConversionPass, LogThatCannotBeOpenedEndsThePass) {
  dir.write("PD/dir1", "old\r\n");
  run.errorLogDir = "C:\\NOPE";
  // The entry has no description, so it needs a log line, and that first line is what opens the
  // log.
  addDirectory(1, "UTIL", "WIDGET.ZIP     7 01-14-90 \r\n");
  normalRun(1);
  // The log is written before the listing is put in place, so the failure leaves the old dir1 and
  // nothing beside it.
  EXPECT_EQ(failureOfPass(), 76);
  EXPECT_EQ(dir.read("PD/dir1"), "old\r\n");
  EXPECT_EQ(filesUnder(dir.at("PD")), (std::set<std::string>{"dir1"}));
}

TEST_P(ConversionPass, MissingFilesBbsLeavesItsListingAndTheRestAlone) {
  addDirectory(1, "A", "A.ZIP          1 01-14-90 Text\r\n");
  setTableEntry(run.directoryTable, 2, "C:\\FILES\\B");
  // The directory exists and only its files.bbs is missing, which gives 53; a missing directory
  // gives 76.
  dir.makeDirectory("FILES/B");
  addDirectory(3, "C", "C.ZIP          1 01-14-90 Text\r\n");
  dir.write("PD/dir2", "old two\r\n");
  dir.write("PD/dir3", "old three\r\n");
  normalRun(3);

  EXPECT_EQ(failureOfPass(), 53);
  EXPECT_EQ(dir.read("PD/dir1"), "A.ZIP            1024  01-14-90  Text\r\n");
  EXPECT_EQ(dir.read("PD/dir2"), "old two\r\n");
  EXPECT_EQ(dir.read("PD/dir3"), "old three\r\n");
  EXPECT_EQ(filesUnder(dir.at("PD")), (std::set<std::string>{"dir1", "dir2", "dir3"}));
  // The names are shown before the files are opened, so the screen and the settings point at the
  // directory that failed.
  EXPECT_EQ(shownAt(20, 30, 20), "C:\\FILES\\B\\files.bbs");
  EXPECT_EQ(shownAt(21, 30, 10), "C:\\PD\\dir2");
  EXPECT_EQ(run.currentInputFile, "C:\\FILES\\B\\files.bbs");
  // Directory 1 moved it to 2 when it was finished; the failure came before directory 2 could move
  // it on.
  EXPECT_EQ(run.firstDirectory, 2);
}

TEST_P(ConversionPass, MissingDirectoryIsPathNotFound) {
  setTableEntry(run.directoryTable, 1, "C:\\FILES\\GONE");
  normalRun(1);
  EXPECT_EQ(failureOfPass(), 76);
  EXPECT_TRUE(filesUnder(dir.at("PD")).empty());
}

TEST_P(ConversionPass, MissingProDoorDirectoryAfterTheInputIsOpened) {
  addDirectory(1, "A", "A.ZIP          1 01-14-90 Text\r\n");
  run.proDoorPath = "C:\\NOPE";
  normalRun(1);
  EXPECT_EQ(failureOfPass(), 76);
  // Opening the listing fails before the first line is read, so not even the first entry is
  // counted.
  EXPECT_EQ(run.totalKBytes, 0);  // no line was converted
}

TEST_P(ConversionPass, InputIsOpenedBeforeTheListing) {
  setTableEntry(run.directoryTable, 1, "C:\\FILES\\A");
  dir.makeDirectory("FILES/A");
  run.proDoorPath = "C:\\NOPE";
  normalRun(1);
  // Both files would fail here. Getting 53 and not the 76 of the missing ProDoor directory shows
  // which one was tried first.
  EXPECT_EQ(failureOfPass(), 53);
}

struct WriteFailureCase {
  const char* what;
  int entries;
  std::int64_t failingWrite;
};

TEST_P(ConversionPass, WriteFailureLeavesTheOldListing) {
  // 2000 entries fill the output buffer and force a write during conversion, while 3 entries stay
  // in it until the listing is closed. The first write is therefore the right one to fail in both
  // cases.
  const WriteFailureCase cases[] = {
      {"while converting", 2000, 1},
      {"in the last write, at closing", 3, 1},
  };
  for (const WriteFailureCase& c : cases) {
    std::string filesBbs;
    for (int i = 0; i < c.entries; ++i) {
      filesBbs += "A.ZIP          1 01-14-90 Some description text\r\n";
    }
    addDirectory(1, "A", filesBbs);
    dir.write("PD/dir1", "old listing\r\n");
    run.firstDirectory = 1;
    normalRun(1);
    {
      // A full disk is reported as 61. The block limits the faults to the run itself.
      InjectedFaults faults(HostOperation::write, c.failingWrite, ENOSPC, true);
      EXPECT_EQ(failureOfPass(), 61) << c.what;
    }
    EXPECT_EQ(dir.read("PD/dir1"), "old listing\r\n") << c.what;
    EXPECT_EQ(filesUnder(dir.at("PD")), (std::set<std::string>{"dir1"})) << c.what;
  }
}

// The files written aside at once, counted now and then while the program
// shows the directory in turn, slowly enough for the workers to finish every
// directory they may be ahead by.
struct AsideCountingHost : TestHost {
  std::string proDoorDirectory;
  int calls = 0;
  int most = 0;
  void screenChanged(const Screen&) override {
    if (++calls % 500 != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    int aside = 0;
    for (const auto& item : std::filesystem::directory_iterator(proDoorDirectory)) {
      if (item.path().filename().string().rfind(".lumov-", 0) == 0) ++aside;
    }
    most = std::max(most, aside);
  }
};

// However far the workers get ahead, the files written aside at once stay
// within the room the host keeps for them, and fill it.
TEST_P(ConversionPass, TheFilesWrittenAsideFitTheirRoom) {
  AsideCountingHost counting;
  setHost(counting);
  resetConsole();
  useHost(counting);
  counting.proDoorDirectory = dir.at("PD");
  std::string filesBbs;
  for (int i = 0; i < 5000; ++i) filesBbs += "A.ZIP          1 01-14-90 Some description\r\n";
  for (long n = 1; n <= 24; ++n) addDirectory(n, "D" + std::to_string(n), filesBbs);
  normalRun(24);
  ASSERT_EQ(failureOfPass(), 0);
  EXPECT_LE(counting.most, filesWrittenAside);
  EXPECT_LE(filesWrittenAside, temporaryRoom());
  if (GetParam() > 0) {
    EXPECT_GE(counting.most, filesWrittenAside - 1) << "the room is never used";
  }
  EXPECT_EQ(run.totalKBytes, 24 * 5000);
}

// A shortage met in turn while workers run is met again once they are gone,
// in the last directory too, where no directory is ahead: here the disk is
// full for one write of directory 2's listing, converted in its turn (its
// folder holds the log). Without workers the shortage is the run's failure.
TEST_P(ConversionPass, AShortageInTheLastDirectoryIsMetAgainWithoutWorkers) {
  addDirectory(1, "A", "A.ZIP          1 01-14-90 Text\r\n");
  setTableEntry(run.directoryTable, 2, "C:\\GT");
  dir.write("GT/files.bbs", "B.ZIP          1 01-14-90 Text\r\n");
  dir.write("PD/dir1", "old listing 1\r\n");
  dir.write("PD/dir2", "old listing 2\r\n");
  normalRun(2);
  int failure;
  {
    InjectedFaults faults(HostOperation::write, 2, ENOSPC);
    faults.onThisThreadOnly();
    failure = failureOfPass();
  }
  if (GetParam() == 0) {
    EXPECT_EQ(failure, 61);
    EXPECT_EQ(dir.read("PD/dir2"), "old listing 2\r\n");
  } else {
    EXPECT_EQ(failure, 0);
    EXPECT_EQ(dir.read("PD/dir2"), "B.ZIP            1024  01-14-90  Text\r\n");
  }
  EXPECT_EQ(dir.read("PD/dir1"), "A.ZIP            1024  01-14-90  Text\r\n");
}

// A read that fails in the middle of a files.bbs, after the lines of its
// first two reads: every entry before it is added to the total and its log
// line is in the log, as converting line by line leaves them; then the
// failure is reported.
TEST_P(ConversionPass, AReadFailingMidDirectoryKeepsTheEntriesBeforeIt) {
  std::string filesBbs;
  long entriesRead = 0, reportsRead = 0;
  std::string expectedLog;
  for (int i = 1; i <= 3000; ++i) {
    const bool described = i % 20 != 0;
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    std::string line = name + std::string(15 - name.size(), ' ') + "1 01-14-90";
    if (described) line += " Some description text";
    line += "\r\n";
    if (filesBbs.size() + line.size() <= 2 * 32 * 1024) {
      ++entriesRead;
      if (!described) {
        ++reportsRead;
        expectedLog +=
            "NO Description Found For:  C:\\FILES\\A\\f" + std::to_string(i) + ".zip\r\n";
      }
    }
    filesBbs += line;
  }
  addDirectory(1, "A", filesBbs);
  normalRun(1);
  {
    InjectedFaults faults(HostOperation::read, 3, EIO);
    EXPECT_EQ(failureOfPass(), 57);
  }
  EXPECT_EQ(run.totalKBytes, static_cast<float>(entriesRead));
  ASSERT_GT(reportsRead, 0);
  const std::string log = dir.read("GT/Lumov.Err");
  EXPECT_EQ(log.substr(0, expectedLog.size()), expectedLog);
  EXPECT_TRUE(log.find("NO Description Found For:  C:\\FILES\\A\\f" +
                       std::to_string(20 * (reportsRead + 1)) + ".zip") == std::string::npos);
  EXPECT_FALSE(dir.exists("PD/dir1"));
}

TEST_P(ConversionPass, ListingThatCannotBeReplacedFailsBeforeAnythingIsWritten) {
  addDirectory(1, "A", "A.ZIP          1 01-14-90 Text\r\n");
  normalRun(1);

  dir.write("PD/dir1", "old listing\r\n");
  std::filesystem::permissions(dir.at("PD/dir1"), std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
  EXPECT_EQ(failureOfPass(), 75) << "read-only";
  EXPECT_EQ(dir.read("PD/dir1"), "old listing\r\n");
  EXPECT_EQ(filesUnder(dir.at("PD")), (std::set<std::string>{"dir1"}));

  // Windows removes no read-only file.
  std::filesystem::permissions(dir.at("PD/dir1"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  std::filesystem::remove(dir.at("PD/dir1"));
  dir.makeDirectory("PD/dir1/inside");
  EXPECT_EQ(failureOfPass(), 75) << "a directory";
  EXPECT_EQ(filesUnder(dir.at("PD")), (std::set<std::string>{"dir1", "dir1/inside"}));
}

struct BadQuickEntryCase {
  const char* entry;
  bool filesBbsPresent;
  const char* proDoorPath;
  int failure;
};

TEST_P(ConversionPass, QuickEntryThatWouldLeaveTheProDoorDirectory) {
  // The entry is put after "dir", so the first one would lead from C:\PD\dir1 up two levels and
  // into C:\GT\lv.cnf. Separators and colons alike end in 64.
  const BadQuickEntryCase cases[] = {
      {"1\\..\\..\\GT\\lv.cnf", true, "C:\\PD", 64},
      {"\\x", true, "C:\\PD", 64},
      {"C:3", true, "C:\\PD", 64},
      {"1:", true, "C:\\PD", 64},
      {"1\\x", true, "C:\\NOPE", 64},  // the ProDoor directory is not looked at
      {"1\\x", false, "C:\\PD", 53},   // the input is opened first
  };
  dir.write("PD/dir1", "old listing\r\n");
  for (const BadQuickEntryCase& c : cases) {
    std::filesystem::remove_all(dir.at("FILES"));
    dir.makeDirectory("FILES/A");
    if (c.filesBbsPresent) dir.write("FILES/A/files.bbs", "A.ZIP          1 01-14-90 Text\r\n");
    // Taken from the top of the drive and not from PD, so that a file written outside the ProDoor
    // directory is noticed.
    std::set<std::string> before = filesUnder(dir.path());
    run = RunSettings{};
    run.proDoorPath = c.proDoorPath;
    run.errorLogDir = "C:\\GT";
    quickRun({{c.entry, "C:\\FILES\\A"}});

    EXPECT_EQ(failureOfPass(), c.failure) << c.entry;
    EXPECT_EQ(filesUnder(dir.path()), before) << c.entry;
    EXPECT_EQ(dir.read("PD/dir1"), "old listing\r\n");
  }
}

TEST_P(ConversionPass, NoDirectoriesShowsOnlyTheBanner) {
  addDirectory(1, "A", "A.ZIP          1 01-14-90 Text\r\n");
  normalRun(0);
  ASSERT_EQ(failureOfPass(), 0);
  EXPECT_TRUE(filesUnder(dir.at("PD")).empty());
  EXPECT_EQ(shownAt(13, 30, 21), "Lumov [ NORMAL ] Mode");
  EXPECT_EQ(shownAt(18, 1, 80), std::string(80, ' '));
  // The loop from 1 to 0 never runs, so this keeps its initial value.
  EXPECT_EQ(run.firstDirectory, 1);
  EXPECT_EQ(run.totalKBytes, 0);
}

TEST_P(ConversionPass, FractionalLastDirectory) {
  addDirectory(1, "A", "");
  addDirectory(2, "B", "");
  addDirectory(3, "C", "");
  normalRun(2.5f);
  ASSERT_EQ(failureOfPass(), 0);
  // The pass goes on while k <= 2.5: 1 and 2 are done, 3 is not.
  EXPECT_EQ(filesUnder(dir.at("PD")), (std::set<std::string>{"dir1", "dir2"}));
  EXPECT_EQ(run.firstDirectory, 3);
}

TEST_P(ConversionPass, FiveHundredDirectoriesLikeThree) {
  const std::int64_t count = 500;
  for (std::int64_t n = 1; n <= count; ++n) {
    std::string name = "F" + std::to_string(n) + ".ZIP";
    name.resize(13, ' ');
    addDirectory(n, "D" + std::to_string(n), name + "  1 01-14-90 Text\r\n");
  }
  normalRun(count);
  ASSERT_EQ(failureOfPass(), 0);
  EXPECT_EQ(filesUnder(dir.at("PD")).size(), static_cast<std::size_t>(count));
  EXPECT_EQ(dir.read("PD/dir500"),
            "F500.ZIP     "
            "    1024"
            "  "
            "01-14-90"
            "  "
            "Text\r\n");
  EXPECT_EQ(dir.read("PD/dir1"),
            "F1.ZIP       "
            "    1024"
            "  "
            "01-14-90"
            "  "
            "Text\r\n");
  EXPECT_EQ(run.firstDirectory, 501);
  EXPECT_EQ(shownAt(21, 15, 27), "Output File  = C:\\PD\\dir500");
}

// DZ and CF on a disk in memory: what they look up, and how their failures end.
struct LookupDisk : MemoryDisk {
  std::vector<std::string> calls;  // "kindOf NAME", "fileNames NAME"
  std::string failing;             // a call that fails with 57
  std::int64_t failReadsOf = -1;   // a descriptor whose reads fail with 57

  FileKind kindOf(const std::string& name) override {
    record("kindOf " + name);
    return MemoryDisk::kindOf(name);
  }
  std::vector<std::string> fileNames(const std::string& directory) override {
    record("fileNames " + directory);
    return MemoryDisk::fileNames(directory);
  }
  OpenedFile open(const std::string& name, DiskAccess access) override {
    OpenedFile opened = MemoryDisk::open(name, access);
    if (name == failing) failReadsOf = opened.descriptor.number();
    return opened;
  }
  std::int64_t read(int descriptor, char* buffer, std::int64_t size) override {
    if (descriptor == failReadsOf) raiseRunTimeError(57, "");
    return MemoryDisk::read(descriptor, buffer, size);
  }
  void record(const std::string& call) {
    calls.push_back(call);
    if (call == failing) raiseRunTimeError(57, "");
  }
};

class ConversionPassUploadDescriptionsAndCheckFiles : public testing::Test {
 protected:
  void SetUp() override {
    useTestHost();
    setDisk(memory);
    run.proDoorPath = "C:\\PD";
    run.errorLogDir = "C:\\GT";
    memory.files["C:\\GT\\lv.cnf"] = "";
    memory.files["C:\\PD\\dir1"] = "old listing\r\n";
    setTableEntry(run.directoryTable, 1, "C:\\DL");
    memory.files["C:\\DL\\files.bbs"] =
        "WIDGET.ZIP     1 01-14-90\r\n"
        "GONE.ZIP       1 01-14-90 Gone, but listed\r\n";
    memory.files["C:\\DL\\WIDGET.ZIP"] =
        makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", "The widget"}});
    memory.files["C:\\DL\\EXTRA.ZIP"] = "";
    run.lastDirectory = 1;
  }

  int failureOfPass() {
    try {
      runConversionPass(run);
    } catch (const RunTimeError& failure) {
      return failure.number;
    }
    return 0;
  }

  std::string log() {
    return memory.files.count("C:\\GT\\Lumov.Err") ? memory.files["C:\\GT\\Lumov.Err"] : "<none>";
  }

  LookupDisk memory;
  RunSettings run;
};

TEST_F(ConversionPassUploadDescriptionsAndCheckFiles, WithoutTheKeysNothingIsLookedUp) {
  EXPECT_EQ(failureOfPass(), 0);
  EXPECT_EQ(memory.calls, std::vector<std::string>{});
  EXPECT_EQ(log(), "NO Description Found For:  C:\\DL\\widget.zip\r\n");
}

TEST_F(ConversionPassUploadDescriptionsAndCheckFiles, LogOff) {
  run.uploadDescriptions = "YES";
  run.checkFiles = "YES";
  run.errorLogOff = "TRUE";
  memory.failing = "fileNames C:\\DL";  // never listed
  EXPECT_EQ(failureOfPass(), 0);
  EXPECT_EQ(memory.files["C:\\PD\\dir1"],
            "WIDGET.ZIP       1024  01-14-90  The widget\r\n"
            "GONE.ZIP         1024  01-14-90  Gone  but listed\r\n");
  EXPECT_EQ(log(), "<none>");
  EXPECT_EQ(memory.calls, std::vector<std::string>{"kindOf C:\\DL\\WIDGET.ZIP"});
}

TEST_F(ConversionPassUploadDescriptionsAndCheckFiles, FailuresToLookKeepTheOldListing) {
  const struct {
    std::string uploadDescriptions, checkFiles, failing;
  } cases[] = {
      {"YES", "", "kindOf C:\\DL\\WIDGET.ZIP"},
      {"", "YES", "fileNames C:\\DL"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.failing);
    memory.files.erase("C:\\GT\\Lumov.Err");
    run.uploadDescriptions = test.uploadDescriptions;
    run.checkFiles = test.checkFiles;
    run.firstDirectory = 1;
    memory.failing = test.failing;
    EXPECT_EQ(failureOfPass(), 57);
    EXPECT_EQ(memory.files["C:\\PD\\dir1"], "old listing\r\n");
    EXPECT_EQ(log(), "<none>");
    EXPECT_EQ(memory.openCount(), 0);
  }
}

TEST_F(ConversionPassUploadDescriptionsAndCheckFiles, ArchiveThatCannotBeReadIsNoFailure) {
  run.uploadDescriptions = "YES";
  memory.failing = "C:\\DL\\WIDGET.ZIP";
  EXPECT_EQ(failureOfPass(), 0);
  EXPECT_EQ(log(),
            "NO Readable FILE_ID.DIZ In:  C:\\DL\\widget.zip (not readable: error 57)\r\n"
            "NO Description Found For:  C:\\DL\\widget.zip\r\n");
  EXPECT_EQ(memory.files["C:\\PD\\dir1"].substr(0, 35 + noDescription.size()),
            "WIDGET.ZIP       1024  01-14-90  " + noDescription + "\r\n");
}

// Each directory's lines, in the order of its entries, then its files left over.
TEST_F(ConversionPassUploadDescriptionsAndCheckFiles, LinesOfEveryDirectoryInOrder) {
  run.uploadDescriptions = "YES";
  run.checkFiles = "YES";
  setTableEntry(run.directoryTable, 2, "c:\\dl2");
  memory.files["C:\\DL2\\files.bbs"] =
      "LOST.ZIP       1 01-14-90\r\n"
      "HERE.ZIP       1 01-14-90 Here\r\n";
  memory.files["C:\\DL2\\HERE.ZIP"] = "";
  memory.files["C:\\DL2\\ALSO.ZIP"] = "";
  memory.files["C:\\DL2\\Files.Bak"] = "";
  run.lastDirectory = 2;
  EXPECT_EQ(failureOfPass(), 0);
  EXPECT_EQ(log(),
            "NO File Found For:  C:\\DL\\gone.zip\r\n"
            "NOT Listed In files.bbs:  C:\\DL\\EXTRA.ZIP\r\n"
            "NO Description Found For:  C:\\DL2\\lost.zip\r\n"
            "NO File Found For:  C:\\DL2\\lost.zip\r\n"
            "NOT Listed In files.bbs:  C:\\DL2\\ALSO.ZIP\r\n");
  EXPECT_EQ(memory.calls,
            (std::vector<std::string>{"fileNames C:\\DL", "kindOf C:\\DL\\WIDGET.ZIP",
                                      "fileNames C:\\DL2", "kindOf C:\\DL2\\LOST.ZIP"}));
}

// Many reports in many directories, more than one buffer of them, after a log
// that ends in a byte 26: the bytes appending each line on its own gives.
TEST_P(ConversionPass, ReportsGiveTheBytesOfOneAppendEach) {
  // Opening the log to append cuts it at the byte 26, so the expected text keeps the first line
  // and loses what follows the mark.
  dir.write("GT/Lumov.Err",
            "Earlier message\r\n\x1a"
            "after the end\r\n");
  std::string expected = "Earlier message\r\n";
  for (int n = 1; n <= 3; ++n) {
    std::string filesBbs;
    const std::string name = "D" + std::to_string(n);
    // Two of every three entries lack a description, which makes 1000 lines for each directory. At
    // up to 50 bytes each they come to about 49,000, more than the 32,768 the pass holds before
    // writing.
    for (int i = 0; i < 1500; ++i) {
      std::string file = "F" + std::to_string(i) + ".ZIP";
      file.resize(13, ' ');
      filesBbs += file + "  1 01-14-90" + (i % 3 == 0 ? " Described\r\n" : " \r\n");
      if (i % 3 != 0) {
        expected += "NO Description Found For:  C:\\FILES\\" + name + "\\f" + std::to_string(i) +
                    ".zip\r\n";
      }
    }
    addDirectory(n, name, filesBbs);
  }
  normalRun(3);
  ASSERT_EQ(failureOfPass(), 0);
  EXPECT_EQ(dir.read("GT/Lumov.Err"), expected);
}

// The disk is full from the first write of the log on: the run fails with 61
// named after the log's append, the log keeps what it had, the directory being
// converted keeps its old listing and the one converted before is in place.
TEST_P(ConversionPass, DiskFullInTheLogEndsThePassAsAnAppendWould) {
  dir.write("GT/Lumov.Err", "Earlier message\r\n");
  dir.write("PD/dir1", "old one\r\n");
  dir.write("PD/dir2", "old two\r\n");
  addDirectory(1, "A", "A.ZIP          1 01-14-90 Described\r\n");
  // The one log line waits in the buffer until the end of this directory. It is written just
  // before dir2 would be put in place, so its failure must leave the old dir2.
  addDirectory(2, "B",
               "B.ZIP          1 01-14-90 Described\r\n"
               "NODESC.ZIP     1 01-14-90 \r\n"
               "C.ZIP          1 01-14-90 Described\r\n");
  normalRun(2);
  RunTimeError failure(0, "");
  {
    // This thread writes dir1's listing, then (in turn) dir2's, then the log;
    // spread, a worker writes dir2's.
    const bool spread = GetParam() > 0;
    InjectedFaults faults(HostOperation::write, spread ? 2 : 3, ENOSPC, true);
    // Writes made by workers are neither counted nor failed, which keeps the count the same
    // however the threads are scheduled.
    faults.onThisThreadOnly();
    failure = passFailure();
  }
  EXPECT_EQ(failure.number, 61);
  // Lines are held and written later, yet the failure is named after closing the log, as when each
  // line is appended and the log closed at once.
  EXPECT_EQ(failure.where, "closeFile C:\\GT\\Lumov.Err");
  EXPECT_EQ(dir.read("GT/Lumov.Err"), "Earlier message\r\n");
  EXPECT_EQ(dir.read("PD/dir1"), "A.ZIP            1024  01-14-90  Described\r\n");
  EXPECT_EQ(dir.read("PD/dir2"), "old two\r\n");
  EXPECT_EQ(filesUnder(dir.at("PD")), (std::set<std::string>{"dir1", "dir2"}));
  // The log is closed again: the failure report may append to it.
  appendToErrorLog(run, "Disk is FULL !...........[Dos Error= 61]");
  EXPECT_EQ(dir.read("GT/Lumov.Err"),
            "Earlier message\r\nDisk is FULL !...........[Dos Error= 61]\r\n");
}

// Listings converted before a failure are complete and in place, however many
// were still waiting to be put in place; the one being written and the ones
// after it are as they were, and nothing is left beside them.
TEST_P(ConversionPass, FailureAfterManyDirectoriesLeavesEveryListingOldOrComplete) {
  const std::int64_t count = 45;
  for (std::int64_t n = 1; n <= count; ++n) {
    dir.write("PD/dir" + std::to_string(n), "old\r\n");
    if (n == 40) {
      setTableEntry(run.directoryTable, n, "C:\\FILES\\GONE");
      continue;
    }
    addDirectory(n, "D" + std::to_string(n), "A.ZIP          1 01-14-90 Text\r\n");
  }
  normalRun(count);
  EXPECT_EQ(failureOfPass(), 76);
  std::set<std::string> names;
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::string name = "dir" + std::to_string(n);
    names.insert(name);
    EXPECT_EQ(dir.read("PD/" + name),
              n < 40 ? "A.ZIP            1024  01-14-90  Text\r\n" : "old\r\n")
        << name;
  }
  EXPECT_EQ(filesUnder(dir.at("PD")), names);
}

// Making a finished listing durable fails: it and the listings after it stay
// as they were, the ones before it are in place, and the failure is the one of
// closing it. Spread, listings are made durable by several threads at once and
// a failure met ahead is met again in turn, so every fsync from the fifth on
// fails there.
TEST_P(ConversionPass, FailureToMakeAListingDurable) {
  const std::int64_t count = 40;
  for (std::int64_t n = 1; n <= count; ++n) {
    dir.write("PD/dir" + std::to_string(n), "old\r\n");
    addDirectory(n, "D" + std::to_string(n), "A.ZIP          1 01-14-90 Text\r\n");
  }
  normalRun(count);
  RunTimeError failure(0, "");
  {
    InjectedFaults faults(HostOperation::sync, 5, EIO, GetParam() > 0);
    failure = passFailure();
  }
  EXPECT_EQ(failure.number, 57);
  const std::string closing = "closeFile C:\\PD\\dir";
  ASSERT_EQ(failure.where.substr(0, closing.size()), closing);
  const std::int64_t failing = std::atoll(failure.where.c_str() + closing.size());
  EXPECT_GE(failing, 1);
  EXPECT_LE(failing, count);
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::string name = "PD/dir" + std::to_string(n);
    EXPECT_EQ(dir.read(name), n < failing ? "A.ZIP            1024  01-14-90  Text\r\n" : "old\r\n")
        << name;
  }
  EXPECT_EQ(filesUnder(dir.at("PD")).size(), static_cast<std::size_t>(count));
}

// A directory far longer than what a worker converts at a time, with reports
// and free lines throughout: the listing, the log and the total are those of
// the directory converted in one go.
TEST_P(ConversionPass, LongDirectoryComesInOrder) {
  std::string filesBbs;
  std::string listing;
  std::string log;
  for (int i = 0; i < 30000; ++i) {
    // Starting from 100000 gives every name the same 11 characters, so the rows need no padding of
    // their own.
    const std::string name = "F" + std::to_string(100000 + i) + ".ZIP";
    if (i % 997 == 0) {
      filesBbs += name + "    2 01-14-90 \r\n";
      listing += name + "      2048  01-14-90  " + noDescription + "\r\n";
      log += "NO Description Found For:  C:\\FILES\\LONG\\" + lowerCase(name) + "\r\n";
    } else {
      filesBbs += name + "    1 01-14-90 Text\r\n";
      listing += name + "      1024  01-14-90  Text\r\n";
    }
    if (i % 1500 == 0) {
      filesBbs += " --- free line ---\r\n";
      listing += " --- free line ---\r\n";
    }
  }
  addDirectory(1, "LONG", filesBbs);
  addDirectory(2, "SHORT", "S.ZIP          3 01-14-90 \r\n");
  normalRun(2);
  ASSERT_EQ(failureOfPass(), 0);
  // Compared as a single truth value: the listing has 30,000 rows of some 39 bytes or more, and a
  // mismatch would otherwise print both texts in full.
  EXPECT_TRUE(dir.read("PD/dir1") == listing);
  EXPECT_EQ(dir.read("GT/Lumov.Err"),
            log + "NO Description Found For:  C:\\FILES\\SHORT\\s.zip\r\n");
  // One K for each of the 30,000 entries, one more for the 31 whose number divides by 997 (0 to
  // 29,910), and 3 from the second directory.
  EXPECT_EQ(run.totalKBytes, 30000 + 31 + 3);
  EXPECT_EQ(shownAt(17, 37, 11), "[  30034  ]");
}

// The same directory twice in a quick run: the second listing replaces the
// first, and both are logged.
TEST_P(ConversionPass, QuickRunOfOneDirectoryTwice) {
  dir.write("FILES/A/files.bbs", "A.ZIP          1 01-14-90 \r\n");
  dir.write("FILES/B/files.bbs", "B.ZIP          2 01-14-90 Text\r\n");
  // The first two entries write the same listing, so the second may not be opened while the first
  // is in turn; mayOpenAhead refuses it. The third waits behind it, since nothing is opened ahead
  // past a directory that was held back.
  quickRun({{"1", "C:\\FILES\\A"}, {"1", "C:\\FILES\\A"}, {"2", "C:\\FILES\\B"}});
  ASSERT_EQ(failureOfPass(), 0);
  EXPECT_EQ(dir.read("PD/dir1"), "A.ZIP            1024  01-14-90  " + noDescription + "\r\n");
  EXPECT_EQ(dir.read("PD/dir2"), "B.ZIP            2048  01-14-90  Text\r\n");
  EXPECT_EQ(dir.read("GT/Lumov.Err"),
            "NO Description Found For:  C:\\FILES\\A\\a.zip\r\n"
            "NO Description Found For:  C:\\FILES\\A\\a.zip\r\n");
  EXPECT_EQ(filesUnder(dir.at("PD")), (std::set<std::string>{"dir1", "dir2"}));
}

// A listing that cannot be put in place fails its own directory, at once:
// the screen shows that directory, the log holds no line of a later one, and
// every listing after it is as it was, nothing left beside them.
TEST_P(ConversionPass, AFailureToPutAListingInPlaceIsReportedInItsDirectory) {
  const std::int64_t count = 40;
  for (std::int64_t n = 1; n <= count; ++n) {
    dir.write("PD/dir" + std::to_string(n), "old\r\n");
    addDirectory(n, "D" + std::to_string(n),
                 "R" + std::to_string(n) + ".ZIP         1 01-14-90 \r\n");
  }
  normalRun(count);
  RunTimeError failure(0, "");
  {
    InjectedFaults renames(HostOperation::rename, 1, EIO, true);
    failure = passFailure();
  }
  EXPECT_EQ(failure.number, 57);
  EXPECT_EQ(failure.where, "closeFile C:\\PD\\dir1");
  EXPECT_EQ(shownAt(20, 30, 21), "C:\\FILES\\D1\\files.bbs");
  EXPECT_EQ(dir.read("GT/Lumov.Err"), "NO Description Found For:  C:\\FILES\\D1\\r1.zip\r\n");
  for (std::int64_t n = 1; n <= count; ++n)
    EXPECT_EQ(dir.read("PD/dir" + std::to_string(n)), "old\r\n");
  EXPECT_EQ(filesUnder(dir.at("PD")).size(), static_cast<std::size_t>(count));
}

// A host that never looks at the screen while it changes.
struct LookingAwayHost : TestHost {
  bool looksAtChanges() override { return false; }
};

// While the host looks away the totals may wait, but the screen is right
// whenever the pass ends: after the last entry, or at the entry that failed.
TEST_P(ConversionPass, TotalsThatWaitAreShownWhenThePassEnds) {
  struct Case {
    const char* what;
    const char* errorLogDir;
    int failure;
    const char* total;
  };
  // The size of an entry is added before its report is logged. When the log cannot be opened for
  // the second entry, its 20 is already in the total: 10 + 20 = 30.
  const Case cases[] = {
      {"every entry done", "C:\\GT", 0, "[  60  ]"},
      {"the log cannot be opened at the second entry", "C:\\NOPE", 76, "[  30  ]"},
  };
  for (const Case& c : cases) {
    LookingAwayHost away;
    setHost(away);
    resetConsole();
    useHost(away);
    run.errorLogDir = c.errorLogDir;
    // The pass adds to the total it finds, so the second case would otherwise start from 60.
    run.totalKBytes = 0;
    addDirectory(1, "A",
                 "A.ZIP         10 01-14-90 Text\r\n"
                 "B.ZIP         20 01-14-90 \r\n"
                 "C.ZIP         30 01-14-90 Text\r\n");
    normalRun(1);
    EXPECT_EQ(failureOfPass(), c.failure) << c.what;
    EXPECT_EQ(shownAt(17, 37, std::string(c.total).size()), c.total) << c.what;
  }
  // The hosts made in the loop are gone by now, so the shared one is put back in their place.
  useTestHost();
}

// The empty first argument leaves the names without a prefix, as in
// ConversionPass.BannerAndProgressRows/InTurn and the same with Spread.
INSTANTIATE_TEST_SUITE_P(, ConversionPass, testing::Values(0, 3),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("InTurn") : std::string("Spread");
                         });

}  // namespace

}  // namespace lumov
