#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/numbers.h"
#include "listing/listing_entry.h"

namespace lumov {

namespace {

constexpr std::string::size_type longestOneLine = 45;  // longer kept descriptions split
constexpr std::string::size_type hardSplitAt = 45;     // first line of a split without a break
constexpr std::string::size_type indent = 32;          // continuation blanks before the break

// Lines up to this long are built in place in the listing's buffer; longer
// ones go the general way.
constexpr std::string::size_type longestBuiltInPlace = 4096;

char* copyText(char* out, const std::string& text, std::string::size_type from,
               std::string::size_type count) {
  std::memcpy(out, text.data() + from, count);
  return out + count;
}

// Name, size in bytes, two blanks, date and mark: the start of every first line.
char* writeEntryStart(char* out, const ListingEntry& entry) {
  out = copyText(out, entry.fileName, 0, entry.fileName.size());
  out = writePictureNumber(out, entry.sizeKBytes * 1024.0f);
  *out++ = ' ';
  *out++ = ' ';
  out = copyText(out, entry.date, 0, entry.date.size());
  *out++ = ' ';
  *out++ = entry.isNew ? '*' : ' ';
  return out;
}

// Where a kept description is split: the length of the first part, where the
// rest starts and the blanks before it on the continuation line.
struct Split {
  std::string::size_type firstPart, rest, blanks;
};

Split splitAt(const std::string& description) {
  std::int64_t breakAt = splitDescription(description);
  if (breakAt > 0) {
    // The continuation starts with the blank at the break, so the text stays in
    // column 34 on both lines.
    const std::string::size_type firstPart = static_cast<std::string::size_type>(breakAt) - 1;
    return Split{firstPart, firstPart, indent};
  }
  // No blank to break at: cut after 45 characters and make up the blank.
  return Split{hardSplitAt, hardSplitAt, indent + 1};
}

// The general way, for lines of any length, through one buffer for each thread.
void writeLongEntry(TextFile& listing, const ListingEntry& entry, bool split) {
  thread_local std::string line;
  if (line.capacity() > 65536) line = std::string();  // let a huge line's memory go
  const std::string& description = entry.description;

  char picture[pictureNumberRoom];
  line.assign(entry.fileName);
  line.append(picture, writePictureNumber(picture, entry.sizeKBytes * 1024.0f));
  line.append("  ");
  line.append(entry.date);
  line.append(entry.isNew ? " *" : "  ");
  if (!split) {
    line.append(description);
    writeLine(listing, line);
    return;
  }
  Split at = splitAt(description);
  line.append(description, 0, at.firstPart);
  writeLine(listing, line);

  line.assign(at.blanks, ' ');
  line.append(description, at.rest, std::string::npos);
  writeLine(listing, line);
}

}  // namespace

void writePassThroughLine(TextFile& listing, std::string_view line) {
  writeLine(listing, line);
}

std::int64_t splitDescription(const std::string& description) {
  // The last blank among characters 1 to 39: a blank at 40 or later never breaks.
  std::string::size_type at = description.rfind(' ', 38);
  return at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

void writeListingEntry(TextFile& listing, const ListingEntry& entry) {
  const std::string& description = entry.description;
  const bool split = !entry.descriptionReplaced && description.size() > longestOneLine;
  if (description.size() > longestBuiltInPlace || entry.fileName.size() + entry.date.size() > 64) {
    writeLongEntry(listing, entry, split);
    return;
  }

  const std::int64_t startRoom =
      static_cast<std::int64_t>(entry.fileName.size() + entry.date.size()) + 4 + pictureNumberRoom;
  char* out = writeEntryStart(
      startLine(listing, startRoom + static_cast<std::int64_t>(description.size())), entry);
  if (!split) {
    endLine(listing, copyText(out, description, 0, description.size()));
    return;
  }
  Split at = splitAt(description);
  endLine(listing, copyText(out, description, 0, at.firstPart));

  const std::string::size_type restSize = description.size() - at.rest;
  out = startLine(listing, static_cast<std::int64_t>(at.blanks + restSize));
  std::memset(out, ' ', at.blanks);
  endLine(listing, copyText(out + at.blanks, description, at.rest, restSize));
}

}  // namespace lumov
