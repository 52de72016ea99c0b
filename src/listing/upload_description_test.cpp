/*
 * Runs takeUploadDescription against archives held in memory and checks the outcome, the entry's
 * fields and the exact paths looked up. Entries come from parseEntry on a line without a
 * description, so they start with the replacement text and both flags set. A successful search
 * must change all three, any other must leave them alone. The lookups recorded by LookupDisk show
 * whether a name was turned down before the disk was asked.
 */
#include "listing/upload_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/disk.h"
#include "foundation/run_time_error.h"
#include "listing/listing_entry.h"
#include "support/archive_builder.h"
#include "support/memory_disk.h"

namespace lumov {

namespace {

const std::string noDescription = "--} Lumov v4.4 Reports: - DESC Not Found -";

// Records every lookup; one name fails to be looked up.
struct LookupDisk : MemoryDisk {
  std::vector<std::string> lookups;
  std::string failing;
  FileKind kindOf(const std::string& name) override {
    // Recorded before the failure is raised, so a failing lookup is listed as well.
    lookups.push_back(name);
    if (name == failing) raiseRunTimeError(57, "");
    return MemoryDisk::kindOf(name);
  }
};

struct UploadDescription : testing::Test {
  LookupDisk memory;
  // The search reaches its files through disk(), so the memory disk has to be set before a test
  // body runs.
  UploadDescription() { setDisk(memory); }

  std::string outcomeOf(const UploadDescriptionSearch& search) {
    switch (search.outcome) {
      case DescriptionSearch::found:
        return "found";
      case DescriptionSearch::none:
        return "none";
      case DescriptionSearch::unreadable:
        return "unreadable (" + search.unreadableReason + ")";
    }
    return "?";
  }

  ListingEntry entryFor(const std::string& name) {
    std::string line = name;
    // Pads the name to its 13 columns so that size and date follow in theirs; a longer name would
    // be cut, and "SUB\INNER.ZIP" just fits.
    line.resize(13, ' ');
    return parseEntry(line + "  1 01-14-90 ", noDescription);
  }
};

TEST_F(UploadDescription, FillsTheEntry) {
  // Cleaning drops the commas and the leading blanks and turns the line break with its tab into
  // one blank.
  memory.files["C:\\DL\\WIDGET.ZIP"] = makeArchive(
      ArchiveFormat::zip,
      {{"FILE_ID.DIZ",
        "  Widget, the tool\r\n\tfor widgets, and more: it goes on and on and on\r\n"}});
  ListingEntry entry = entryFor("WIDGET.ZIP");
  // Without this the last check could pass on an entry that was never marked.
  ASSERT_TRUE(entry.reportMissing);
  EXPECT_EQ(outcomeOf(takeUploadDescription("C:\\DL", entry)), "found");
  EXPECT_EQ(entry.description, "Widget the tool for widgets and more: it goes on and on and on");
  // The text has 62 characters; with the flag cleared, writeListingEntry splits it like any kept
  // description over 45.
  EXPECT_FALSE(entry.descriptionReplaced);
  EXPECT_FALSE(entry.reportMissing);
  EXPECT_EQ(memory.lookups, std::vector<std::string>{"C:\\DL\\WIDGET.ZIP"});
}

TEST_F(UploadDescription, LeavesTheEntry) {
  // Text behind \x1a does not count. The literal is broken there because the a and f of "after"
  // would otherwise be read as part of the hex escape.
  memory.files["C:\\DL\\BLANK.ZIP"] = makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ",
                                                                        " \r\n\x01\t\x1a"
                                                                        "after the end"}});
  memory.files["C:\\DL\\NODIZ.ZIP"] = makeArchive(ArchiveFormat::zip, {{"README", "text"}});
  memory.files["C:\\DL\\BROKEN.ZIP"] = "PK\x03\x04 broken";
  memory.files["C:\\DL\\ART.ZIP"] = makeArchive(
      ArchiveFormat::zip, {{"FILE_ID.DIZ", "\xc9\xcd\xcd\xbb\r\n\x1b[1;33m\xba\xba\r\n---"}});
  memory.files["C:\\DL\\EMPTY.ZIP"] = "";
  memory.files["C:\\DL\\NOTARC.ZIP"] = "Just a text file.\r\n";
  // This file and C:\OUT.ZIP exist and hold text, so none for their names comes from the name
  // check, not from a missing file.
  memory.files["C:\\DL\\SUB\\INNER.ZIP"] = makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", "x"}});
  memory.files["C:\\OUT.ZIP"] = makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", "outside"}});
  const struct {
    std::string name;
    std::string outcome;
    std::vector<std::string> lookups;
  } cases[] = {
      {"BLANK.ZIP", "none", {"C:\\DL\\BLANK.ZIP"}},
      {"ART.ZIP", "none", {"C:\\DL\\ART.ZIP"}},  // nothing left once cleaned
      {"NODIZ.ZIP", "none", {"C:\\DL\\NODIZ.ZIP"}},
      {"GONE.ZIP", "none", {"C:\\DL\\GONE.ZIP"}},
      {"SUB", "none", {"C:\\DL\\SUB"}},
      {"BROKEN.ZIP", "unreadable (damaged)", {"C:\\DL\\BROKEN.ZIP"}},
      {"EMPTY.ZIP", "unreadable (empty file)", {"C:\\DL\\EMPTY.ZIP"}},
      {"NOTARC.ZIP", "unreadable (not an archive)", {"C:\\DL\\NOTARC.ZIP"}},
      // Never looked up: they could name a file outside the directory.
      {"..\\OUT.ZIP", "none", {}},
      {"SUB\\INNER.ZIP", "none", {}},
      {"SUB/INNER.ZIP", "none", {}},
      {"C:\\OUT.ZIP", "none", {}},
      {"C:OUT.ZIP", "none", {}},
      {"..", "none", {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The cases share one disk, so the lookups of the case before must go first.
    memory.lookups.clear();
    ListingEntry entry = entryFor(test.name);
    EXPECT_EQ(outcomeOf(takeUploadDescription("C:\\DL", entry)), test.outcome);
    EXPECT_EQ(entry.description, noDescription);
    EXPECT_TRUE(entry.descriptionReplaced);
    EXPECT_TRUE(entry.reportMissing);
    EXPECT_EQ(memory.lookups, test.lookups);
  }
}

// An error while looking the file up leaves takeUploadDescription as it was raised, number
// included, and is not turned into none or unreadable.
TEST_F(UploadDescription, LookupFailureRaises) {
  memory.failing = "C:\\DL\\WIDGET.ZIP";
  ListingEntry entry = entryFor("WIDGET.ZIP");
  try {
    takeUploadDescription("C:\\DL", entry);
    FAIL() << "no run-time error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 57);
  }
}

// Only the file name is put in small letters: the directory keeps its capitals, and a blank inside
// the name stays while the trailing ones go.
TEST(UnreadableUploadLine, NameAndReason) {
  EXPECT_EQ(unreadableUploadLine("C:\\FILES\\UTIL", "WIDGET.ZIP   ", "format not read: ARJ"),
            "NO Readable FILE_ID.DIZ In:  C:\\FILES\\UTIL\\widget.zip (format not read: ARJ)");
  EXPECT_EQ(unreadableUploadLine("C:\\DL", "Big File.Tgz ", "beyond the limits"),
            "NO Readable FILE_ID.DIZ In:  C:\\DL\\big file.tgz (beyond the limits)");
}

}  // namespace

}  // namespace lumov
