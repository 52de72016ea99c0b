/*
 * Checks how a fixed-column line is recognised as an entry and cut into the fields of a
 * ListingEntry. Several tests are tables of cases: entryLine puts a line together, isEntryLine or
 * parseEntry takes it, and the label of a case is printed when it fails. parseEntry does not
 * itself ask isEntryLine, so a line here need only reach the columns its test looks at.
 */
#include <gtest/gtest.h>

#include <string>

#include "listing/listing_entry.h"

namespace lumov {

namespace {

// Opens with a dash, which in a files.bbs line would mark a missing description; parseEntry copies
// the replacement without looking at its first character, so this is no special case.
const std::string noDescription = "--} Lumov v4.4 Reports: - DESC Not Found -";

// An entry line from its fixed-column fields; the date field includes the mark.
std::string entryLine(const std::string& name, const std::string& size, const std::string& date,
                      const std::string& description) {
  // Pads a short name to 13 characters and would cut a longer one. The size must bring 4
  // characters and the date 9, or the description does not start at column 27.
  std::string line = name;
  line.resize(13, ' ');
  return line + size + date + description;
}

struct ClassifyCase {
  const char* what;
  std::string line;
  bool entry;
};

TEST(IsEntryLine, LooksOnlyAtTheFirstCharacterAndColumn17) {
  // A line passes with at least 17 characters, a first one that is not a blank and a blank as the
  // 17th. The heading therefore passes, the blank after "this" being its 17th character, and so
  // does a line that starts with a tab.
  const ClassifyCase cases[] = {
      {"empty", "", false},
      {"leading blank", " FOO.ZIP       12 01-14-90  Text", false},
      {"16 characters", "FOO.ZIP       12", false},
      {"17 ending in a blank", "FOO.ZIP       12 ", true},
      {"17 ending otherwise", "FOO.ZIP       123", false},
      {"full entry", entryLine("FOO.ZIP", " 12 ", "01-14-90*", "Text"), true},
      {"heading with a blank at 17", "New uploads this week", true},
      {"tab first", "\tFOO.ZIP      12 01-14-90", true},
      {"no full stop in the name", "README         3 01-14-90  Notes", true},
  };
  for (const ClassifyCase& c : cases) EXPECT_EQ(isEntryLine(c.line), c.entry) << c.what;
}

TEST(ParseEntry, SeventeenCharacterLine) {
  const std::string line = "WIDGET.ZIP     5 ";
  // The shortest line isEntryLine accepts: its last 4 characters are the size column, and the date
  // and description are cut from past the end, which gives empty fields and not an error.
  ASSERT_EQ(line.size(), 17u);
  ASSERT_TRUE(isEntryLine(line));
  ListingEntry e = parseEntry(line, noDescription);
  EXPECT_EQ(e.fileName, "WIDGET.ZIP   ");
  EXPECT_EQ(e.sizeKBytes, 5);
  EXPECT_EQ(e.date, "Missing!");
  EXPECT_FALSE(e.isNew);
  EXPECT_EQ(e.description, noDescription);
  EXPECT_TRUE(e.descriptionReplaced);
  EXPECT_TRUE(e.reportMissing);
}

struct SizeCase {
  const char* column;  // columns 14 to 17
  float kilobytes;
};

TEST(ParseEntry, SizeNeverBelowOneKilobyte) {
  // The limit is applied to the number read, so .5 is raised to 1 while 1.5 stays. Reading skips
  // blanks inside the number ("1 2 " is 12) and stops at a letter that cannot belong to it ("12K "
  // is 12).
  const SizeCase cases[] = {
      {"  0 ", 1},  {"    ", 1},  {" ab ", 1},  {" -5 ", 1},   {".5  ", 1},    {"1.5 ", 1.5f},
      {" 12 ", 12}, {"12K ", 12}, {"1 2 ", 12}, {"999 ", 999}, {"1E3 ", 1000},
  };
  for (const SizeCase& c : cases) {
    ListingEntry e = parseEntry(entryLine("A.ZIP", c.column, "01-14-90 ", "Text"), noDescription);
    EXPECT_EQ(e.sizeKBytes, c.kilobytes) << '"' << c.column << '"';
  }
}

struct DateCase {
  const char* what;
  std::string line;
  std::string date;
  bool isNew;
};

TEST(ParseEntry, DateAndMark) {
  const std::string head = entryLine("A.ZIP", " 12 ", "", "");
  // The mark is taken from the last character of a field of up to 9, and only then is the field
  // cut to 8. A full field loses its star that way, while a shorter one such as 01-1* is new and
  // keeps the star as date text. The zero is filled in only when the third character is a dash.
  const DateCase cases[] = {
      {"zero filled", head + " 1-14-90 Text", "01-14-90", false},
      {"zero filled with mark", head + " 1-14-90*Text", "01-14-90", true},
      {"marked", head + "01-14-90*Text", "01-14-90", true},
      {"unmarked", head + "01-14-90 Text", "01-14-90", false},
      {"other separator keeps the blank", head + " 1/14/90 Text", " 1/14/90", false},
      {"blank without separator at 3", head + " 11490   Text", " 11490  ", false},
      {"22 characters, mark is the last", head + "01-1*", "01-1*", true},
      {"22 characters, no mark", head + "01-14", "01-14", false},
      {"25 characters ending in *", head + "01-14-9*", "01-14-9*", true},
      {"26 characters, mark at 26", head + "01-14-90*", "01-14-90", true},
      {"18 characters, a lone mark", head + "*", "*", true},
      {"short blank field is not filled", head + " 1", " 1", false},
      {"mark anywhere else is date text", head + "*1-14-90 ", "*1-14-90", false},
  };
  for (const DateCase& c : cases) {
    ListingEntry e = parseEntry(c.line, noDescription);
    EXPECT_EQ(e.date, c.date) << c.what;
    EXPECT_EQ(e.isNew, c.isNew) << c.what;
  }
}

struct DescriptionCase {
  const char* what;
  std::string description;  // from column 27
  std::string result;
  bool replaced;
  bool reported;
};

TEST(ParseEntry, ReplacementTable) {
  const std::string custom = "No description yet";
  // The first character is judged before commas become blanks, so ",Text" is kept as " Text",
  // although a description that begins with a real blank is replaced. Only the full stop replaces
  // without a report.
  const DescriptionCase cases[] = {
      {"empty", "", custom, true, true},
      {"blank", " Text", custom, true, true},
      {"opening bracket", "(Text)", custom, true, true},
      {"full stop", ".Text", custom, true, false},
      {"dash", "-Text", custom, true, true},
      {"any other", "Text, more, and more", "Text  more  and more", false, false},
      {"comma first is kept", ",Text", " Text", false, false},
      {"commas only", ",,,", "   ", false, false},
  };
  for (const DescriptionCase& c : cases) {
    ListingEntry e = parseEntry(entryLine("A.ZIP", " 12 ", "01-14-90 ", c.description), custom);
    EXPECT_EQ(e.description, c.result) << c.what;
    EXPECT_EQ(e.descriptionReplaced, c.replaced) << c.what;
    EXPECT_EQ(e.reportMissing, c.reported) << c.what;
  }

  // Commas are blanked in kept descriptions only; the replacement keeps its own.
  ListingEntry withCommas = parseEntry(entryLine("A.ZIP", " 12 ", "01-14-90 ", ""), "None, sorry");
  EXPECT_EQ(withCommas.description, "None, sorry");
}

TEST(ParseEntry, HeadingThatLooksLikeAnEntry) {
  // The columns cut straight through the words: 13 characters of name, "his " as a size that holds
  // no number and so counts as 1, then "week" as the date.
  ListingEntry e = parseEntry("New uploads this week", noDescription);
  EXPECT_EQ(e.fileName, "New uploads t");
  EXPECT_EQ(e.sizeKBytes, 1);
  EXPECT_EQ(e.date, "week");
  EXPECT_TRUE(e.descriptionReplaced);
}

TEST(ParseEntry, LineOf26CharactersHasNoDescription) {
  ListingEntry e = parseEntry(entryLine("A.ZIP", " 12 ", "01-14-90*", ""), noDescription);
  EXPECT_TRUE(e.isNew);
  EXPECT_EQ(e.description, noDescription);
  EXPECT_TRUE(e.reportMissing);
}

TEST(ParseEntry, FileNameKeepsItsBlanksAndBytes) {
  ListingEntry e = parseEntry("\x80\xE1.ZIP       1 01-14-90  Text", noDescription);
  EXPECT_EQ(e.fileName, "\x80\xE1.ZIP       ");
  EXPECT_EQ(e.fileName.size(), 13u);
}

TEST(ParseEntry, ReusedEntryTakesNothingFromTheLineBefore) {
  ListingEntry e;
  parseEntry(entryLine("LONG.ZIP", "999 ", "01-14-90*", "A long, long description"), "N", e);
  // This line ends before the date column, so each field left over from the long entry must be
  // overwritten or reset, the mark and both description flags included.
  parseEntry("B.ZIP         1 ", "N", e);
  EXPECT_EQ(e.fileName, "B.ZIP        ");
  EXPECT_EQ(e.sizeKBytes, 1);
  EXPECT_EQ(e.date, "Missing!");
  EXPECT_FALSE(e.isNew);
  EXPECT_EQ(e.description, "N");
  EXPECT_TRUE(e.descriptionReplaced);
  EXPECT_TRUE(e.reportMissing);

  // The way back: a kept description must clear the two flags that the replaced one has just set.
  parseEntry(entryLine("C.ZIP", "  2 ", " 1-14-90 ", "Kept"), "N", e);
  EXPECT_EQ(e.date, "01-14-90");
  EXPECT_EQ(e.description, "Kept");
  EXPECT_FALSE(e.descriptionReplaced);
  EXPECT_FALSE(e.reportMissing);
}

}  // namespace

}  // namespace lumov
