// Entry parsing and the listing writer: a files.bbs read line by line and
// converted gives exactly the input's entries and pass-through lines, each as
// the column rules written out plainly below say, and nothing else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/numbers.h"
#include "fuzz_support.h"
#include "listing/listing_entry.h"

namespace {

const std::string noDescription = "--} Lumov v4.4 Reports: - DESC Not Found -";

// Gives an empty text when start lies at or past the end, where substr alone would throw for a
// start beyond it. Short lines therefore yield empty fields.
std::string cut(const std::string& line, std::size_t start, std::size_t count) {
  return start >= line.size() ? std::string() : line.substr(start, count);
}

// The last blank among characters 1 to 39, found the long way: from blank to
// blank while the position is below 40.
std::size_t breakPosition(const std::string& description) {
  // Positions count from 1, and 0 means no blank was found. With blanks at characters 10 and 45,
  // position goes 0, 10, 45 while found trails one step behind, so the result is 10. A blank at 39
  // still counts, one at 40 does not.
  std::size_t position = 0, found = 0;
  while (position < 40) {
    std::size_t blank = description.find(' ', position);  // after `position`, 1-based
    found = position;
    if (blank == std::string::npos) break;
    position = blank + 1;
  }
  return found;
}

// What the listing holds for one line of files.bbs.
std::string listingLines(const std::string& line) {
  // An entry needs a first character that is not blank and a blank as its 17th; anything else goes
  // through unchanged.
  const bool entry = !line.empty() && line[0] != ' ' && line.size() >= 17 && line[16] == ' ';
  if (!entry) return line + "\r\n";
  std::string name = cut(line, 0, 13);
  float size = lumov::readNumber(cut(line, 13, 4));
  if (size < 1) size = 1;
  std::string date = cut(line, 17, 9);
  // A one-digit month or day in front gets its zero: " 1-02-93" becomes "01-02-93".
  if (date.size() >= 3 && date[0] == ' ' && date[2] == '-') date[0] = '0';
  if (date.empty()) date = "Missing!";
  // The mark is read before the cut to eight characters, which would drop a star in ninth place.
  const bool isNew = date.back() == '*';
  date = date.substr(0, 8);
  std::string description = cut(line, 26, std::string::npos);
  const bool replaced = description.empty() || description[0] == ' ' || description[0] == '(' ||
                        description[0] == '.' || description[0] == '-';
  if (replaced) {
    description = noDescription;
  } else {
    // Commas turn into blanks before the break is sought, so the row may also break where a comma
    // stood.
    for (char& c : description) {
      if (c == ',') c = ' ';
    }
  }
  // With a size picture of 8 characters this makes 13 + 8 + 2 + 8 + 2 = 33 columns, so the
  // description starts in column 34.
  std::string out =
      name + lumov::pictureNumber(size * 1024.0f) + "  " + date + (isNew ? " *" : "  ");
  if (replaced || description.size() <= 45) return out + description + "\r\n";
  const std::size_t at = breakPosition(description);
  if (at > 0) {
    // The blank itself moves to the second row: 32 spaces and that blank again put the text in
    // column 34.
    return out + description.substr(0, at - 1) + "\r\n" + std::string(32, ' ') +
           description.substr(at - 1) + "\r\n";
  }
  // Without a usable blank the text is cut hard after 45 characters, and 33 spaces align the rest.
  return out + description.substr(0, 45) + "\r\n" + std::string(33, ' ') + description.substr(45) +
         "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumov;
  static const std::string input = fuzzScratch().at("files.bbs");
  static const std::string output = fuzzScratch().at("dir1");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  writeWhole(input, bytes);

  TextFile source = openForInput(input);
  TextFile listing = openForReplacement(output);
  // One entry serves all lines, so a field left over from an earlier line would show up in the
  // comparison.
  ListingEntry entry;
  std::string expected;
  while (!atEnd(source)) {
    const std::string line = readLine(source);
    // The expectation is built from the line as readLine gave it, so a difference found below
    // comes from parsing or writing, not from line reading.
    expected += listingLines(line);
    if (!isEntryLine(line)) {
      writePassThroughLine(listing, line);
      continue;
    }
    parseEntry(line, noDescription, entry);
    if (entry.sizeKBytes < 1 || entry.fileName.size() > 13 || entry.date.size() > 8 ||
        (entry.reportMissing && !entry.descriptionReplaced)) {
      finding("entry out of shape for \"" + shown(line) + "\"");
    }
    writeListingEntry(listing, entry);
  }
  closeFile(source);
  closeFile(listing);

  const std::string written = readWhole(output);
  if (written != expected) {
    // If one text is the beginning of the other, this stops at the shorter one's length, where
    // substr still gives an empty text.
    std::size_t at = 0;
    while (at < written.size() && at < expected.size() && written[at] == expected[at]) ++at;
    finding("listing differs at byte " + std::to_string(at) + ": \"" +
            shown(written.substr(at, 60)) + "\" instead of \"" + shown(expected.substr(at, 60)) +
            "\"");
  }
  return 0;
}
