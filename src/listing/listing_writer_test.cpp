/*
 * Writes listing lines through a real file in a temporary directory and compares the bytes read
 * back, line ends included. Expected text comes from the same few pieces: head stands for columns
 * 1 to 33 of the entry built by entryWith, and textWithBlanksAt gives a description whose blanks
 * decide where it splits. The split rule is first checked alone on splitDescription, then through
 * writeListingEntry, where it also depends on length and on descriptionReplaced. Size, date, mark
 * and pass-through lines have tables of their own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "listing/listing_entry.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

// A description of letters with blanks at the given positions (counted from 1).
std::string textWithBlanksAt(std::size_t length, const std::vector<std::size_t>& blankPositions) {
  std::string text;
  // The letters repeat every 26 characters, so a piece cut one character too early or too late no
  // longer matches.
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
  // Positions must lie between 1 and length; 0 or a larger one would index outside the text.
  for (std::size_t at : blankPositions) text[at - 1] = ' ';
  return text;
}

// The name is padded to its full 13 characters and the date fills its 8, so the description starts
// in column 34, as head expects: 13 + 8 + 2 + 8 + 2 = 33.
ListingEntry entryWith(const std::string& description, bool replaced = false) {
  ListingEntry e;
  e.fileName = "FOO.ZIP      ";
  e.sizeKBytes = 1;
  e.date = "01-14-90";
  e.description = description;
  e.descriptionReplaced = replaced;
  return e;
}

// Columns 1 to 33 of the entry above.
const std::string head =
    "FOO.ZIP      "
    "    1024"
    "  "
    "01-14-90"
    "  ";

std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}

class ListingWriter : public testing::Test {
 protected:
  void SetUp() override { useTestHost(); }

  // The bytes of a listing holding what write puts into it.
  template <typename Write>
  std::string listingOf(Write write) {
    // The tables write dir1 again for each case and compare the whole file, so opening it has to
    // start it empty. It is closed before the read so that no line is still in the listing's
    // buffer.
    TextFile listing = openForOutput(dir.at("dir1"));
    write(listing);
    closeFile(listing);
    return dir.read("dir1");
  }

  // Name and date make at most 21 characters here and no description passes 120, so
  // writeListingEntry builds these lines in place.
  std::string linesOf(const ListingEntry& entry) {
    return listingOf([&](TextFile& listing) { writeListingEntry(listing, entry); });
  }

  TempDir dir;
};

// The last line gets its CR LF too, so lines({head}) is one full line with an empty description.
std::string lines(std::initializer_list<std::string> texts) {
  std::string bytes;
  for (const std::string& t : texts) bytes += t + "\r\n";
  return bytes;
}

struct BreakCase {
  const char* what;
  std::string description;
  std::int64_t breakAt;
};

// Positions count from 1 while rfind counts from 0: with blanks at 10, 39 and 40 the search starts
// at index 38, which is character 39, and never sees the one at 40.
TEST(SplitDescription, LastBlankAmongTheFirst39) {
  const BreakCase cases[] = {
      {"empty", "", 0},
      {"no blank", textWithBlanksAt(60, {}), 0},
      {"10, 39 and 40", textWithBlanksAt(60, {10, 39, 40}), 39},
      {"5, 12 and 40", textWithBlanksAt(60, {5, 12, 40}), 12},
      {"only at 40", textWithBlanksAt(60, {40}), 0},
      {"only at 41 and 50", textWithBlanksAt(60, {41, 50}), 0},
      {"at 1", textWithBlanksAt(60, {1}), 1},
      {"at 1 and 2", textWithBlanksAt(60, {1, 2}), 2},
      {"at 39", textWithBlanksAt(39, {39}), 39},
      {"short text", "ab cd", 3},
  };
  for (const BreakCase& c : cases) EXPECT_EQ(splitDescription(c.description), c.breakAt) << c.what;
}

struct EntryCase {
  const char* what;
  std::string description;
  bool replaced;
  std::string expected;
};

TEST_F(ListingWriter, DescriptionOnOneOrTwoLines) {
  const std::string d45 = textWithBlanksAt(45, {10, 20, 30});
  // The same blanks as d45 and one character more, so length alone decides the split.
  const std::string d46 = textWithBlanksAt(46, {10, 20, 30});
  const std::string at10_39_40 = textWithBlanksAt(60, {10, 39, 40});
  const std::string at5_12_40 = textWithBlanksAt(60, {5, 12, 40});
  // After the break at 30 the rest is 91 characters with blanks at 50 and 90, yet it stays on one
  // line: a continuation is not split again.
  const std::string d120 = textWithBlanksAt(120, {30, 50, 90});
  const std::string solid = textWithBlanksAt(60, {});
  const std::string firstBlankAt40 = textWithBlanksAt(50, {40});
  // A break at 1 leaves a first part of 0 characters, so the first line is head alone.
  const std::string leadingBlank = textWithBlanksAt(50, {1});
  // Long enough to split and with a usable blank at 10, so only the replaced flag keeps it on one
  // line.
  const std::string longReplacement = textWithBlanksAt(60, {10});

  const EntryCase cases[] = {
      {"short", "Hello", false, lines({head + "Hello"})},
      {"empty kept", "", false, lines({head})},
      {"45 on one line", d45, false, lines({head + d45})},
      {"46 split at 30", d46, false,
       lines({head + d46.substr(0, 29), blanks(32) + d46.substr(29)})},
      {"blanks at 10, 39, 40", at10_39_40, false,
       lines({head + at10_39_40.substr(0, 38), blanks(32) + at10_39_40.substr(38)})},
      {"blanks at 5, 12, 40", at5_12_40, false,
       lines({head + at5_12_40.substr(0, 11), blanks(32) + at5_12_40.substr(11)})},
      {"120 broken at 30", d120, false,
       lines({head + d120.substr(0, 29), blanks(32) + d120.substr(29)})},
      {"no blank: hard split", solid, false,
       lines({head + solid.substr(0, 45), blanks(33) + solid.substr(45)})},
      {"first blank at 40: hard split", firstBlankAt40, false,
       lines({head + firstBlankAt40.substr(0, 45), blanks(33) + firstBlankAt40.substr(45)})},
      {"break at 1", leadingBlank, false, lines({head, blanks(32) + leadingBlank})},
      {"replaced is never split", longReplacement, true, lines({head + longReplacement})},
  };
  for (const EntryCase& c : cases) {
    EXPECT_EQ(linesOf(entryWith(c.description, c.replaced)), c.expected) << c.what;
  }
}

TEST_F(ListingWriter, ContinuationLengths) {
  std::string bytes = linesOf(entryWith(textWithBlanksAt(120, {30})));
  std::string::size_type firstEnd = bytes.find("\r\n");
  EXPECT_EQ(firstEnd, 33u + 29u);
  // The 4 taken off are the two CR LF pairs.
  EXPECT_EQ(bytes.size() - firstEnd - 4, 123u);  // 32 + 91, one line

  // The text continues in column 34 on both lines.
  bytes = linesOf(entryWith(textWithBlanksAt(60, {})));
  // 33 columns of head and the 45 characters of a hard split; the line end takes 78 and 79, so the
  // second line starts at offset 80.
  EXPECT_EQ(bytes.find("\r\n"), 78u);
  EXPECT_EQ(bytes.substr(80 + 33, 1), "t");  // character 46 of the description
}

struct FieldCase {
  const char* what;
  float kilobytes;
  std::string date;
  bool isNew;
  std::string expected;
};

// The size is printed in bytes, so 1.5 becomes 1536. 100000 kilobytes give nine digits, one more
// than the field's 8 columns: the number is written in full behind a % and pushes the rest right.
TEST_F(ListingWriter, SizeDateAndMark) {
  const FieldCase cases[] = {
      {"1 kilobyte", 1, "01-14-90", false, "FOO.ZIP          1024  01-14-90  Text"},
      {"new", 1, "01-14-90", true, "FOO.ZIP          1024  01-14-90 *Text"},
      {"12 kilobytes", 12, "01-14-90", false, "FOO.ZIP         12288  01-14-90  Text"},
      {"999 kilobytes", 999, "01-14-90", false, "FOO.ZIP       1022976  01-14-90  Text"},
      {"1.5 kilobytes", 1.5f, "01-14-90", false, "FOO.ZIP          1536  01-14-90  Text"},
      {"wider than the picture", 100000, "01-14-90", false,
       "FOO.ZIP      %102400000  01-14-90  Text"},
      {"date missing", 1, "Missing!", false, "FOO.ZIP          1024  Missing!  Text"},
      {"short date moves the rest left", 1, "01-1*", true, "FOO.ZIP          1024  01-1* *Text"},
  };
  for (const FieldCase& c : cases) {
    ListingEntry e = entryWith("Text");
    e.sizeKBytes = c.kilobytes;
    e.date = c.date;
    e.isNew = c.isNew;
    EXPECT_EQ(linesOf(e), c.expected + "\r\n") << c.what;
  }
}

// A line feed inside the text stays as it is; just the CR LF at the end is added.
TEST_F(ListingWriter, PassThroughLineByteForByte) {
  const std::string texts[] = {
      "",
      "  Heading with blanks  ",
      std::string("\xB0\xB1\xB2\xDB \xE1\xFF\x80", 8),
      "lone\nline feed",
      "\n",
      "after a line feed\n\rstays",
      std::string("tab\tand\x1B escape"),
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(listingOf([&](TextFile& f) { writePassThroughLine(f, text); }), text + "\r\n");
  }
}

}  // namespace

}  // namespace lumov
