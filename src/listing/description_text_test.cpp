/*
 * Checks how the raw bytes of an upload's description become the text of a listing entry, at three
 * depths. The fixture's test sends bytes through descriptionLine and writeListingEntry into a real
 * file and compares the lines read back, so it also covers the split and the fallback text. The
 * plain tests call descriptionLine and cutToListing directly and touch no files. Each test runs a
 * table of inputs and expected results, with a trace that names the failing row. Expected texts
 * are written in code page 437, so a byte such as \x82 stands for one accented letter.
 */
#include "listing/description_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/files.h"
#include "listing/listing_entry.h"
#include "support/diz_samples.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

using namespace std::string_literals;

// 42 characters, so after the 33 columns of head it fits on one listing line.
const std::string noDescription = "--} Lumov v4.4 Reports: - DESC Not Found -";

// Columns 1 to 33 of the entry below, and of its continuation line.
const std::string head = "WIDGET.ZIP       1024  01-14-90  ";
// The 33 blanks end in the column where the description begins on the first line, so both halves
// of a split text line up.
const std::string indent(33, ' ');

// A SAUCE record of 128 bytes, with that many comment lines before it.
std::string sauceRecord(const std::string& title, int commentLines) {
  // textBeforeEnd looks for these seven bytes exactly 128 from the end, so the record must come
  // last in a sample and keep its full size.
  std::string record = "SAUCE00" + title;
  record.resize(104, ' ');
  // The count sits at offset 104, which is why the title is first padded, or cut, to 104 bytes. A
  // count of 26 would not do: that byte ends the text before any record is looked for.
  record += static_cast<char>(commentLines);
  record.resize(128, '\0');
  return record;
}

class DescriptionText : public testing::Test {
 protected:
  void SetUp() override { useTestHost(); }

  // The listing lines of an entry whose description is missing and is taken
  // from these bytes, as an upload's description is.
  std::vector<std::string> listingLinesOf(const std::string& bytes) {
    // The line stops after the date, so the entry starts out with noDescription as its text.
    ListingEntry entry = parseEntry("WIDGET.ZIP     1 01-14-90", noDescription);
    const std::string text = descriptionLine(bytes);
    // An empty result means that no line held a letter or digit. The entry then keeps
    // noDescription, as the cases with only art or only ANSI codes expect.
    if (!text.empty()) {
      entry.description = text;
      // The writer splits a text of more than 45 characters only when it is not a replacement, so
      // without this the long cases would not get their second line.
      entry.descriptionReplaced = false;
    }
    // Every case writes the same dir1, and the expected lines are those of one case alone, so each
    // opening has to begin an empty file. It is closed before it is read back, so that nothing is
    // still pending.
    TextFile listing = openForOutput(dir.at("dir1"));
    writeListingEntry(listing, entry);
    closeFile(listing);
    std::vector<std::string> lines;
    const std::string written = dir.read("dir1");
    // Relies on every line, the last included, ending in CR LF; end + 2 steps over the pair.
    for (std::size_t at = 0; at < written.size();) {
      const std::size_t end = written.find("\r\n", at);
      lines.push_back(written.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  TempDir dir;
};

TEST_F(DescriptionText, AsTheListingShowsIt) {
  // In the 8 KiB case the commas go first. The last blank among the first 39 characters is then
  // the 39th, so the first line holds 38 characters; the rest is cut at its last blank within
  // reach, after 41. The long word has no blank to break at: 45 characters, then 46, and the
  // remainder is lost.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a typical DIZ",
       typicalDiz,
       {head + "WIDGET 2.1 - the best widget ever ANSI",
        indent + "colour line in yellow Free for all no strings"}},
      {"box art only",
       "\xda\xc4\xc4\xbf\r\n\xb3\xb0\xb1\xb2\xb3\r\n\xc0\xc4\xc4\xd9\r\n\xdb\xdc\xdd\xde\xdf\xfe",
       {head + noDescription}},
      {"ANSI only",
       "\x1b[2J\x1b[1;1H\x1b[0;1;33;44m\x1b[K\r\n\x1b[0m\x1b(B\x1b",
       {head + noDescription}},
      {"UTF-8",
       "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\n\xc3\x9c"
       "ber-Tool f\xc3\xbcr K\xc3\xa4se \xe2\x9c\x93 \xe2\x80\x94 \xc2\xbd price \xe2\x98\xba\xc3",
       {head + "\x9a"
               "ber-Tool f\x81r K\x84se - \xab price"}},
      {"SAUCE",
       "Art pack, March 1995\r\n"
       "COMNT" +
           std::string(64, 'c') + sauceRecord("Title of the art", 1),
       {head + "Art pack March 1995"}},
      {"8 KiB",
       repeated("lorem ipsum dolor sit amet, ", 293).substr(0, 8192),
       {head + "lorem ipsum dolor sit amet lorem ipsum",
        indent + "dolor sit amet lorem ipsum dolor sit amet"}},
      {"a long word",
       repeated("Supercalifragilistic", 6) + " and more",
       {head + repeated("Supercalifragilistic", 3).substr(0, 45),
        indent + repeated("Supercalifragilistic", 6).substr(45, 46)}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const std::vector<std::string> lines = listingLinesOf(test.bytes);
    EXPECT_EQ(lines, test.lines);
    // 33 columns and a rest of at most 46 characters make 79, within the 80 columns of the screen.
    for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
  }
}

// Each rule on its own, on the line the listing is given.
TEST(DescriptionLine, Rules) {
  // Some literals are broken after a \x escape because a following letter such as "e" would be
  // read as another hex digit. The s suffix keeps a byte zero, and what follows it, in the string.
  // In the case with two comment lines the COMNT block would take 5 + 2 * 64 = 133 bytes, but only
  // 74 precede the record, so just the record is cut off. Among the rulers, \x82 and \xa5 are 130
  // and 165, which count as letters and keep their lines.
  const struct {
    std::string bytes;
    std::string line;
  } cases[] = {
      {"", ""},
      {"Plain text", "Plain text"},
      {"  both ends  ", "both ends"},
      {"Line one\r\nLine two\r\n", "Line one Line two"},
      {"LF only\nand CR only\rhere", "LF only and CR only here"},
      {"CR\r\r\nthen LF CR\n\rend", "CR then LF CR end"},
      {"tab\tseparated", "tab separated"},
      {"many   blanks \t \r\n  here", "many blanks here"},
      {"\r\n\r\n\t  \r\n", ""},
      // The end of the text.
      {"cut here\x1aJunk after the end", "cut here"},
      {"\x1a"
       "everything after",
       ""},
      {"before \x1a", "before"},
      {"Text\x1a" + sauceRecord("Not cut twice", 0), "Text"},
      {"Text" + sauceRecord("Title", 0), "Text"},
      {"Text COMNT" + std::string(64, ' ') + sauceRecord("Title", 1), "Text"},
      {"Text COMNT" + std::string(64, ' ') + sauceRecord("Title", 2),  // no room for 2
       "Text COMNT"},
      {"Text COMNX" + std::string(64, ' ') + sauceRecord("Title", 1),  // no COMNT before it
       "Text COMNX"},
      {"SAUCE0 is no record" + std::string(120, ' '), "SAUCE0 is no record"},
      // Control bytes.
      {"bell\x07 and\x01"
       "escape\x1b[0m",
       "bell andescape"},
      {"a \x01 b", "a b"},
      {"nul\0inside"s, "nulinside"},
      {"del\x7f"
       "ete",
       "delete"},
      // Escape sequences, removed whole from left to right.
      {"\x1b[1;33mYellow\x1b[0m text", "Yellow text"},
      {"\x1b[?25hcursor \x1b[2 qshape", "cursor shape"},
      {"\x1b(Bcharset \x1b)0too \x1b#8align", "charset too align"},
      {"lone\x1b\x1b\r\nend", "lone end"},
      {"\x1b"
       "Enext line",
       "next line"},
      {"cut \x1b[12;", "cut 12;"},
      {"\x1b[12\x01m", "12m"},   // ESC [ without a final byte: ESC and "[" go
      {"\x1b(\x80x", "(\x80x"},  // no final byte: a lone ESC
      {"\x1b\x1b[0mnested", "nested"},
      // Art and rulers.
      {"box \xb3\xc4\xda and \xff kept", "box and \xff kept"},
      {"\xb0\xb1\xb2\xdb shade\xfe", "shade"},
      {"----------\r\nText\r\n==========\r\n* * * *\r\n", "Text"},
      {"\xaf\xae <> \xad!\r\n\x82t\x82\r\n\xa5\r\n2\r\n", "\x82t\x82 \xa5 2"},
      // Commas.
      {"commas, become,, blanks ,here,", "commas become blanks here"},
      // Only valid UTF-8 that holds more than ASCII is converted.
      {"caf\xc3\xa9", "caf\x82"},
      {"\xe2\x96\x88\xe2\x96\x91 blocks \xe2\x94\x82", "blocks"},
      {"\xc2\xa0nbsp \xc3\x9f", "nbsp \xe1"},
      {"graphic \xe2\x8c\x82\xe2\x99\xa5 forms", "graphic forms"},
      {"cut inside \xe2\x82", "cut inside"},
      {"cp437 \x82t\x82", "cp437 \x82t\x82"},
      {"overlong \xe0\x80\x80", "overlong \xe0\x80\x80"},
      {"surrogate \xed\xa0\x80", "surrogate \xed\xa0\x80"},
      {"\xe2\x82\xac \x82", "\xe2\x82\xac \x82"},  // not all UTF-8: code page 437
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.bytes);
    EXPECT_EQ(descriptionLine(test.bytes), test.line);
  }
}

// Encodes the character apart from the code under test. U+2014, for example, gives E2 80 94.
// Surrogates are not refused, so callers must not pass them.
std::string utf8Of(char32_t character) {
  if (character < 0x80) return std::string(1, static_cast<char>(character));
  std::string bytes;
  if (character < 0x800) {
    bytes += static_cast<char>(0xC0 | (character >> 6));
  } else if (character < 0x10000) {
    bytes += static_cast<char>(0xE0 | (character >> 12));
    bytes += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (character >> 18));
    bytes += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
  }
  // The last six bits go the same way for each of the longer forms, so the branches above append
  // only the bytes before them.
  return bytes + static_cast<char>(0x80 | (character & 0x3F));
}

// A UTF-8 text keeps its meaning in code page 437: typographic characters take
// their ASCII forms, and a character without a code never joins two words.
TEST(DescriptionLine, Utf8KeepsItsMeaning) {
  // A character without a code becomes a blank, and runs of blanks then shrink to one: the two
  // ideographs between blanks leave a single blank, and the byte order mark vanishes at the start
  // of the line. Only the soft hyphen joins what stands on both sides of it.
  const struct {
    std::string bytes;
    std::string line;
  } cases[] = {
      {"Pages 10\xe2\x80\x93"
       "20",
       "Pages 10-20"},
      {"4\xe2\x80\x93"
       "32 channels",
       "4-32 channels"},
      {"It\xe2\x80\x99s", "It's"},
      {"\xc2\xa9"
       "1994 Acme",
       "(c)1994 Acme"},
      {"Caf\xc3\xa9 tool \xe2\x80\x94 na\xc3\xafve \xe2\x98\xba edition",
       "Caf\x82 tool - na\x8bve edition"},
      {"Acme\xc2\xae Tool\xe2\x84\xa2 \xe2\x80\x9cnew\xe2\x80\x9d", "Acme(R) ToolTM \"new\""},
      {"\xe2\x80\xa2 fast \xe2\x80\xa2 small\xe2\x80\xa6", "* fast * small..."},
      {"co\xc2\xadoperate", "cooperate"},
      {"5\xe2\x80\xb2 6\xe2\x80\xb3", "5' 6\""},
      {"10\xc2\xa0MB and\xe2\x80\xaf"
       "20",
       "10 MB and 20"},
      {"price\xe2\x82\xac"
       "5",
       "price 5"},
      {"fun\xf0\x9f\x98\x80time", "fun time"},
      {"word \xe6\x97\xa5\xe6\x9c\xac word", "word word"},
      {"\xef\xbb\xbf"
       "Byte order mark",
       "Byte order mark"},
      {"still \xc3\xbc \xc2\xbd \xe2\x88\x99", "still \x81 \xab \xf9"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.bytes);
    EXPECT_EQ(descriptionLine(test.bytes), test.line);
  }
  const struct {
    char32_t first, last;
    const char* text;
  } ranges[] = {
      {0x2010, 0x2015, "-"},   {0x2212, 0x2212, "-"},   {0x2018, 0x201B, "'"},
      {0x2032, 0x2032, "'"},   {0x201C, 0x201F, "\""},  {0x2033, 0x2033, "\""},
      {0x2000, 0x200A, " "},   {0x202F, 0x202F, " "},   {0x00A0, 0x00A0, " "},
      {0x00AD, 0x00AD, ""},    {0x2026, 0x2026, "..."}, {0x00A9, 0x00A9, "(c)"},
      {0x00AE, 0x00AE, "(R)"}, {0x2122, 0x2122, "TM"},  {0x2022, 0x2022, "*"},
      {0x263A, 0x263A, " "},   {0x2713, 0x2713, " "},   {0x0080, 0x009F, " "},
  };
  for (const auto& range : ranges) {
    for (char32_t character = range.first; character <= range.last; ++character) {
      // Cast to a number because C++20 streams do not accept a char32_t.
      SCOPED_TRACE(static_cast<unsigned long>(character));
      // The letters around the character matter: alone, a blank would be trimmed, and a dash or
      // quote would go with its line for want of a letter or digit.
      EXPECT_EQ(descriptionLine("a" + utf8Of(character) + "b"),
                range.text == std::string(" ") ? "a b" : "a" + std::string(range.text) + "b");
    }
  }
}

// The part after the split is cut at a blank, never past 46 characters.
TEST(DescriptionLine, CutToListing) {
  // 100 characters without a blank, so the only blanks in the cases are those added by hand.
  const std::string letters = repeated("abcdefghij", 10);
  // With 45 letters, a blank and more letters, the blank is the first character of R. Cutting
  // there would leave R empty, so the cut falls after 46 characters: the blank and 45 letters. The
  // last two cases sit on either side of the limit. R starts at index 39, so a blank at 85 is
  // still found and all 46 letters stay, while one at 86 is out of reach and the 47th letter is
  // lost.
  const struct {
    std::string text;
    std::string kept;
  } cases[] = {
      {letters.substr(0, 45), letters.substr(0, 45)},
      {letters.substr(0, 91), letters.substr(0, 91)},  // R of 46
      {letters.substr(0, 92), letters.substr(0, 91)},  // R of 47, no blank
      {letters.substr(0, 45) + " " + letters, letters.substr(0, 45) + " " + letters.substr(0, 45)},
      {"word " + letters.substr(0, 46), "word " + letters.substr(0, 46)},
      {"word " + letters.substr(0, 47), "word " + letters.substr(0, 46)},
      {"word " + letters.substr(0, 40) + " " + letters.substr(0, 30),
       "word " + letters.substr(0, 40)},
      {repeated("x", 38) + " " + repeated("y", 46) + " z",
       repeated("x", 38) + " " + repeated("y", 46)},
      {repeated("x", 38) + " " + repeated("y", 47) + " z",
       repeated("x", 38) + " " + repeated("y", 46)},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    EXPECT_EQ(cutToListing(test.text), test.kept);
  }
}

}  // namespace

}  // namespace lumov
