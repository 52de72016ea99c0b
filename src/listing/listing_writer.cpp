#include <string>

#include "foundation/numbers.h"
#include "listing/listing_entry.h"

namespace lumov {

namespace {

constexpr std::string::size_type longestOneLine = 45;  // longer kept descriptions split
constexpr std::string::size_type hardSplitAt = 45;     // first line of a split without a break
constexpr std::string::size_type indent = 32;          // continuation blanks before the break

}  // namespace

void writePassThroughLine(TextFile& listing, const std::string& line) {
  writeLine(listing, line);
}

long splitDescription(const std::string& description) {
  // The last blank among characters 1 to 39: a blank at 40 or later never breaks.
  std::string::size_type at = description.rfind(' ', 38);
  return at == std::string::npos ? 0 : static_cast<long>(at) + 1;
}

void writeListingEntry(TextFile& listing, const ListingEntry& entry) {
  // One buffer for every entry of a pass: a listing of a million entries should
  // not allocate for each line.
  static std::string line;
  if (line.capacity() > 65536) line = std::string();  // let a huge line's memory go
  const std::string& description = entry.description;

  line.assign(entry.fileName);
  line.append(pictureNumber(entry.sizeKBytes * 1024.0f));
  line.append("  ");
  line.append(entry.date);
  line.append(entry.isNew ? " *" : "  ");

  if (entry.descriptionReplaced || description.size() <= longestOneLine) {
    line.append(description);
    writeLine(listing, line);
    return;
  }

  long breakAt = splitDescription(description);
  std::string::size_type firstPart, rest, blanks;
  if (breakAt > 0) {
    // The continuation starts with the blank at the break, so the text stays in
    // column 34 on both lines.
    firstPart = static_cast<std::string::size_type>(breakAt) - 1;
    rest = firstPart;
    blanks = indent;
  } else {
    // No blank to break at: cut after 45 characters and make up the blank.
    firstPart = hardSplitAt;
    rest = hardSplitAt;
    blanks = indent + 1;
  }
  line.append(description, 0, firstPart);
  writeLine(listing, line);

  line.assign(blanks, ' ');
  line.append(description, rest, std::string::npos);
  writeLine(listing, line);
}

}  // namespace lumov
