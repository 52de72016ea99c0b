// Real description lists and hostile bytes through the whole pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/run_time_error.h"
#include "listing/conversion_pass.h"
#include "listing/listing_entry.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::int64_t countLineEnds(const std::string& text) {
  std::int64_t count = 0;
  for (std::string::size_type at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

struct Expected {
  std::int64_t lineEnds = 0;  // CR LF pairs the listing must hold
  float kilobytes = 0;
};

// What a listing of this input must hold: one line for each free line, one or two
// for each entry, plus the CR LF pairs that lines may carry inside (a carriage
// return right after a line feed does not end a line).
Expected expectedFor(const std::string& filesBbs) {
  Expected expected;
  TextFile input = openForInput(filesBbs);
  ListingEntry entry;
  while (!atEnd(input)) {
    std::string line = readLine(input);
    if (!isEntryLine(line)) {
      expected.lineEnds += 1 + countLineEnds(line);
      continue;
    }
    parseEntry(line, "none", entry);
    expected.kilobytes += entry.sizeKBytes;
    const std::string& d = entry.description;
    bool split = !entry.descriptionReplaced && d.size() > 45;
    expected.lineEnds += (split ? 2 : 1) + countLineEnds(entry.fileName) +
                         countLineEnds(entry.date) + countLineEnds(d);
    // A hard split after character 45 parts a pair that straddles it.
    if (split && splitDescription(d) == 0 && d[44] == '\r' && d[45] == '\n') --expected.lineEnds;
  }
  closeFile(input);
  return expected;
}

class WholeFiles : public testing::Test {
 protected:
  void SetUp() override {
    host = &useTestHost();
    host->environment["LUMOV_DRIVE_C"] = dir.path();
    dir.makeDirectory("PD");
    dir.makeDirectory("GT");
    run.proDoorPath = "C:\\PD";
    run.errorLogDir = "C:\\GT";
    run.noDescriptionText = "none";
    run.colourWF = run.colourDU = run.colourHF = run.colourFG = 7;
  }

  // Converts bytes as the files.bbs of directory 1; the run-time error, or 0.
  int convert(const std::string& bytes) {
    dir.write("FILES/A/files.bbs", bytes);
    return convertDirectoryA();
  }

  int convertDirectoryA() {
    setTableEntry(run.directoryTable, 1, "C:\\FILES\\A");
    run.firstDirectory = 1;
    run.lastDirectory = 1;
    run.totalKBytes = 0;
    try {
      runConversionPass(run);
    } catch (const RunTimeError& failure) {
      return failure.number;
    }
    return 0;
  }

  // The listing has exactly the lines its input accounts for.
  void expectAccountedFor() {
    Expected expected = expectedFor(dir.at("FILES/A/files.bbs"));
    std::string listing = dir.read("PD/dir1");
    EXPECT_EQ(countLineEnds(listing), expected.lineEnds);
    EXPECT_TRUE(listing.empty() || listing.ends_with("\r\n"));
    EXPECT_EQ(run.totalKBytes, expected.kilobytes);
  }

  TempDir dir;
  TestHost* host = nullptr;
  RunSettings run;
};

TEST_F(WholeFiles, RealSamples) {
  const fs::path corpus = LUMOV_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus folder";
  std::vector<fs::path> samples;
  for (const auto& item : fs::directory_iterator(corpus)) {
    if (item.path().extension() == ".bbs") samples.push_back(item.path());
  }
  std::sort(samples.begin(), samples.end());
  ASSERT_FALSE(samples.empty());

  for (const fs::path& sample : samples) {
    SCOPED_TRACE(sample.filename().string());
    dir.makeDirectory("FILES/A");
    fs::copy_file(sample, dir.at("FILES/A/files.bbs"), fs::copy_options::overwrite_existing);
    ASSERT_EQ(convertDirectoryA(), 0);
    expectAccountedFor();
  }
}

std::vector<std::string> splitAt(const std::string& text, const std::string& lineEnd) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (std::string::size_type at = text.find(lineEnd); at != std::string::npos;
       at = text.find(lineEnd, start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + lineEnd.size();
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The real lists written with line feeds alone: each of their lines becomes a
// listing line of its own (an entry with a long description two), in order,
// never one long line with line feeds inside.
TEST_F(WholeFiles, RealSamplesWithLineFeedsAlone) {
  const fs::path corpus = LUMOV_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus folder";
  for (const char* name :
       {"ansibbs-2.bbs", "superhackerdocs-1.bbs", "qaportfolio-2.bbs", "sdf-1.bbs"}) {
    SCOPED_TRACE(name);
    dir.makeDirectory("FILES/A");
    fs::copy_file(corpus / name, dir.at("FILES/A/files.bbs"), fs::copy_options::overwrite_existing);
    const std::string input = dir.read("FILES/A/files.bbs");
    ASSERT_EQ(input.find('\r'), std::string::npos);
    ASSERT_EQ(convertDirectoryA(), 0);
    const std::string listing = dir.read("PD/dir1");
    EXPECT_TRUE(listing.ends_with("\r\n"));
    const std::vector<std::string> listed = splitAt(listing, "\r\n");
    for (const std::string& line : listed) {
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
    const std::vector<std::string> lines = splitAt(input, "\n");
    const std::string continued(33, ' ');
    std::size_t next = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_LT(next, listed.size()) << "input line " << i + 1;
      // A free line is copied, an entry begins with its file name (cut at 12).
      const std::string firstWord =
          lines[i].substr(0, std::min(lines[i].find(' '), std::size_t{12}));
      EXPECT_TRUE(listed[next].starts_with(firstWord)) << lines[i] << " | " << listed[next];
      ++next;
      const bool nextInputContinues = i + 1 < lines.size() && lines[i + 1].starts_with(continued);
      if (next < listed.size() && listed[next].starts_with(continued) && !nextInputContinues) {
        ++next;
      }
    }
    EXPECT_EQ(next, listed.size());
    expectAccountedFor();
  }
}

TEST_F(WholeFiles, BinaryGarbage) {
  std::mt19937 random(1990);
  for (int round = 0; round < 20; ++round) {
    std::string bytes(20000, '\0');
    for (char& c : bytes) {
      // Plenty of blanks, line ends and commas, so entries and splits happen.
      unsigned value = random() % 300;
      c = value < 256 ? static_cast<char>(value) : " \r\n,*-"[value % 6];
    }
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\x1A'), bytes.end());
    SCOPED_TRACE(round);
    ASSERT_EQ(convert(bytes), 0);
    expectAccountedFor();
  }
}

TEST_F(WholeFiles, ByteZeroIsDropped) {
  ASSERT_EQ(convert("A.ZIP   \0       1 01-14-90 Te\0xt\r\n\0 free\0\r\n"s), 0);
  EXPECT_EQ(dir.read("PD/dir1"), "A.ZIP            1024  01-14-90  Text\r\n free\r\n");
}

TEST_F(WholeFiles, ByteTwentySixEndsTheText) {
  ASSERT_EQ(convert("A.ZIP          1 01-14-90 One\r\n"
                    "B.ZIP          2 01-14-90 Two\x1A"
                    "C.ZIP          3 01-14-90 Three\r\n"),
            0);
  EXPECT_EQ(dir.read("PD/dir1"),
            "A.ZIP            1024  01-14-90  One\r\n"
            "B.ZIP            2048  01-14-90  Two\r\n");
  EXPECT_EQ(run.totalKBytes, 3);
}

TEST_F(WholeFiles, LinesOfSeveralMegabytes) {
  const std::string huge(5'000'000, 'x');
  ASSERT_EQ(convert("A.ZIP          1 01-14-90 " + huge + "\r\n " + huge + " \r\n"), 0);
  const std::string listing = dir.read("PD/dir1");
  const std::string head = "A.ZIP            1024  01-14-90  ";
  EXPECT_EQ(listing, head + huge.substr(0, 45) + "\r\n" + std::string(33, ' ') + huge.substr(45) +
                         "\r\n " + huge + " \r\n");
}

TEST_F(WholeFiles, FilesBbsThatIsADirectory) {
  dir.makeDirectory("FILES/A/files.bbs");
  dir.write("PD/dir1", "old listing\r\n");
  EXPECT_EQ(convertDirectoryA(), 75);
  EXPECT_EQ(dir.read("PD/dir1"), "old listing\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.at("PD")), fs::directory_iterator()), 1);
}

}  // namespace

}  // namespace lumov
